// The application headless against the fake login server: start-up, the automatic login,
// contacts coming on line, a received message, Offline, a first start without a UIN, and the
// server going silent or forgetting the session and coming back.

#include "VeskApp.h"

#include "AppTestHost.h"
#include "ManualRetryTimer.h"
#include "MessageTypes.h"
#include "Messages.h"
#include "OpenDescriptors.h"
#include "StatusTable.h"
#include "VeskListItem.h"
#include "VeskMRWindow.h"
#include "VeskPacket.h"
#include "VeskPreferences.h"
#include "VeskWindow.h"

#include <Alert.h>
#include <Button.h>
#include <Control.h>
#include <DesktopInput.h>
#include <FakeLoginServer.h>
#include <LockedLooper.h>
#include <MainThreadHost.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MenuWindow.h>
#include <MessageRecorder.h>
#include <Messenger.h>
#include <Node.h>
#include <NotificationService.h>
#include <RawAttributes.h>
#include <StringView.h>
#include <TempSettingsRoot.h>
#include <TextControl.h>
#include <TextView.h>
#include <WindowList.h>
#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <thread>

using namespace std::chrono_literals;
using vesk_test::message_body;
using vesk_test::wait_until;

namespace {

const uint32 kUser = 4242;
const uint32 kAnn = 1001;
const uint32 kBob = 1002;

vesk_test::AppHost sHost;

class VeskAppTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fRoot.Base().empty());
		if (!fRoot.HasAttributes())
			GTEST_SKIP() << fRoot.Base() << " keeps no user extended attributes";
		BPrivate::set_main_thread_host(&sHost);
		fLines = new MessageRecorder("status lines");
		fLines->Run();
	}

	void
	TearDown() override
	{
		if (fApp != nullptr) {
			// A test that failed may leave an alert waiting in the application's thread.
			// Through messengers: a window may go away meanwhile.
			for (int32 index = 0; index < BPrivate::count_windows(); index++) {
				BMessenger messenger = BPrivate::window_messenger_at(index);
				BLooper* looper = lock_looper_of(messenger, 0);
				if (looper == nullptr)
					continue;
				bool alert = dynamic_cast<BAlert*>(looper) != nullptr;
				looper->Unlock();
				if (alert)
					messenger.SendMessage(B_QUIT_REQUESTED);
			}
			Quit();
		}
		if (fLines != nullptr)
			fLines->Stop();
		BPrivate::set_main_thread_host(nullptr);
	}

	// The root names the user; the user's own settings name the fake server; two contacts,
	// Ann with her online alert on.
	void
	StoreUser()
	{
		std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", kVeskSettingsRoot);
		{
			VeskPreferences root(B_READ_WRITE);
			ASSERT_EQ(root.uidSave(kUser, "secret"), B_OK);
		}
		std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
		{
			VeskPreferences prefs(B_READ_WRITE);
			ASSERT_EQ(prefs.uidSave(kUser, "secret"), B_OK);
			std::string server = "127.0.0.1:" + std::to_string(fServer.Port());
			ASSERT_GT(prefs.SaveString("server", server.c_str()), 0);
		}
		VeskContactStore store;
		store.Load();
		char ann[] = "Ann Example";
		char bob[] = "Bob Example";
		int32 index = -1;
		ASSERT_EQ(store.AddContact(ann, kAnn, "ann@example.org", "annie", true, &index), B_OK);
		ASSERT_EQ(store.SaveOnlineAlert(index, true), B_OK);
		ASSERT_EQ(store.AddContact(bob, kBob, "bob@example.org", "bob", true, &index), B_OK);
	}

	void
	Start()
	{
		VeskAppOptions options;
		options.timings.ackWait = 100000;
		options.timings.transmissions = 5;
		options.timings.keepAliveInterval = 300000;
		options.timings.receivePass = 50000;
		options.retryTimer = &fTimer;
		options.statusObserver = BMessenger(nullptr, fLines);
		options.unsavedRetryInterval = fUnsavedRetryInterval;
		options.heldSession = fHeldSession;
		// Made on the thread that runs it: a new loop is locked by the thread that made it.
		std::promise<VeskApp*> made;
		fRunner = std::thread([options, &made] {
			VeskApp* app = new VeskApp(options);
			made.set_value(app);
			app->Run();
			delete app;
		});
		fApp = made.get_future().get();
	}

	// Returns once the application has quit and is deleted.
	void
	Quit()
	{
		fApp->PostMessage(B_QUIT_REQUESTED);
		fRunner.join();
		fApp = nullptr;
	}

	// Takes status line texts in the order they were shown until this one.
	void
	ExpectLine(const std::string& text, std::chrono::milliseconds timeout = 10s)
	{
		auto deadline = std::chrono::steady_clock::now() + timeout;
		std::vector<std::string> seen;
		for (;;) {
			auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
				deadline - std::chrono::steady_clock::now());
			BMessage line;
			if (left.count() <= 0 || !fLines->WaitFor(kMsgStatusLine, &line, left)) {
				std::string shown;
				for (auto& one : seen)
					shown += "\"" + one + "\" ";
				FAIL() << "no status line \"" << text << "\"; saw " << shown;
			}
			seen.push_back(line.FindString("text"));
			if (seen.back() == text)
				return;
		}
	}

	void
	ExpectLogin()
	{
		ExpectLine("Connecting...");
		ExpectLine("Connected.");
		ExpectLine("Logging in, please wait...");
		ExpectLine("Login successful!");
	}

	std::string
	StatusLine()
	{
		VeskWindow* window = fApp->MainWindow();
		if (!window->Lock())
			return "";
		std::string text = window->StatusView()->Text();
		window->Unlock();
		return text;
	}

	int32
	ContactStatus(uint32 uin)
	{
		VeskWindow* window = fApp->MainWindow();
		if (!window->Lock())
			return -1000;
		VeskList* list = fApp->GetContactList();
		VeskListItem* row = list != nullptr ? list->RowAt(list->IndexOfContact(uin)) : nullptr;
		int32 status = row != nullptr ? row->Status() : -1000;
		window->Unlock();
		return status;
	}

	BWindow*
	FindWindow(const char* title)
	{
		for (const auto& [window, windowTitle] : BPrivate::titled_windows()) {
			if (windowTitle == title)
				return window;
		}
		return nullptr;
	}

	// To the application, where the main window's Status menu aims its items.
	void
	Post(uint32 command)
	{
		fApp->PostMessage(command);
	}

	// A click on the Status field, then on the item, through the desktop's input path.
	void
	Choose(const char* label)
	{
		VeskWindow* window = fApp->MainWindow();
		ASSERT_TRUE(window->Lock());
		BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("VeskStatus"));
		ASSERT_NE(field, nullptr);
		// Near the left of the box, which starts at the divider (0).
		BRect bounds = field->Bounds();
		BPoint where = field->ConvertToScreen(BPoint(20, floorf((bounds.top + bounds.bottom) / 2)));
		where -= window->Frame().LeftTop();
		BMenu* menu = window->fStatusMenu;
		BMenuItem* item = menu->FindItem(label);
		window->Unlock();
		ASSERT_NE(item, nullptr);
		ASSERT_TRUE(BPrivate::DesktopInput(window).Click(where));
		// The menu opens in a window of its own; the menu windows' own table tells without a race
		// when it is shown.
		BWindow* shown = nullptr;
		ASSERT_TRUE(
			wait_until([&] { return (shown = BPrivate::MenuWindow::WindowOf(menu)) != nullptr; }));
		// Its loop lays the menu out; its lock guards the frames.
		ASSERT_TRUE(shown->Lock());
		BRect frame = item->Frame();
		shown->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(shown).Click(BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2))));
		ASSERT_TRUE(wait_until([&] { return BPrivate::MenuWindow::WindowOf(menu) == nullptr; }));
	}

	// Presses the button of the alert with that title, once it is shown, with a key: Enter for its
	// default button, Escape where the alert gives its button that shortcut.
	void
	Dismiss(const char* title, const char* key = "\n")
	{
		BWindow* alert = nullptr;
		ASSERT_TRUE(wait_until([&] { return (alert = FindWindow(title)) != nullptr; }));
		// Its loop has shown it once it can be locked; it stays until a button is pressed.
		ASSERT_TRUE(alert->Lock());
		alert->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(alert).Key(key));
	}

	TempSettingsRoot fRoot;
	FakeLoginServer fServer;
	ManualRetryTimer fTimer;
	bigtime_t fUnsavedRetryInterval = 10000000;
	// Every login counts as the server being back unless a test says otherwise.
	bigtime_t fHeldSession = 0;
	MessageRecorder* fLines = nullptr;
	VeskApp* fApp = nullptr;
	std::thread fRunner;
};

