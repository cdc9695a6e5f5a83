#ifndef VESK_VIEW_AUTH_H
#define VESK_VIEW_AUTH_H

// A received authorisation request in the incoming events window: who asks, and "Authorize" or
// "Deny" with a reason the user types. The reason the requester gave is not shown here; it is in
// the event file and the history.

#include "VeskViewBase.h"

class BTextControl;
class BTextView;

class VeskViewAuth : public VeskViewBase {
public:
	VeskViewAuth(VeskEvent* event);
	virtual ~VeskViewAuth();

	virtual void AttachedToWindow();

private:
	uint32 fUIN;
	BTextControl* fNick;
	BButton* fAuthorize;
	BButton* fDeny;
};

#endif // VESK_VIEW_AUTH_H
