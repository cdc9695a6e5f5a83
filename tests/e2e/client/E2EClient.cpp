// The real client (VeskApp with its windows, session and settings) with a line protocol on
// standard input in place of a person's clicks, for the end-to-end tests:
//
//     status CODE              choose a status from the Status menu (113 online ... 119 invisible)
//     send UIN direct|server TEXT   send a message the way the send window does
//     contact UIN              answer "E2E:\tcontact UIN status S group G authorised A" from the
//                              contact list (G its group row's text, A 1 or 0)
//     search-uin UIN, search-nick NICK   search the white pages as the search window does;
//                              each hit is "E2E:\tfound UIN NICK", the end "E2E:\tsearch done"
//     request UIN TEXT         ask the user for authorisation to add them
//     click VIEW TITLE         click the view of that name in the newest window whose title
//                              begins with TITLE, as the pointer does; "E2E:\tclicked VIEW"
//     alert BUTTON             wait for an alert, say "E2E:\talert TITLE: TEXT" (its lines joined
//                              by "|"), click its button of that label and say "E2E:\talert
//                              answered" once it is gone
//     text VIEW TITLE          say "E2E:\ttext VIEW: TEXT", the text of that text view of the
//     newest
//                              window whose title begins with TITLE
//     minimize TITLE           minimize that window, as its title bar's button does;
//                              "E2E:\tminimized"
//     write UIN TEXT           open the send window to UIN as the contact menu does, put TEXT in
//                              as one paste (through the input method) and click "Send";
//                              "E2E:\twritten" once the window is gone
//     incoming                 answer "E2E:\tincoming N", the events the incoming events window
//                              holds (0 when it is not open)
//     quit                     quit as the menu's Quit does
//
// Every status line text is echoed as "E2E:\tline TEXT"; the client's own trace lines follow
// as usual. Everything else (settings, login server, contacts) comes from the settings root.

#include "Messages.h"
#include "VeskApp.h"
#include "VeskListItem.h"
#include "VeskMRWindow.h"
#include "VeskWindow.h"
#include "WindowDriver.h"

#include <Alert.h>
#include <Button.h>
#include <DesktopInput.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <StringItem.h>
#include <TextView.h>
#include <WindowList.h>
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
		std::string group = "none";
		bool authorised = false;
		VeskWindow* window = MainWindow();
		if (window != nullptr && window->Lock()) {
			VeskList* list = GetContactList();
			int32 index = list != nullptr ? list->IndexOfContact(uin) : -1;
			if (index >= 0 && list->RowAt(index) != nullptr) {
				status = list->RowAt(index)->Status();
				BStringItem* row = dynamic_cast<BStringItem*>(list->Superitem(list->RowAt(index)));
				if (row != nullptr && row->Text() != nullptr)
					group = row->Text();
				authorised = list->Store().ContactAt(index)->authorised;
			}
			window->Unlock();
		}
		say("contact " + std::to_string(uin) + " status " + std::to_string(status) + " group "
			+ group + " authorised " + (authorised ? "1" : "0"));
	}

	BLooper* fResults;
};

// Clicks a view of a window, by their names; the window's thread is left to answer it.
void
click(const std::string& rest)
{
	size_t space = rest.find(' ');
	std::string name = rest.substr(0, space);
	std::string title = space == std::string::npos ? "" : rest.substr(space + 1);
	BWindow* window = nullptr;
	BView* view = nullptr;
	wait_until([&] {
		window = find_window(title, true);
		if (window == nullptr || window->LockWithTimeout(100000) != B_OK)
			return false;
		view = window->IsHidden() ? nullptr : window->FindView(name.c_str());
		window->Unlock();
		return view != nullptr;
	});
	if (view == nullptr || !click_view(view)) {
		say("no view " + name + " in " + title);
		return;
	}
	say("clicked " + name);
}

// Says the text of a text view of a window, by their names, once the window shows it.
void
tell_text(const std::string& rest)
{
	size_t space = rest.find(' ');
	std::string name = rest.substr(0, space);
	std::string title = space == std::string::npos ? "" : rest.substr(space + 1);
	std::string text;
	bool found = wait_until([&] {
		BWindow* window = find_window(title, true);
		if (window == nullptr || window->LockWithTimeout(100000) != B_OK)
			return false;
		BTextView* view = dynamic_cast<BTextView*>(window->FindView(name.c_str()));
		if (view != nullptr)
			text = view->Text();
		window->Unlock();
		return view != nullptr;
	});
	say(found ? "text " + name + ": " + text : "no view " + name + " in " + title);
}