TEST_F(VeskAppTest, StoredUINLogsInAndFollowsTheServer)
{
	StoreUser();
	Start();
	ExpectLine("Welcome to MyVesk!");
	ExpectLogin();
	ExpectLine("Online/Available");

	ClientDatagram login;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_LOGIN, &login));
	EXPECT_EQ(login.uin, kUser);
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_STATUS, nullptr));
	ClientDatagram contacts;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_CONTACT_LIST, &contacts));
	// The count, then the UINs in the store's (directory) order.
	EXPECT_EQ(contacts.bytes[20], 2);
	EXPECT_EQ((std::set<uint32> { contacts.U32(21), contacts.U32(25) }),
		(std::set<uint32> { kAnn, kBob }));
	// Sent at once after the reply, yet behind the reply's acknowledgement: the server has
	// the session before the status and the list arrive.
	std::vector<ClientDatagram> received = fServer.Received();
	auto first = [&](uint16 command) {
		return std::find_if(received.begin(), received.end(),
			[&](const ClientDatagram& one) { return one.command == command; });
	};
	EXPECT_LT(first(CLIENT_LOGIN), first(CLIENT_ACK));
	EXPECT_LT(first(CLIENT_ACK), first(CLIENT_STATUS));
	EXPECT_LT(first(CLIENT_STATUS), first(CLIENT_CONTACT_LIST));
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	EXPECT_STREQ(fApp->MainWindow()->Title(), "4242");
	EXPECT_EQ(fApp->MainWindow()->MarkedStatusItem(), MSG_STATUS_ONLINE);
	fApp->MainWindow()->Unlock();

	// Ann comes on line with her alert on; Bob, without one, as away.
	fServer.UserOnline(kAnn, htonl(0x7F000001), 5555, 4, 0);
	fServer.UserOnline(kBob, htonl(0x7F000001), 5556, 4, STATUS_AWAY);
	// The alert waits with the main window locked; the session still answers the server.
	ASSERT_TRUE(wait_until([&] { return FindWindow("Online Alert") != nullptr; }));
	ASSERT_TRUE(fServer.SendReliable(SERVER_ALL_MSG_SENT));
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_ALL_MSG_RECEIVED, nullptr));
	Dismiss("Online Alert", "\x1b");
	EXPECT_TRUE(wait_until([&] { return ContactStatus(kAnn) == STATUS_ONLINE; }));
	EXPECT_TRUE(wait_until([&] { return ContactStatus(kBob) == STATUS_AWAY; }));

	// A message from Ann becomes an event file in her directory.
	ASSERT_TRUE(
		fServer.SendReliable(SERVER_INSTANT_MESSAGE, message_body(kAnn, ICQ_MSG_TEXT, "hi")));
	std::string events = fRoot.Settings() + "/Vesk-4242/" + std::to_string(kAnn);
	EXPECT_TRUE(wait_until([&] {
		std::error_code error;
		for (auto& entry : std::filesystem::directory_iterator(events, error)) {
			if (entry.path().filename().string().rfind("Vesk-", 0) == 0)
				return true;
		}
		return false;
	}));

	// A status chosen from the Status menu while logged in changes the server's status only.
	Choose("Away");
	ExpectLine("Away");
	ClientDatagram away;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_STATUS, &away));
	EXPECT_EQ(away.U32(20), static_cast<uint32>(STATUS_AWAY));

	ASSERT_TRUE(fApp->MainWindow()->Lock());
	EXPECT_EQ(fApp->MainWindow()->MarkedStatusItem(), MSG_STATUS_AWAY);
	fApp->MainWindow()->Unlock();

	Choose("Offline");
	ExpectLine("Logged out.");
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_LOGOUT, nullptr));
	EXPECT_TRUE(wait_until([&] { return ContactStatus(kAnn) == STATUS_OFFLINE; }));
	EXPECT_EQ(ContactStatus(kBob), STATUS_OFFLINE);
}

TEST_F(VeskAppTest, FirstStartWithoutUINAsksForDetailsAndBuildsTheRootList)
{
	Start();
	ExpectLine("Welcome to MyVesk!");
	ExpectLine("Please enter ICQ details");
	EXPECT_TRUE(wait_until([&] {
		if (!fApp->MainWindow()->Lock())
			return false;
		bool done = std::strcmp(fApp->MainWindow()->Title(), "Vesk") == 0;
		fApp->MainWindow()->Unlock();
		return done;
	}));
	EXPECT_TRUE(std::filesystem::exists(fRoot.Settings() + "/Vesk-preferences"));
	EXPECT_TRUE(std::filesystem::is_directory(fRoot.Settings() + "/contacts"));
	// No login without a UIN: neither the automatic one nor a status chosen meanwhile.
	Post(MSG_STATUS_ONLINE);
	ExpectLine("Please enter ICQ details");
	ASSERT_TRUE(fApp->Lock());
	fApp->Unlock();
	for (const BMessage& line : fLines->All())
		EXPECT_STRNE(line.GetString("text", ""), "Connecting...");
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	EXPECT_EQ(fApp->MainWindow()->MarkedStatusItem(), MSG_STATUS_OFFLINE);
	fApp->MainWindow()->Unlock();
	// The identity window asks with empty fields.
	BWindow* identity = nullptr;
	ASSERT_TRUE(
		wait_until([&] { return (identity = FindWindow("New/Change User Info")) != nullptr; }));
	ASSERT_TRUE(identity->Lock());
	EXPECT_STREQ(static_cast<BTextControl*>(identity->FindView("UIN"))->Text(), "");
	EXPECT_STREQ(static_cast<BTextControl*>(identity->FindView("PW"))->Text(), "");
	identity->Unlock();
}

