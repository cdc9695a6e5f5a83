// One of the shell's or the search's windows on its own, to look at and try by hand, and for
// the screenshots in docs/:
//     shell_windows_demo user-info | search | results | contact-info | prefs
// The settings are the current user's (set HOME to try them on a scratch home). The results
// and contact-info windows are filled with made-up hits; their server session is connected to
// nothing.

#include <Application.h>
#include <Message.h>
#include <Messages.h>
#include <VeskAUWindow.h>
#include <VeskCLWindow.h>
#include <VeskContactInfoWindow.h>
#include <VeskPrefWindow.h>
#include <VeskPreferences.h>
#include <VeskServer.h>
#include <VeskUserInfo.h>
#include <cstdio>
#include <cstring>

namespace {

class DemoApplication : public BApplication {
public:
	DemoApplication(const char* which) :
		BApplication("application/x-vnd.Vesk"),
		fWhich(which),
		fServer(nullptr)
	{
	}

	void
	ReadyToRun() override
	{
		fServer = new VeskServer(this);
		fServer->Run();
		if (std::strcmp(fWhich, "user-info") == 0) {
			new VeskUserInfo();
		} else if (std::strcmp(fWhich, "search") == 0) {
			new VeskAUWindow(BRect(400, 27, 650, 227), fServer);
		} else if (std::strcmp(fWhich, "results") == 0) {
			VeskCLWindow* results = new VeskCLWindow(BRect(100, 100, 500, 250), fServer, 0);

			struct {
				int32 uin;
				const char* nick;
				const char* first;
				const char* last;
				const char* email;
				bool allow;
			} hits[] = {
				{ 1001, "ann", "Ann", "Example", "ann@example.net", true },
				{ 1002, "bob", "Bob", "Builder", "bob@example.net", false },
				{ 1003, "caf\xC3\xA9", "Chlo\xC3\xA9", "", "", true },
			};

			for (auto& hit : hits) {
				BMessage found(MSG_SEARCH_USER_FOUND);
				found.AddInt32("uin", hit.uin);
				found.AddString("nick", hit.nick);
				found.AddString("first", hit.first);
				found.AddString("last", hit.last);
				found.AddString("email", hit.email);
				found.AddBool("allow", hit.allow);
				results->PostMessage(&found);
			}
		} else if (std::strcmp(fWhich, "contact-info") == 0) {
			VeskContactInfoWindow* info =
				new VeskContactInfoWindow(BRect(100, 100, 420, 330), fServer, 1002, "Bob Builder");
			BMessage found(MSG_SEARCH_USER_FOUND);
			found.AddInt32("uin", 1002);
			found.AddString("nick", "bob");
			found.AddString("first", "Bob");
			found.AddString("last", "Builder");
			found.AddString("email", "bob@example.net");
			found.AddBool("allow", false);
			info->PostMessage(&found);
		} else {
			new VeskPrefWindow(BRect(100, 100, 600, 440));
		}
	}

	// The demo ends with the last window: whatever closes, the application follows.
	void
	MessageReceived(BMessage* message) override
	{
		std::printf("demo:\tthe application got '%.4s' (%lu)\n",
			reinterpret_cast<const char*>(&message->what),
			static_cast<unsigned long>(message->what));
		std::fflush(stdout);
		BApplication::MessageReceived(message);
	}

private:
	const char* fWhich;
	VeskServer* fServer;
};

} // namespace

int
main(int argc, char** argv)
{
	const char* which = argc > 1 ? argv[1] : "prefs";
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", kVeskSettingsRoot);
	{
		VeskPreferences root(B_READ_ONLY);
		uint32 uin = 0;
		char password[9] = {};
		root.uidLoad(&uin, password);
		if (uin != 0)
			std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%lu", kVeskSettingsRoot,
				static_cast<unsigned long>(uin));
	}
	DemoApplication application(which);
	application.Run();
	return 0;
}
