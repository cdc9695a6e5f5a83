// The main window with a contact list, for the README and for trying the client by hand.
//
//   main_window_picture <file.png>
//     runs the client headless on a temporary settings root against an in-process fake login
//     server, logs in, brings some contacts on line and writes the window's picture;
//   main_window_picture --setup <config home> <host:port> [count]
//     only writes the same user (UIN 4242, password "secret") and contacts under that settings
//     home (what XDG_CONFIG_HOME names), so build/vesk can be run against a server by hand; with
//     a count, that many made-up contacts (UINs from 10001) instead of the six.

#include "FakeLoginServer.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "StatusTable.h"
#include "StoredUser.h"
#include "TempSettingsRoot.h"
#include "VeskApp.h"
#include "VeskContactStore.h"
#include "VeskList.h"
#include "VeskListItem.h"
#include "VeskPacket.h"
#include "VeskPreferences.h"
#include "VeskWindow.h"
#include "WaitUntil.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const uint32 kUser = 4242;

struct DemoContact {
	const char* name;
	uint32 uin;
	const char* nick;
	bool authorised;
	int32 status; // what the server reports, -1 for nothing
};

const DemoContact kContacts[] = {
	{ "Ann Example", 1001, "annie", true, STATUS_ONLINE },
	{ "Bob Builder", 1002, "bob", true, STATUS_AWAY },
	{ "Carol Singer", 1003, "carol", true, STATUS_OCCUPIED },
	{ "Dave Null", 1004, "dave", true, -1 },
	{ "Erin Example", 1005, "erin", true, -1 },
	{ "Frank Waiting", 1006, "frank", false, -1 },
};

bool
store_demo_user(const char* server, int32 count = 0)
{
	if (store_user(kUser, "secret", server) != B_OK)
		return false;
	VeskContactStore store;
	store.Load();
	for (int32 made = 0; made < count; made++) {
		char name[64];
		std::snprintf(name, sizeof(name), "Contact %03d", static_cast<int>(made + 1));
		uint32 uin = 10001 + static_cast<uint32>(made);
		int32 index;
		if (store.IndexOfContact(uin) < 0
			&& store.AddContact(name, uin, "someone@example.org", name, true, &index) != B_OK)
			return false;
	}
	if (count > 0)
		return true;
	for (const DemoContact& contact : kContacts) {
		if (store.IndexOfContact(contact.uin) >= 0)
			continue;
		char name[64];
		std::snprintf(name, sizeof(name), "%s", contact.name);
		int32 index;
		std::string email = std::string(contact.nick) + "@example.org";
		if (store.AddContact(
				name, contact.uin, email.c_str(), contact.nick, contact.authorised, &index)
			!= B_OK)
			return false;
	}
	return true;
}

int
picture(const char* path)
{
	// The output path is taken before the home changes, relative to where we were started.
	std::string output = path[0] == '/' ? path : std::string(std::getenv("PWD")) + "/" + path;
	TempSettingsRoot root;
	FakeLoginServer server;
	std::string address = "127.0.0.1:" + std::to_string(server.Port());
	if (!store_demo_user(address.c_str())) {
		std::fprintf(stderr, "main_window_picture: could not write the settings\n");
		return 1;
	}

	MessageRecorder* lines = new MessageRecorder("status lines");
	lines->Run();
	VeskAppOptions options;
	options.statusObserver = BMessenger(nullptr, lines);
	VeskApp* app = new VeskApp(options);
	int result = 1;
	std::thread driver([&] {
		bool loggedIn = lines->WaitUntil(
			[](const std::vector<BMessage>& all) {
				for (const BMessage& line : all) {
					if (std::strcmp(line.FindString("text"), "Online/Available") == 0)
						return true;
				}
				return false;
			},
			std::chrono::seconds(10));
		if (loggedIn) {
			for (const DemoContact& contact : kContacts) {
				if (contact.status >= 0)
					server.UserOnline(contact.uin, htonl(0x7F000001), 0, 4, contact.status);
			}
			VeskWindow* window = app->MainWindow();
			bool shown = wait_until(
				[&] {
					if (!window->Lock())
						return false;
					VeskList* list = app->GetContactList();
					VeskListItem* row =
						list != nullptr ? list->RowAt(list->IndexOfContact(1003)) : nullptr;
					bool done = row != nullptr && row->Status() == STATUS_OCCUPIED;
					window->Unlock();
					return done;
				},
				std::chrono::seconds(10));
			if (shown && window->Lock()) {
				// Room for every row; the default frame is small. A long status line, whole.
				window->ResizeTo(190, 270);
				window->Print("Sending Messages (12 left)...");
				window->UpdateIfNeeded();
				result = window->WriteImage(output.c_str()) == B_OK ? 0 : 1;
				window->Unlock();
			}
		}
		if (result != 0)
			std::fprintf(stderr, "main_window_picture: no picture written\n");
		app->PostMessage(B_QUIT_REQUESTED);
	});
	app->Run();
	driver.join();
	delete app;
	lines->Stop();
	return result;
}

} // namespace

int
main(int argc, char** argv)
{
	if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--setup") == 0) {
		setenv("XDG_CONFIG_HOME", argv[2], 1);
		int32 count = argc == 5 ? std::atoi(argv[4]) : 0;
		return store_demo_user(argv[3], count) ? 0 : 1;
	}
	if (argc == 2)
		return picture(argv[1]);
	std::fprintf(stderr,
		"usage: main_window_picture <file.png>\n"
		"       main_window_picture --setup <config home> <host:port> [count]\n");
	return 2;
}