TEST_F(VeskAppTest, SilentServerShowsAndIsLoggedInToAgainWithAGrowingWait)
{
	StoreUser();
	Start();
	ExpectLogin();
	Post(MSG_STATUS_AWAY);
	ExpectLine("Away");
	fServer.UserOnline(kBob, htonl(0x7F000001), 5556, 4, 0);
	ASSERT_TRUE(wait_until([&] { return ContactStatus(kBob) == STATUS_ONLINE; }));

	// The keep-alive goes unanswered.
	fServer.SetAutoAck(false);
	fServer.SetAutoLoginReply(false);
	ExpectLine("Server not responding! Logging in again in 5 s...");
	EXPECT_EQ(fTimer.WaitForSchedule(1), 5000000);
	EXPECT_EQ(ContactStatus(kBob), STATUS_OFFLINE);
	// The Status field shows it at once too, not only the status line.
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	EXPECT_EQ(fApp->MainWindow()->MarkedStatusItem(), MSG_STATUS_OFFLINE);
	fApp->MainWindow()->Unlock();
	EXPECT_EQ(StatusLine(), "Server not responding! Logging in again in 5 s...");

	// Still silent: the next wait is twice as long.
	ASSERT_TRUE(fTimer.Fire());
	ExpectLine("Logging in, please wait...");
	ExpectLine("Server not responding! Logging in again in 10 s...");
	EXPECT_EQ(fTimer.WaitForSchedule(2), 10000000);

	// Back: logged in again with the status chosen before, and the wait starts over.
	fServer.SetAutoAck(true);
	fServer.SetAutoLoginReply(true);
	size_t logins = fServer.Count(CLIENT_LOGIN);
	ASSERT_TRUE(fTimer.Fire());
	ExpectLogin();
	ExpectLine("Away");
	EXPECT_GT(fServer.Count(CLIENT_LOGIN), logins);
	ASSERT_TRUE(fApp->Lock());
	EXPECT_EQ(fApp->NextReconnectWait(), kFirstReconnectWait);
	fApp->Unlock();
}

// A server that takes every login and then answers "not connected": the wait before the next
// login doubles up to five minutes, as when the server is silent, and a hundred attempts leave
// no descriptor behind.
TEST_F(VeskAppTest, ASessionEndedAfterEveryLoginBacksOffAndLeaksNothing)
{
	fHeldSession = 60000000;
	StoreUser();
	Start();
	ExpectLogin();
	auto descriptors = [] { return size_t(open_descriptors()); };
	size_t before = 0;
	bigtime_t expected = kFirstReconnectWait;
	for (size_t attempt = 1; attempt <= 100; attempt++) {
		SCOPED_TRACE(attempt);
		fServer.SendPacket(SERVER_NOT_CONNECTED);
		ASSERT_EQ(fTimer.WaitForSchedule(attempt), expected);
		expected = std::min(expected * 2, kLongestReconnectWait);
		if (attempt == 5)
			before = descriptors();
		size_t logins = fServer.Count(CLIENT_LOGIN);
		ASSERT_TRUE(fTimer.Fire());
		ASSERT_TRUE(fServer.WaitForCount(CLIENT_LOGIN, logins + 1));
		ExpectLine("Login successful!");
	}
	// Compared at the same point, between sessions: the threads of the last one may still be
	// on their way out.
	fServer.SendPacket(SERVER_NOT_CONNECTED);
	ASSERT_EQ(fTimer.WaitForSchedule(101), kLongestReconnectWait);
	EXPECT_TRUE(wait_until([&] { return descriptors() <= before; }))
		<< descriptors() << " descriptors open, " << before << " after five attempts";
}

TEST_F(VeskAppTest, ForgottenSessionLogsInAgainUnlessOfflineWasChosen)
{
	StoreUser();
	Start();
	ExpectLogin();

	fServer.SendPacket(SERVER_NOT_CONNECTED);
	ExpectLine("Server ended the session! Logging in again in 5 s...");
	EXPECT_EQ(fTimer.WaitForSchedule(1), 5000000);
	ASSERT_TRUE(fTimer.Fire());
	ExpectLogin();
	ExpectLine("Online/Available");
	EXPECT_TRUE(fServer.WaitForCount(CLIENT_LOGIN, 2));

	// Offline, then the server forgets: no login of our own follows.
	Post(MSG_STATUS_OFFLINE);
	ExpectLine("Logged out.");
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_LOGOUT, nullptr));
	fServer.SendPacket(SERVER_NOT_CONNECTED);
	Post(MSG_STATUS_AWAY); // a fence: handled after the reply, as it was sent after it
	ExpectLine("Away");
	EXPECT_EQ(fTimer.Scheduled(), 1u);
}

// Sent away, the client shows it is off line and does not come back by itself; the next status
// chosen connects afresh.
TEST_F(VeskAppTest, GoAwayShowsOfflineAndTheNextStatusConnectsAgain)
{
	StoreUser();
	Start();
	ExpectLogin();
	fServer.UserOnline(kBob, htonl(0x7F000001), 5556, 4, 0);
	ASSERT_TRUE(wait_until([&] { return ContactStatus(kBob) == STATUS_ONLINE; }));
	fServer.SendPacket(SERVER_GO_AWAY);
	ExpectLine("Disconnected by the server.");
	EXPECT_EQ(ContactStatus(kBob), STATUS_OFFLINE);
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	EXPECT_EQ(fApp->MainWindow()->MarkedStatusItem(), MSG_STATUS_OFFLINE);
	fApp->MainWindow()->Unlock();
	EXPECT_EQ(fTimer.Scheduled(), 0u);

	Choose("Away");
	ExpectLogin();
	ExpectLine("Away");
	EXPECT_TRUE(fServer.WaitForCount(CLIENT_LOGIN, 2));
}

