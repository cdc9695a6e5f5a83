#ifndef _ROSTER_H
#define _ROSTER_H

// The directory of running applications, and starting the application that handles a type.
// Applications here live in this one process; the desktop's own applications (the browser) are
// started through the freedesktop opener, with an argument vector and never through a shell.

#include <Messenger.h>
#include <OS.h>
#include <SupportDefs.h>

class BMessage;

class BRoster {
public:
	BRoster();
	~BRoster();

	bool IsRunning(const char* signature) const;
	team_id TeamFor(const char* signature) const;
	// Sends a copy to every running application.
	status_t Broadcast(BMessage* message) const;
	status_t Broadcast(BMessage* message, BMessenger replyTo) const;

	// Starts the handler of mimeType with args. For the bookmark type
	// ("application/x-vnd.Be-bookmark") every argument is a URL (http, https, ftp or mailto;
	// "www." gets "http://") opened by the desktop's default browser. For the signature of a
	// running application the arguments arrive there as B_ARGV_RECEIVED and the result is
	// B_ALREADY_RUNNING.
	status_t Launch(
		const char* mimeType, int argc, const char* const* args, team_id* appTeam = NULL) const;
	status_t Launch(
		const char* mimeType, BMessage* initialMessage = NULL, team_id* appTeam = NULL) const;
};

extern const BRoster* be_roster;

#endif // _ROSTER_H
