// The event windows with made-up events, for looking at them and clicking them by hand:
//     event_windows_demo incoming|send|url|history
// "incoming" shows a message with a URL and a request waiting behind it; "send" and "url" a send
// window to a contact; "history" that contact's history. The answers the windows post are
// printed; "Reply" opens a send window, as the application does. Settings and events go under
// $HOME, so run it with HOME pointing at a scratch directory.

#include "MessageTypes.h"
#include "Messages.h"
#include "ReceivedEvent.h"
#include "VeskEvent.h"
#include "VeskHistWindow.h"
#include "VeskList.h"
#include "VeskMRWindow.h"
#include "VeskPreferences.h"
#include "VeskSMWindow.h"

#include <Application.h>
#include <Directory.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const uint32 kUser = 4242;
const uint32 kAnn = 1001;

class DemoApplication : public BApplication {
public:
	DemoApplication(const char* mode) :
		BApplication("application/x-vnd.Vesk-EventWindowsDemo"),
		fMode(mode),
		fContacts(nullptr)
	{
	}

	void
	ReadyToRun() override
	{
		// Made before anything else because _Received and _Sent look names up in its store and the
		// send windows take it. It is not added to a window here.
		fContacts = new VeskList(BRect(0, 0, 200, 300), "contacts");
		// Ann may already be listed from an earlier run with the same HOME.
		if (fContacts->IndexOfContact(kAnn) < 0) {
			char name[] = "Ann Example";
			fContacts->AddContact(name, kAnn, "ann@example.org", "annie", true);
		}
		if (fMode == "incoming") {
			VeskMRWindow* window =
				new VeskMRWindow(BRect(200, 60, 520, 240), nullptr, B_CURRENT_WORKSPACE, false,
					_Received(ICQ_MSG_TEXT, "Hello! Are we still on for tonight?\nBring the map."));
			// The window opens on the event given to its constructor; these two queue behind it.
			// All three are handed over, not deleted here as the history events are.
			window->AddEvent(_Received(ICQ_MSG_URL, "http://example.org/map"));
			window->AddEvent(_Received(ICQ_MSG_AUTH_REQUEST, "We met at the fair."));
		} else if (fMode == "send" || fMode == "url") {
			new VeskSMWindow(BRect(200, 60, 520, 260), nullptr, int32(kAnn), fContacts,
				fMode == "url" ? ICQ_MSG_URL : ICQ_MSG_TEXT);
		} else {
			// These events are made only for what constructing them stores; the objects themselves
			// are not needed. They come before the window, which is given just a UIN and has to
			// find the events itself.
			delete _Received(ICQ_MSG_TEXT, "first line\nsecond line\nthird line");
			delete _Received(ICQ_MSG_URL, "http://example.org/a/rather/long/address/of/a/page");
			delete _Received(ICQ_MSG_AUTH_REQUEST, "please add me");
			delete _Sent("Sure, see you at eight.");
			new VeskHistWindow(BRect(200, 60, 783, 320), nullptr, B_CURRENT_WORKSPACE, false, kAnn);
		}
	}

	void
	MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case MSG_REPLY:
				printf("Demo:\tReply to %ld\n", long(message->FindInt32("uinto")));
				// Placed 40 pixels right of and below the first window's corner, so both stay
				// visible. The type comes from the posted message.
				new VeskSMWindow(BRect(240, 100, 560, 300), nullptr, message->FindInt32("uinto"),
					fContacts, message->FindInt32("type"));
				break;
			case MSG_OPEN_URL:
				printf("Demo:\tOpen URL %s\n", message->GetString("url", ""));
				break;
			case MSG_AUTH_GRANT:
				printf("Demo:\tGrant %ld\n", long(message->FindInt32("uin")));
				break;
			case MSG_AUTH_DENY: {
				const char* reason = nullptr;
				// Index 1 asks for the second "reason": _Received already puts the request's own
				// text under that name. Without a second value an empty reason is printed.
				message->FindString("reason", 1, &reason);
				printf("Demo:\tDeny %ld: %s\n", long(message->FindInt32("uin")),
					reason != nullptr ? reason : "");
				break;
			}
			case MSG_SENDING_PROGRESS:
				printf("Demo:\tSent\n");
				break;
			case MSG_INCOMING_WINDOW_CLOSED:
			case MSG_CONTACT_HISTORY:
				printf("Demo:\tWindow closed\n");
				break;
			default:
				BApplication::MessageReceived(message);
		}
		// Output to a pipe or file is buffered, so without this the answers would show up late.
		fflush(stdout);
	}

private:
	// Builds an event from Ann to the user; the caller owns the result. What the text means
	// depends on the type: the message itself, the URL, or the reason of a request, which is what
	// any other type is treated as.
	VeskEvent*
	_Received(int32 type, const char* text)
	{
		BMessage message = received_event(type, kAnn, kUser);
		VeskEvent::AddContactNames(&message, &fContacts->Store());
		if (type == ICQ_MSG_TEXT)
			message.AddString("msg", text);
		else if (type == ICQ_MSG_URL) {
			message.AddString("url", text);
			message.AddString("desc", "The way to the lake, with the car park marked.");
		} else {
			message.AddString("first", "Ann");
			message.AddString("last", "Example");
			message.AddString("email", "ann@example.org");
			message.AddString("reason", text);
		}
		return new VeskEvent(&message);
	}

	// The opposite direction, built by hand: "incoming" is false and the two UINs change places.
	// They are added before AddContactNames, as the lookup of names goes by UIN.
	VeskEvent*
	_Sent(const char* text)
	{
		BMessage message;
		message.AddBool("incoming", false);
		message.AddInt32("uinfrom", int32(kUser));
		message.AddInt32("uinto", int32(kAnn));
		message.AddString("nickfrom", "me");
		VeskEvent::AddContactNames(&message, &fContacts->Store());
		message.AddInt32("type", ICQ_MSG_TEXT);
		message.AddString("msg", text);
		return new VeskEvent(&message);
	}

	// A string, not a pointer, so that == in ReadyToRun compares the text.
	std::string fMode;
	// Null until ReadyToRun has made the list.
	VeskList* fContacts;
};

} // namespace

int
main(int argc, char** argv)
{
	const char* modes[] = { "incoming", "send", "url", "history" };
	bool known = false;
	// The argument is looked at only when there is exactly one. As unknown modes end here, the
	// last branch of ReadyToRun can only mean "history".
	for (const char* mode : modes)
		known = known || (argc == 2 && strcmp(argv[1], mode) == 0);
	if (!known) {
		fprintf(stderr, "usage: event_windows_demo incoming|send|url|history\n");
		return 2;
	}
	create_directory(kVeskSettingsRoot, 0700);
	// Has to be set before the application runs, since the contacts and events made in ReadyToRun
	// are stored under it: for this user, Vesk-4242 in the settings root, which is created first.
	snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
	create_directory(Vesk_uin_dir, 0700);
	DemoApplication application(argv[1]);
	application.Run();
	return 0;
}