TEST_F(VeskAppTest, ARefusedLoginSaysSoOpensTheIdentityWindowAndIsNotRetried)
{
	StoreUser();
	fServer.SetAutoLoginReply(false);
	Start();
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_LOGIN, nullptr));
	fServer.SendPacket(SERVER_LOGIN_FAILED);
	ExpectLine("Login failed!");

	BWindow* alert = nullptr;
	ASSERT_TRUE(wait_until([&] { return (alert = FindWindow("Login refused")) != nullptr; }));
	ASSERT_TRUE(alert->Lock());
	EXPECT_STREQ(static_cast<BAlert*>(alert)->TextView()->Text(),
		"The server refused UIN 4242 or its password.\n\nCheck both in the identity window, then "
		"choose a status to log in again.");
	alert->Unlock();
	// The status field shows where the client is; the contacts are off line.
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	EXPECT_EQ(fApp->MainWindow()->MarkedStatusItem(), MSG_STATUS_OFFLINE);
	fApp->MainWindow()->Unlock();
	EXPECT_EQ(ContactStatus(kBob), STATUS_OFFLINE);

	// Enter presses "Identity…", which opens the identity window.
	Dismiss("Login refused");
	EXPECT_TRUE(wait_until([&] { return FindWindow("New/Change User Info") != nullptr; }));
	// No login again with the password the server refused.
	EXPECT_EQ(fTimer.Scheduled(), 0u);
	EXPECT_EQ(fServer.Count(CLIENT_LOGIN), 1u);
	if (BWindow* identity = FindWindow("New/Change User Info"))
		BMessenger(identity).SendMessage(B_QUIT_REQUESTED);
}

// Sounds come from the settings at start-up; slots past the seventh and files that are not
// there are reported and skipped, and with sounds off nothing is said at all.
TEST_F(VeskAppTest, SoundSlotsOutOfBoundsOrMissingAreReported)
{
	StoreUser();
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool("enablesounds", true), B_OK);
		ASSERT_GT(prefs.SaveString("Sound_Incoming Message", "/nonexistent/ding.wav"), 0);
	}
	Start();
	ExpectLogin(); // the settings were read before: that message was posted first
	// Only the application's own lines: the session and the fake server keep tracing on their
	// threads while the output is captured.
	auto played = [this](int32 slot) {
		EXPECT_TRUE(fApp->Lock());
		testing::internal::CaptureStdout();
		fApp->PlaySound(slot);
		std::string output = testing::internal::GetCapturedStdout();
		fApp->Unlock();
		std::istringstream lines(output);
		std::string line;
		std::string own;
		while (std::getline(lines, line)) {
			if (line.rfind("App:\t", 0) == 0)
				own += line + "\n";
		}
		return own;
	};
	EXPECT_EQ(played(7), "App:\tsorry, sound = 7 is out of bounds (7)\n");
	EXPECT_EQ(played(1), "App:\tSorry, could not play sound file = '/nonexistent/ding.wav'\n");
	EXPECT_EQ(played(2), "");

	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool("enablesounds", false), B_OK);
	}
	fApp->PostMessage(MSG_PREFS_CHANGED);
	ASSERT_TRUE(fApp->Lock()); // after the reload: the loop is free only between messages
	fApp->Unlock();
	EXPECT_TRUE(wait_until([&] { return played(7).empty(); }));
}

// The sends in progress are counted on the status line; a failed direct message goes through the
// server when "serversend" is on, and is an alert when it is off; the twentieth message through
// the server in one login brings the limit alert.
TEST_F(VeskAppTest, SendsInProgressFailuresAndTheServerLimit)
{
	StoreUser();
	Start();
	ExpectLogin();
	ExpectLine("Online/Available");
	fApp->PostMessage(MSG_SENDING_PROGRESS);
	fApp->PostMessage(MSG_SENDING_PROGRESS);
	fApp->PostMessage(MSG_TCP_MESSAGE_SENT);
	ExpectLine("Sending Messages (1 left)...");
	ExpectLine("Sending Messages (2 left)...");
	ExpectLine("Sending Messages (1 left)...");
	fApp->PostMessage(MSG_TCP_MESSAGE_SENT);
	ExpectLine("Online/Available");

	for (int sent = 1; sent < 20; sent++)
		fApp->PostMessage(MSG_SERVER_MESSAGE_SENT);
	ASSERT_TRUE(fApp->Lock()); // the nineteen are handled: the loop is free between messages
	fApp->Unlock();
	EXPECT_EQ(FindWindow("msg"), nullptr);
	fApp->PostMessage(MSG_SERVER_MESSAGE_SENT);
	Dismiss("msg");

	auto failed = [this] {
		BMessage message(MSG_TCP_MESSAGE_FAILED);
		message.AddInt32("uinto", static_cast<int32>(kBob));
		message.AddString("msg", "are you there?");
		fApp->PostMessage(&message);
	};
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool("serversend", true), B_OK);
	}
	failed();
	ClientDatagram resent;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_MESSAGE, &resent));
	EXPECT_EQ(resent.U32(20), kBob);
	std::string text(resent.bytes.begin() + 28, resent.bytes.end());
	EXPECT_EQ(text.substr(0, text.find('\0')), "are you there?");
	// Its acknowledgement is the 21st message through the server: the limit alert again, and
	// no "could not send".
	Dismiss("msg");
	EXPECT_EQ(FindWindow("couldnotsend"), nullptr);
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool("serversend", false), B_OK);
	}
	failed();
	Dismiss("couldnotsend");
}

// A URL goes through the server, and its acknowledgement takes the count on the status line back
// down, as a message's does.
TEST_F(VeskAppTest, ASentURLIsCountedAndItsAcknowledgementEndsTheCount)
{
	StoreUser();
	Start();
	ExpectLogin();
	ExpectLine("Online/Available");
	BMessage open(MSG_SEND_URL);
	open.AddInt32("uinto", int32(kAnn));
	open.AddInt32("type", ICQ_MSG_URL);
	fApp->PostMessage(&open);
	BWindow* send = nullptr;
	ASSERT_TRUE(
		wait_until([&] { return (send = FindWindow("Send URL - Ann Example")) != nullptr; }));
	ASSERT_TRUE(send->Lock());
	BView* button = send->FindView("Send");
	ASSERT_NE(button, nullptr);
	BRect frame = button->ConvertToScreen(button->Bounds());
	BPoint where = frame.LeftTop() + BPoint(6, 6) - send->Frame().LeftTop();
	send->Unlock();
	// Typed once the window is on screen, and clicked once Send is enabled by it.
	ASSERT_TRUE(wait_until([&] {
		if (!send->Lock())
			return false;
		bool shown = !send->IsHidden();
		send->Unlock();
		return shown;
	}));
	ASSERT_TRUE(BPrivate::DesktopInput(send).InputMethod("example.org"));
	ASSERT_TRUE(wait_until([&] {
		if (!send->Lock())
			return false;
		bool enabled = static_cast<BControl*>(button)->IsEnabled();
		send->Unlock();
		return enabled;
	}));
	ASSERT_TRUE(BPrivate::DesktopInput(send).Click(where));

	ClientDatagram url;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_MESSAGE, &url));
	EXPECT_EQ(url.U16(24), ICQ_MSG_URL);
	ExpectLine("Sending Messages (1 left)...");
	ExpectLine("Online/Available");
}