void
minimize(const std::string& title)
{
	bool done = wait_until([&] {
		BWindow* window = find_window(title, true);
		if (window == nullptr || window->LockWithTimeout(100000) != B_OK)
			return false;
		window->Minimize(true);
		window->Unlock();
		return true;
	});
	say(done ? "minimized" : "no window " + title);
}

// What a user does in the send window: opens it, pastes and presses "Send".
void
write_in_send_window(BMessenger app, const std::string& rest)
{
	size_t space = rest.find(' ');
	BMessage open(MSG_SEND_MESSAGE);
	open.AddInt32("uinto", std::atoi(rest.substr(0, space).c_str()));
	open.AddInt32("type", 1);
	app.SendMessage(&open);
	std::string text = space == std::string::npos ? "" : rest.substr(space + 1);
	BWindow* window = nullptr;
	wait_until([&] { return (window = find_window("Send Message - ", true)) != nullptr; });
	BView* send = nullptr;
	if (window != nullptr && window->Lock()) {
		send = window->FindView("Send");
		window->Unlock();
	}
	if (send == nullptr || !BPrivate::DesktopInput(window).InputMethod(text.c_str())
		|| !click_view(send)) {
		say("not written");
		return;
	}
	wait_until([&] { return find_window("Send Message - ", true) == nullptr; });
	say("written");
}

// The alert on screen, locked, or nullptr. Reached through messengers: an alert may be deleted
// at any time by the answer to it.
BAlert*
lock_shown_alert(BMessenger* found)
{
	for (int32 index = 0; index < BPrivate::count_windows(); index++) {
		BMessenger messenger = BPrivate::window_messenger_at(index);
		BLooper* looper = nullptr;
		if (messenger.LockTargetWithTimeout(100000) != B_OK)
			continue;
		messenger.Target(&looper);
		BAlert* alert = dynamic_cast<BAlert*>(looper);
		if (alert != nullptr && !alert->IsHidden()) {
			*found = messenger;
			return alert;
		}
		looper->Unlock();
	}
	return nullptr;
}

// Answers the alert on screen with the button of that label, as a click on it does.
void
answer_alert(const std::string& label)
{
	BMessenger messenger;
	BAlert* alert = nullptr;
	BButton* button = nullptr;
	std::string text;
	wait_until(
		[&] {
			alert = lock_shown_alert(&messenger);
			if (alert == nullptr)
				return false;
			text = std::string(alert->Title()) + ": " + alert->TextView()->Text();
			for (int32 index = 0; index < alert->CountButtons(); index++) {
				if (label == alert->ButtonAt(index)->Label())
					button = alert->ButtonAt(index);
			}
			alert->Unlock();
			return true;
		},
		std::chrono::seconds(20));
	for (char& each : text) {
		if (each == '\n')
			each = '|';
	}
	if (alert == nullptr) {
		say("no alert");
		return;
	}
	say("alert " + text);
	if (button == nullptr) {
		say("no button " + label);
		return;
	}
	// Answered, the alert goes away: its messenger no longer reaches it.
	if (!wait_until([&] { return click_view(button, BPoint(-1, -1), false); })
		|| !wait_until([&] { return !messenger.IsValid(); })) {
		say("alert not answered");
		return;
	}
	say("alert answered");
}

// How many events the incoming events window holds, asked of the window itself under its lock.
void
report_incoming()
{
	int32 count = 0;
	for (int32 index = 0; index < BPrivate::count_windows(); index++) {
		BMessenger messenger = BPrivate::window_messenger_at(index);
		BLooper* looper = nullptr;
		if (messenger.LockTargetWithTimeout(100000) != B_OK)
			continue;
		messenger.Target(&looper);
		if (VeskMRWindow* window = dynamic_cast<VeskMRWindow*>(looper))
			count += window->CountEvents();
		looper->Unlock();
	}
	say("incoming " + std::to_string(count));
}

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
		} else if (command == "click") {
			click(rest);
		} else if (command == "alert") {
			answer_alert(rest);
		} else if (command == "text") {
			tell_text(rest);
		} else if (command == "minimize") {
			minimize(rest);
		} else if (command == "write") {
			write_in_send_window(app, rest);
		} else if (command == "incoming") {
			report_incoming();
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
