#ifndef _DESKBAR_PROTOCOL_H
#define _DESKBAR_PROTOCOL_H

// What BDeskbar says to the Deskbar stand-in. Each request is answered with "error", and an
// added replicant's "id".

#include <SupportDefs.h>

namespace BPrivate {

extern const char* kDeskbarSignature;

enum {
	// "view": the archive of the view to bring to life on the shelf.
	kMsgAddReplicant = 'DBad',
	// "name" or "id": the replicant to take away.
	kMsgRemoveReplicant = 'DBrm',
	// "name" or "id"; answered with bool "result".
	kMsgHasReplicant = 'DBhs',
	// Answered with int32 "result".
	kMsgCountReplicants = 'DBct'
};

// Makes sure the Deskbar stand-in runs in this process; B_OK when it does.
status_t start_deskbar();

} // namespace BPrivate

#endif // _DESKBAR_PROTOCOL_H