// Authorisation granted by a UIN without a contact file still shows its alert and tells the
// server; a history asked for a UIN not in the list is the "UIN Error" alert.
TEST_F(VeskAppTest, AuthorisationGrantedAndUnknownHistory)
{
	StoreUser();
	Start();
	ExpectLogin();

	// The alert names the contact as the list shows it, or the UIN of someone not in it.
	const struct {
		uint32 uin;
		const char* text;
	} kCases[] = {
		{ kBob, "Bob Example (1002) granted you authorisation to add them." },
		{ 5555, "UIN 5555 granted you authorisation to add them." },
	};

	for (const auto& one : kCases) {
		BMessage granted(MSG_AUTH_GRANTED);
		granted.AddInt32("uinfrom", int32(one.uin));
		fApp->PostMessage(&granted);
		BWindow* alert = nullptr;
		ASSERT_TRUE(
			wait_until([&] { return (alert = FindWindow("Authorisation granted")) != nullptr; }));
		ASSERT_TRUE(alert->Lock());
		EXPECT_STREQ(static_cast<BAlert*>(alert)->TextView()->Text(), one.text);
		alert->Unlock();
		Dismiss("Authorisation granted");
		ClientDatagram added;
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ADD_CONTACT, &added));
		EXPECT_EQ(added.U32(20), one.uin);
		ASSERT_TRUE(wait_until([&] { return FindWindow("Authorisation granted") == nullptr; }));
	}

	BMessage history(MSG_CONTACT_HISTORY);
	history.AddInt32("uin", 5555);
	history.AddBool("open", true);
	fApp->PostMessage(&history);
	Dismiss("UIN Error", "\x1b");
}

TEST_F(VeskAppTest, QuitLogsOutAndSavesTheFrame)
{
	StoreUser();
	Start();
	ExpectLogin();
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	fApp->MainWindow()->MoveTo(40, 50);
	fApp->MainWindow()->Unlock();

	auto started = std::chrono::steady_clock::now();
	Quit();
	EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_LOGOUT, nullptr, 2s));

	VeskPreferences prefs(B_READ_ONLY);
	BRect frame = prefs.winLoad("main", BRect(0, 0, 1, 1));
	EXPECT_EQ(frame.left, 40);
	EXPECT_EQ(frame.top, 50);
}

// The close box saves the frame and quits the whole application; the next start puts the
// window there.
TEST_F(VeskAppTest, CloseBoxQuitsAndTheNextStartKeepsTheFrame)
{
	StoreUser();
	Start();
	ExpectLogin();
	VeskWindow* window = fApp->MainWindow();
	ASSERT_TRUE(window->Lock());
	window->MoveTo(60, 70);
	window->ResizeTo(380, 260);
	window->Unlock();
	ASSERT_TRUE(BPrivate::DesktopInput(window).Close());
	fRunner.join();
	fApp = nullptr;
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_LOGOUT, nullptr, 2s));

	Start();
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	BRect frame = fApp->MainWindow()->Frame();
	fApp->MainWindow()->Unlock();
	EXPECT_EQ(frame, BRect(60, 70, 440, 330));
}

// "Test IT..." chosen from the Status menu is marked, shows in the field, and its packet takes
// the path of a received one: a message from UIN 1 in its event file.
TEST_F(VeskAppTest, TestItemInjectsAWellFormedPacket)
{
	StoreUser();
	Start();
	ExpectLogin();
	// The login marks its status's item last; the choice comes after it.
	ExpectLine("Online/Available");
	Choose("Test IT...");
	EXPECT_TRUE(wait_until([&] {
		if (!fApp->MainWindow()->Lock())
			return false;
		bool marked = fApp->MainWindow()->MarkedStatusItem() == MSG_TEST;
		fApp->MainWindow()->Unlock();
		return marked;
	}));
	ASSERT_TRUE(fApp->MainWindow()->Lock());
	BMenuField* field = dynamic_cast<BMenuField*>(fApp->MainWindow()->FindView("VeskStatus"));
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->_BoxLabel(), "Test IT...");
	fApp->MainWindow()->Unlock();

	std::string events = fRoot.Settings() + "/Vesk-4242/1";
	EXPECT_TRUE(wait_until(
		[&] {
			std::error_code error;
			return std::filesystem::directory_iterator(events, error)
				!= std::filesystem::directory_iterator();
		},
		20s));
}

TEST_F(VeskAppTest, AReceivedMessageIsShownAndReplyOpensASendWindowToItsSender)
{
	StoreUser();
	Start();
	ExpectLogin();
	// The test packet is a message from UIN 1, who is not a contact.
	Choose("Test IT...");
	BWindow* incoming = nullptr;
	ASSERT_TRUE(
		wait_until([&] { return (incoming = FindWindow("Incoming Message - ")) != nullptr; }));
	ASSERT_TRUE(incoming->Lock());
	BView* reply = incoming->FindView("Reply");
	ASSERT_NE(reply, nullptr);
	BRect frame = reply->ConvertToScreen(reply->Bounds());
	BPoint where = frame.LeftTop() + BPoint(6, 6) - incoming->Frame().LeftTop();
	incoming->Unlock();
	ASSERT_TRUE(BPrivate::DesktopInput(incoming).Click(where));

	BWindow* send = nullptr;
	ASSERT_TRUE(wait_until([&] { return (send = FindWindow("Send Message - NONE")) != nullptr; }));
	ASSERT_TRUE(send->Lock());
	BTextControl* to = dynamic_cast<BTextControl*>(send->FindView("Recipient UIN"));
	ASSERT_NE(to, nullptr);
	EXPECT_STREQ(to->Text(), "1");
	send->Unlock();
}

// An event as the server session posts it, from Ann.
BMessage
from_ann(uint32 what, int32 type)
{
	BMessage message(what);
	message.AddInt32("type", type);
	message.AddBool("incoming", true);
	message.AddInt32("uinfrom", int32(kAnn));
	message.AddInt32("uinto", int32(kUser));
	message.AddString("nickfrom", "");
	return message;
}

// The incoming events window, once the application has opened it, taken out of the front.
void
minimize_incoming()
{
	BWindow* incoming = nullptr;
	ASSERT_TRUE(wait_until([&] {
		for (const auto& [window, title] : BPrivate::titled_windows()) {
			if (incoming == nullptr
				&& (title.rfind("Incoming ", 0) == 0
					|| title.rfind("Authorisation Request", 0) == 0))
				incoming = window;
		}
		return incoming != nullptr;
	}));
	// A restore the application asked for (an answer shows the window) is through first.
	ASSERT_TRUE(wait_until([&] {
		if (!incoming->Lock())
			return false;
		bool restored = !incoming->IsMinimized();
		incoming->Unlock();
		return restored;
	}));
	ASSERT_TRUE(incoming->Lock());
	incoming->Minimize(true);
	incoming->Unlock();
	ASSERT_TRUE(wait_until([&] {
		if (!incoming->Lock())
			return false;
		bool done = incoming->IsMinimized();
		incoming->Unlock();
		return done;
	}));
}

