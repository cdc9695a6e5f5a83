// The real client (VeskApp with its windows, session and settings) with a line protocol on
// standard input in place of a person's clicks, for the end-to-end tests:
//
//     status CODE              choose a status from the Status menu (113 online ... 119 invisible)
//     send UIN direct|server TEXT   send a message the way the send window does
//     contact UIN              answer "E2E:\tcontact UIN status S" from the contact list
//     search-uin UIN, search-nick NICK   search the white pages as the search window does;
//                              each hit is "E2E:\tfound UIN NICK", the end "E2E:\tsearch done"
//     request UIN TEXT         ask the user for authorisation to add them
//     quit                     quit as the menu's Quit does
//
// Every status line text is echoed as "E2E:\tline TEXT"; the client's own trace lines follow
// as usual. Everything else (settings, login server, contacts) comes from the settings root.

#include "Messages.h"
#include "VeskApp.h"
#include "VeskListItem.h"
#include "VeskWindow.h"

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

const uint32 kMsgDriverSend = 'E2Es';
const uint32 kMsgDriverContact = 'E2Ec';
const uint32 kMsgDriverSearch = 'E2Eq';
const uint32 kMsgDriverRequest = 'E2Er';

void
say(const std::string& line)
{
	std::printf("E2E:\t%s\n", line.c_str());
	std::fflush(stdout);
}

// Echoes the status line.
class LineEcho : public BLooper {
public:
	LineEcho() :
		BLooper("status line echo")
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMsgStatusLine: {
				const char* text = message->FindString("text");
				say(std::string("line ") + (text != nullptr ? text : ""));
				break;
			}
			case MSG_SEARCH_USER_FOUND: {
				const char* nick = message->FindString("nick");
				say("found " + std::to_string(static_cast<uint32>(message->FindInt32("uin"))) + " "
					+ (nick != nullptr ? nick : ""));
				break;
			}
			case MSG_SEARCH_END:
				say("search done");
				break;
			default:
				BLooper::MessageReceived(message);
				break;
		}
	}
};

class DriverApp : public VeskApp {
public:
	DriverApp(const VeskAppOptions& options, BLooper* results) :
		VeskApp(options),
		fResults(results)
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMsgDriverSend:
				// What the send window's Send button does with the text; the progress first, so
				// that a quick confirmation cannot be counted before it.
				PostMessage(MSG_SENDING_PROGRESS);
				Server()->SendMessage(static_cast<uint32>(message->FindInt32("uinto")),
					message->FindString("msg"), message->FindBool("direct"));
				break;
			case kMsgDriverContact:
				_ReportContact(static_cast<uint32>(message->FindInt32("uin")));
				break;
			case kMsgDriverSearch:
				if (message->HasString("nick"))
					Server()->SearchUser(message->FindString("nick"), "", "", "", fResults);
				else
					Server()->SearchUIN(static_cast<uint32>(message->FindInt32("uin")), fResults);
				break;
			case kMsgDriverRequest:
				Server()->RequestToAdd(
					static_cast<uint32>(message->FindInt32("uin")), message->FindString("msg"));
				break;
			default:
				VeskApp::MessageReceived(message);
				break;
		}
	}

private:
	void
	_ReportContact(uint32 uin)
	{
		int32 status = -2;
		VeskWindow* window = MainWindow();
		if (window != nullptr && window->Lock()) {
			VeskList* list = GetContactList();
			int32 index = list != nullptr ? list->IndexOfContact(uin) : -1;
			if (index >= 0 && list->RowAt(index) != nullptr)
				status = list->RowAt(index)->Status();
			window->Unlock();
		}
		say("contact " + std::to_string(uin) + " status " + std::to_string(status));
	}

	BLooper* fResults;
};

// Reads commands until standard input ends; its end quits the client too, so a test that dies
// leaves no client behind.
void
read_commands(BMessenger app)
{
	std::string line;
	while (std::getline(std::cin, line)) {
		std::string command = line.substr(0, line.find(' '));
		std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
		if (command == "status") {
			app.SendMessage(static_cast<uint32>(std::strtoul(rest.c_str(), nullptr, 10)));
		} else if (command == "send") {
			size_t first = rest.find(' ');
			size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
			if (second == std::string::npos) {
				say("bad command " + line);
				continue;
			}
			BMessage send(kMsgDriverSend);
			send.AddInt32("uinto", std::atoi(rest.substr(0, first).c_str()));
			send.AddBool("direct", rest.substr(first + 1, second - first - 1) == "direct");
			send.AddString("msg", rest.substr(second + 1).c_str());
			app.SendMessage(&send);
		} else if (command == "contact") {
			BMessage ask(kMsgDriverContact);
			ask.AddInt32("uin", std::atoi(rest.c_str()));
			app.SendMessage(&ask);
		} else if (command == "search-uin" || command == "search-nick") {
			BMessage search(kMsgDriverSearch);
			if (command == "search-uin")
				search.AddInt32("uin", std::atoi(rest.c_str()));
			else
				search.AddString("nick", rest.c_str());
			app.SendMessage(&search);
		} else if (command == "request") {
			size_t space = rest.find(' ');
			BMessage request(kMsgDriverRequest);
			request.AddInt32("uin", std::atoi(rest.substr(0, space).c_str()));
			request.AddString(
				"msg", space == std::string::npos ? "" : rest.substr(space + 1).c_str());
			app.SendMessage(&request);
		} else if (command == "quit") {
			break;
		} else
			say("bad command " + line);
	}
	app.SendMessage(B_QUIT_REQUESTED);
}

} // namespace

int
main()
{
	LineEcho* echo = new LineEcho;
	echo->Run();
	VeskAppOptions options;
	options.statusObserver = BMessenger(nullptr, echo);
	DriverApp* app = new DriverApp(options, echo);
	// A messenger: the reader may outlive the application.
	std::thread commands(read_commands, BMessenger(nullptr, app));
	commands.detach();
	app->Run();
	delete app;
	if (echo->Lock())
		echo->Quit();
	return 0;
}