TEST_F(VeskAppTest, TheIncomingWindowOpensInFrontOnlyWhenThatIsChosen)
{
	StoreUser();
	Start();
	ExpectLogin();
	for (bool open : { false, true }) {
		SCOPED_TRACE(open ? "opens" : "waits minimized");
		// Read at each event: no restart, no reopening of the preferences.
		ASSERT_EQ(VeskPreferences(B_READ_WRITE).SaveBool("incomingopen", open), B_OK);
		BMessage text = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
		text.AddString("msg", "Lunch?");
		fApp->PostMessage(&text);
		BWindow* incoming = nullptr;
		ASSERT_TRUE(wait_until(
			[&] { return (incoming = FindWindow("Incoming Message - annie")) != nullptr; }));
		// The application's loop has made and placed it once it answers.
		ASSERT_TRUE(fApp->Lock());
		fApp->Unlock();
		EXPECT_TRUE(wait_until([&] {
			if (!incoming->Lock())
				return false;
			bool minimized = incoming->IsMinimized();
			incoming->Unlock();
			return minimized == !open;
		}));
		BMessenger(incoming).SendMessage(B_QUIT_REQUESTED);
		ASSERT_TRUE(wait_until([&] { return FindWindow("Incoming Message - annie") == nullptr; }));
	}
}

TEST_F(VeskAppTest, NotificationsOfArrivingEventsAnswerAsTheIncomingWindowDoes)
{
	NotificationService service;
	ASSERT_EQ(service.Problem(), "");
	StoreUser();
	Start();
	ExpectLogin();

	// The window that opens in front for an event shows it: no notification for that one.
	BMessage first = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
	first.AddString("msg", "Seen in the window");
	fApp->PostMessage(&first);
	minimize_incoming();

	BMessage request = from_ann(MSG_AUTH_REQUEST_RECEIVED, ICQ_MSG_AUTH_REQUEST);
	request.AddString("first", "Ann");
	request.AddString("last", "Example");
	request.AddString("email", "ann@example.org");
	request.AddString("reason", "From work\nsecond line");
	fApp->PostMessage(&request);
	nlohmann::json shown = nlohmann::json::parse(service.WaitForShown(1));
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0]["summary"], "annie");
	EXPECT_EQ(shown[0]["body"], "Asks for authorization: From work");
	EXPECT_EQ(shown[0]["actions"],
		nlohmann::json({ "default", "Show", "authorize", "Authorize", "deny", "Deny" }));
	EXPECT_EQ(shown[0]["image"], nlohmann::json({ 16, 16, 16 * 16 * 4 }));

	// "Authorize" sends the grant, as the window's button does.
	ASSERT_TRUE(service.Invoke(shown[0]["id"], "authorize"));
	ClientDatagram granted;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &granted));
	EXPECT_EQ(granted.U16(24), ICQ_MSG_AUTH_GRANTED);
	EXPECT_EQ(granted.U32(20), kAnn);

	// While the incoming window is behind, a message is notified.
	// A message waiting behind the request: "Read" marks it read and shows the window.
	BMessage text = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
	text.AddString("msg", "Lunch?\nAt noon");
	fApp->PostMessage(&text);
	shown = nlohmann::json::parse(service.WaitForShown(2));
	ASSERT_EQ(shown.size(), 2u);
	EXPECT_EQ(shown[1]["body"], "Lunch?");
	EXPECT_EQ(shown[1]["actions"],
		nlohmann::json({ "default", "Show", "reply", "Reply", "read", "Read" }));
	std::string directory =
		fRoot.Settings() + "/Vesk-" + std::to_string(kUser) + "/" + std::to_string(kAnn);
	// The one not read yet: the first was shown in the window.
	std::string message;
	for (auto& entry : std::filesystem::directory_iterator(directory)) {
		auto type = read_raw_attribute(entry.path(), "BEOS:TYPE");
		if (type && type->data == std::string("text/x-email", 13)
			&& read_raw_attribute(entry.path(), "MAIL:status")->data == std::string("New", 4))
			message = entry.path();
	}
	ASSERT_FALSE(message.empty());
	ASSERT_TRUE(service.Invoke(shown[1]["id"], "read"));
	EXPECT_TRUE(wait_until([&] {
		return read_raw_attribute(message, "MAIL:status")->data == std::string("Read", 5);
	}));
	// The window shows that message now, in front of the request it showed.
	EXPECT_TRUE(wait_until([&] { return FindWindow("Incoming Message - annie") != nullptr; }));

	// "Reply" opens the send window to the sender, and marks the message read though the window
	// never showed it.
	minimize_incoming();
	// A long line is cut after 100 characters, between characters, with an ellipsis.
	std::string accents;
	for (int i = 0; i < 150; i++)
		accents += "\xC3\xA9";
	BMessage another = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
	another.AddString("msg", accents.c_str());
	fApp->PostMessage(&another);
	shown = nlohmann::json::parse(service.WaitForShown(3));
	ASSERT_EQ(shown.size(), 3u);
	EXPECT_EQ(shown[2]["body"], accents.substr(0, 200) + "\xE2\x80\xA6");
	std::string third;
	for (auto& entry : std::filesystem::directory_iterator(directory)) {
		auto type = read_raw_attribute(entry.path(), "BEOS:TYPE");
		if (type && type->data == std::string("text/x-email", 13) && entry.path() != message
			&& read_raw_attribute(entry.path(), "MAIL:status")->data == std::string("New", 4))
			third = entry.path();
	}
	ASSERT_FALSE(third.empty());
	EXPECT_EQ(read_raw_attribute(third, "MAIL:status")->data, std::string("New", 4));
	ASSERT_TRUE(service.Invoke(shown[2]["id"], "reply"));
	EXPECT_TRUE(wait_until([&] { return FindWindow("Send Message - Ann Example") != nullptr; }));
	EXPECT_EQ(read_raw_attribute(third, "MAIL:status")->data, std::string("Read", 5));
}

TEST_F(VeskAppTest, NotificationsCanBeTurnedOffAndAreNotNeededToCarryOn)
{
	{
		// No notification service on the bus: the events are still shown.
		NotificationService bus(false);
		ASSERT_EQ(bus.Problem(), "");
		StoreUser();
		Start();
		ExpectLogin();
		BMessage text = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
		text.AddString("msg", "hello");
		fApp->PostMessage(&text);
		EXPECT_TRUE(wait_until([&] { return FindWindow("Incoming Message - annie") != nullptr; }));
		Quit();
	}

	NotificationService service;
	ASSERT_EQ(service.Problem(), "");
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool(kVeskNotificationsKey, false), B_OK);
	}
	Start();
	ExpectLogin();
	BMessage text = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
	text.AddString("msg", "quiet");
	fApp->PostMessage(&text);
	EXPECT_TRUE(wait_until([&] { return FindWindow("Incoming Message - annie") != nullptr; }));
	// The setting is read for each event: on again, the next one is the first notified.
	minimize_incoming();
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool(kVeskNotificationsKey, true), B_OK);
	}
	BMessage loud = from_ann(MSG_MESSAGE_RECEIVED, ICQ_MSG_TEXT);
	loud.AddString("msg", "loud");
	fApp->PostMessage(&loud);
	nlohmann::json shown = nlohmann::json::parse(service.WaitForShown(1));
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0]["body"], "loud");
}

} // namespace

// Returns once the window has handled the key (and what the key posted to it).
void
press(BWindow* window, const char* bytes, uint32 modifiers = 0)
{
	BMessenger messenger(nullptr, window);
	ASSERT_TRUE(BPrivate::DesktopInput(window).Key(bytes, modifiers));
	for (int pass = 0; pass < 2; pass++) {
		BMessage fence('fnce');
		BMessage reply;
		messenger.SendMessage(&fence, &reply);
	}
}

// From the main window to a sent message with no pointer at all: Tab to the contact list, the
// arrows to a contact, Enter for "Send Message", the text, Ctrl+Enter to send it.
TEST_F(VeskAppTest, AContactIsMessagedFromTheKeyboardAlone)
{
	StoreUser();
	{
		// Ann is off line: her message goes through the server once the direct send fails.
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool("serversend", true), B_OK);
	}
	Start();
	ExpectLogin();
	VeskWindow* window = fApp->MainWindow();
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
	auto focus = [&] {
		BView* view = nullptr;
		if (window->Lock()) {
			view = window->CurrentFocus();
			window->Unlock();
		}
		return view;
	};
	VeskList* list = fApp->GetContactList();
	ASSERT_NE(list, nullptr);
	for (int tab = 0; tab < 4 && focus() != list; tab++)
		press(window, "\t");
	ASSERT_EQ(focus(), list) << "Tab never reaches the contact list";

	// Down through the group rows to the first contact, then once more: Bob.
	auto selected = [&] {
		std::string text;
		if (window->Lock()) {
			if (auto* row = dynamic_cast<VeskListItem*>(list->ItemAt(list->CurrentSelection())))
				text = row->Text();
			window->Unlock();
		}
		return text;
	};
	for (int down = 0; down < 4 && selected().empty(); down++)
		press(window, "\x1f");
	ASSERT_FALSE(selected().empty()) << "no contact row under the groups";
	std::string first = selected();
	press(window, "\x1f");
	EXPECT_NE(selected(), first);
	// Typing a name's first letters selects it, wherever the selection was.
	press(window, "a");
	press(window, "n");
	EXPECT_EQ(selected(), "Ann Example");

	press(window, "\n");
	BWindow* send = nullptr;
	ASSERT_TRUE(
		wait_until([&] { return (send = FindWindow("Send Message - Ann Example")) != nullptr; }));
	ASSERT_TRUE(BPrivate::DesktopInput(send).Activate(true));
	for (const char* key : { "h", "i" })
		press(send, key);
	// Enter makes a new line ("entertosend" is off); Ctrl+Enter sends.
	press(send, "\n");
	press(send, "\n", B_COMMAND_KEY);
	ExpectLine("Sending Messages (1 left)...");
	ClientDatagram sent;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_MESSAGE, &sent));
	EXPECT_EQ(sent.U32(20), kAnn);
	std::string text(sent.bytes.begin() + 28, sent.bytes.end());
	// The line break as the protocol carries it.
	EXPECT_EQ(text.substr(0, text.find('\0')), "hi\r\n");
	EXPECT_TRUE(wait_until([&] { return FindWindow("Send Message - Ann Example") == nullptr; }));
}

// The user's folder on a file system of 1 MB of its own, mounted for the test; needs the right
// to mount, which a test run as root has.
class SmallDisk {
public:
	explicit SmallDisk(const std::string& folder) :
		fFolder(folder)
	{
		std::filesystem::create_directories(folder);
		if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0)
			fMounted = true;
		else
			fError = strerror(errno);
	}

	~SmallDisk()
	{
		if (fMounted)
			umount2(fFolder.c_str(), MNT_DETACH);
	}

	bool
	Mounted() const
	{
		return fMounted;
	}

	const std::string&
	Error() const
	{
		return fError;
	}

	// Writes a file until the disk is full.
	void
	Fill()
	{
		std::ofstream filler(fFolder + "/filler", std::ios::binary | std::ios::app);
		std::string block(4096, 'x');
		while (filler.write(block.data(), block.size()) && filler.flush()) { }
	}

	void
	Free()
	{
		std::filesystem::remove(fFolder + "/filler");
	}

	bool
	SetReadOnly(bool readOnly)
	{
		unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
		return mount("tmpfs", fFolder.c_str(), "tmpfs", flags, "size=1m,mode=0700") == 0;
	}

private:
	std::string fFolder;
	bool fMounted = false;
	std::string fError;
};

// The text of the shown alert with that title, or empty.
std::string
alert_text(BWindow* window)
{
	BAlert* alert = dynamic_cast<BAlert*>(window);
	if (alert == nullptr || !alert->Lock())
		return "";
	std::string text = alert->TextView()->Text();
	alert->Unlock();
	return text;
}

size_t
count_events(const std::string& folder)
{
	size_t count = 0;
	std::error_code error;
	for (auto& entry : std::filesystem::directory_iterator(folder, error))
		count += entry.path().filename().string().rfind("Vesk-", 0) == 0;
	return count;
}

// A full disk: the events are not acknowledged, one alert names the folder and the reason, the
// status line says so, the events wait in the incoming window and are saved once there is room
// again; quitting with one unsaved asks first, and the try at quit saves it. A read-only folder
// stops the login with an alert that names it.
TEST_F(VeskAppTest, EventsThatCannotBeSavedAreKeptAndTheUserIsTold)
{
	std::string folder = fRoot.Settings() + "/Vesk-4242";
	SmallDisk disk(folder);
	if (!disk.Mounted())
		GTEST_SKIP() << "no file system of our own to fill: mount says " << disk.Error();
	StoreUser();
	fUnsavedRetryInterval = 200000;
	Start();
	ExpectLogin();
	std::string events = folder + "/" + std::to_string(kAnn);

	disk.Fill();
	uint16 first =
		fServer.SendPacket(SERVER_INSTANT_MESSAGE, message_body(kAnn, ICQ_MSG_TEXT, "one"));
	BWindow* alert = nullptr;
	ASSERT_TRUE(wait_until([&] { return (alert = FindWindow("Events not saved")) != nullptr; }));
	std::string text = alert_text(alert);
	EXPECT_NE(text.find(folder), std::string::npos) << text;
	EXPECT_NE(text.find("the disk is full"), std::string::npos) << text;
	ExpectLine("1 event not saved!");
	fServer.SendPacket(SERVER_INSTANT_MESSAGE, message_body(kAnn, ICQ_MSG_TEXT, "two"));
	ExpectLine("2 events not saved!");
	// A retry that fails again says so again, and alerts no more.
	ExpectLine("2 events not saved!");
	size_t alerts = 0;
	for (const auto& [window, title] : BPrivate::titled_windows())
		alerts += title == "Events not saved";
	EXPECT_EQ(alerts, 1u);
	EXPECT_FALSE(fServer.WaitForClientAck(first, 0ms));
	VeskMRWindow* incoming = nullptr;
	for (const auto& [window, title] : BPrivate::titled_windows()) {
		if (title.rfind("Incoming Message", 0) == 0)
			incoming = dynamic_cast<VeskMRWindow*>(window);
	}
	ASSERT_NE(incoming, nullptr);
	EXPECT_EQ(incoming->CountEvents(), 2);
	Dismiss("Events not saved");

	disk.Free();
	ExpectLine("Events saved.");
	EXPECT_EQ(count_events(events), 2u);

	// Quitting with an unsaved event asks; Cancel keeps the application.
	disk.Fill();
	fServer.SendPacket(SERVER_INSTANT_MESSAGE, message_body(kAnn, ICQ_MSG_TEXT, "three"));
	ExpectLine("1 event not saved!");
	Dismiss("Events not saved");
	fApp->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(
		wait_until([&] { return (alert = FindWindow("Quit with unsaved events")) != nullptr; }));
	text = alert_text(alert);
	EXPECT_NE(text.find("If you quit now, they are lost."), std::string::npos) << text;
	Dismiss("Quit with unsaved events", "\x1b");
	ASSERT_TRUE(wait_until([&] { return FindWindow("Quit with unsaved events") == nullptr; }));
	ExpectLine("1 event not saved!");
	EXPECT_TRUE(fApp->MainWindow() != nullptr);

	// A read-only settings folder: no login, and an alert that names the folder.
	disk.Free();
	ExpectLine("Events saved.");
	EXPECT_EQ(count_events(events), 3u);
	Choose("Offline");
	ExpectLine("Logged out.");
	ASSERT_TRUE(disk.SetReadOnly(true));
	size_t logins = fServer.Count(CLIENT_LOGIN);
	Choose("Online/Available");
	ASSERT_TRUE(wait_until([&] { return (alert = FindWindow("Settings folder")) != nullptr; }));
	text = alert_text(alert);
	EXPECT_NE(text.find(folder), std::string::npos) << text;
	EXPECT_NE(text.find("the disk is read-only"), std::string::npos) << text;
	ExpectLine("Settings not writable!");
	Dismiss("Settings folder");
	EXPECT_EQ(fServer.Count(CLIENT_LOGIN), logins);
	ASSERT_TRUE(disk.SetReadOnly(false));
}

// Changing the user replaces the contact list while a send window, the incoming events window
// and a history window are open: none of them reaches into the old list afterwards (under ASan a
// read of it is a failure), the send window still stores its event with the names it had, and
// closing the history window is handled against the new list.
TEST_F(VeskAppTest, ChangingTheUserWithEventWindowsOpenIsSafe)
{
	StoreUser();
	Start();
	ExpectLogin();
	ASSERT_TRUE(fServer.SendReliable(
		SERVER_INSTANT_MESSAGE, message_body(kAnn, ICQ_MSG_TEXT, "before the change")));
	BMessage send(MSG_SEND_MESSAGE);
	send.AddInt32("uinto", int32(kAnn));
	send.AddInt32("type", ICQ_MSG_TEXT);
	fApp->PostMessage(&send);
	BMessage history(MSG_CONTACT_HISTORY);
	history.AddInt32("uin", int32(kAnn));
	history.AddBool("open", true);
	fApp->PostMessage(&history);
	BWindow* sendWindow = nullptr;
	BWindow* historyWindow = nullptr;
	ASSERT_TRUE(wait_until(
		[&] { return (sendWindow = FindWindow("Send Message - Ann Example")) != nullptr; }));
	ASSERT_TRUE(wait_until(
		[&] { return (historyWindow = FindWindow("Contact History - 1001")) != nullptr; }));
	BMessenger sendMessenger(nullptr, sendWindow);
	BMessenger historyMessenger(nullptr, historyWindow);

	// As the identity window changes the user: the folder, made as it saves the settings there,
	// then the new list.
	std::filesystem::create_directories(fRoot.Settings() + "/Vesk-5555");
	ASSERT_TRUE(fApp->Lock());
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-5555", kVeskSettingsRoot);
	fApp->Unlock();
	BMessage change(MSG_NEW_CONTACT_LIST);
	change.AddInt32("uin", 5555);
	fApp->PostMessage(&change);
	// The old list is gone once the main window has swapped in the new one.
	ASSERT_TRUE(wait_until([&] {
		VeskWindow* window = fApp->MainWindow();
		if (!window->Lock())
			return false;
		bool swapped = strcmp(window->Title(), "5555") == 0
			&& window->FindView("Contacts") != nullptr
			&& fApp->GetContactList() == window->FindView("Contacts")
			&& fApp->GetContactList()->IndexOfContact(kAnn) < 0;
		window->Unlock();
		return swapped;
	}));

	// The send window sends with what it copied.
	BLooper* looper = lock_looper_of(sendMessenger, 1000000);
	ASSERT_NE(looper, nullptr);
	BView* text = static_cast<BWindow*>(looper)->FindView("TV");
	ASSERT_NE(text, nullptr);
	static_cast<BTextView*>(text)->SetText("after the change");
	BButton* button = dynamic_cast<BButton*>(static_cast<BWindow*>(looper)->FindView("Send"));
	ASSERT_NE(button, nullptr);
	BMessage pressed(*button->Message());
	looper->Unlock();
	sendMessenger.SendMessage(&pressed);
	ASSERT_TRUE(wait_until([&] { return !sendMessenger.IsValid(); }));
	// Logged out by the change, the message itself could not go.
	Dismiss("couldnotsend");

	// The history window closes against the new list; the incoming window takes a new event.
	historyMessenger.SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(wait_until([&] { return !historyMessenger.IsValid(); }));
	fServer.SendPacket(SERVER_INSTANT_MESSAGE, message_body(kAnn, ICQ_MSG_TEXT, "after"));
	ASSERT_TRUE(wait_until([&] {
		for (const auto& [window, title] : BPrivate::titled_windows()) {
			VeskMRWindow* incoming = dynamic_cast<VeskMRWindow*>(window);
			if (incoming != nullptr && incoming->CountEvents() == 2)
				return true;
		}
		return false;
	})) <<
		[&] {
			std::string all;
			for (const auto& [window, title] : BPrivate::titled_windows()) {
				VeskMRWindow* incoming = dynamic_cast<VeskMRWindow*>(window);
				all += title + (incoming ? "(" + std::to_string(incoming->CountEvents()) + ")" : "")
					+ "; ";
			}
			return all;
		}();

	// The sent event kept Ann's name, which only the old list knew.
	std::string sent = fRoot.Settings() + "/Vesk-5555/" + std::to_string(kAnn);
	bool found = false;
	std::error_code error;
	for (auto& entry : std::filesystem::directory_iterator(sent, error)) {
		if (entry.path().filename().string().rfind("Vesk-", 0) != 0)
			continue;
		BNode node(entry.path().c_str());
		char to[64] = "";
		node.ReadAttr("MAIL:to", B_STRING_TYPE, 0, to, sizeof(to) - 1);
		found = found || strcmp(to, "Ann Example") == 0;
	}
	EXPECT_TRUE(found);
}
