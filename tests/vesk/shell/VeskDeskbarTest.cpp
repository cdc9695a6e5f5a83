// The Deskbar status icon as a person meets it: installed by the application, drawn in the
// desktop's tray and clicked there (through the tray seam), its status set by the application's
// messages, its Status menu chosen from, and quitting from it.

#include "VeskDeskbar.h"

#include "AppTestHost.h"
#include "MessageTypes.h"
#include "Messages.h"
#include "StatusTable.h"
#include "VeskApp.h"
#include "VeskIcons.h"
#include "VeskPacket.h"
#include "VeskPreferences.h"
#include "VeskWindow.h"

#include <AppDefs.h>
#include <Deskbar.h>
#include <DeskbarHost.h>
#include <DeskbarWindow.h>
#include <DesktopInput.h>
#include <DesktopTray.h>
#include <FakeLoginServer.h>
#include <MainThreadHost.h>
#include <Menu.h>
#include <MenuItem.h>
#include <MenuWindow.h>
#include <MessageRecorder.h>
#include <ReplicantShelf.h>
#include <RosterPrivate.h>
#include <Screen.h>
#include <SeparatorItem.h>
#include <StoredUser.h>
#include <TempSettingsRoot.h>
#include <TrayView.h>
#include <Window.h>
#include <WindowDriver.h>
#include <WindowList.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using BPrivate::DesktopTray;
using vesk_test::message_body;
using vesk_test::wait_until;

namespace {

const uint32 kUser = 4242;
const char* kVeskSignature = "application/x-vnd.Vesk";

vesk_test::AppHost sHost;

bool
minimized(BWindow* window)
{
	if (!window->Lock())
		return false;
	bool minimized = window->IsMinimized();
	window->Unlock();
	return minimized;
}

class VeskDeskbarTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
		BPrivate::set_main_thread_host(&sHost);
	}

	void
	TearDown() override
	{
		if (fApp != nullptr)
			Quit();
		BDeskbar deskbar;
		while (deskbar.HasItem("VeskDeskbar"))
			deskbar.RemoveItem("VeskDeskbar");
		BPrivate::set_main_thread_host(nullptr);
	}

	// A user whose settings name the fake server and who logs in only when asked.
	void
	StoreUser()
	{
		ASSERT_EQ(store_user(kUser, "secret", "127.0.0.1:" + std::to_string(fServer.Port())), B_OK);
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.SaveBool("autologin", false), B_OK);
	}

	void
	Start()
	{
		VeskAppOptions options;
		options.timings.ackWait = 100000;
		options.timings.keepAliveInterval = 300000;
		options.timings.receivePass = 50000;
		fApp = vesk_test::start_app(options, fRunner, &fEnded);
		ASSERT_TRUE(wait_until([] { return DesktopTray::CountIcons() == 1; }));
		// Done with start-up, which talks to the Deskbar: a click the Deskbar takes meanwhile
		// would wait for an application that is waiting for the Deskbar.
		Sync(BMessenger(fApp));
	}

	// Returns once the loop has handled everything sent to it before.
	static void
	Sync(const BMessenger& looper)
	{
		BMessage ping('sync');
		BMessage reply;
		EXPECT_EQ(looper.SendMessage(&ping, &reply, 5000000, 5000000), B_OK);
	}

	// A click on the icon, handled: the tray's report, the press it becomes and its release.
	// A person's next click never comes before that.
	void
	Click(uint32 buttons)
	{
		ASSERT_TRUE(DesktopTray::Click(0, buttons));
		for (int i = 0; i < 3; i++)
			Sync(BMessenger(Deskbar()));
	}

	void
	Quit()
	{
		fApp->PostMessage(B_QUIT_REQUESTED);
		fRunner.join();
		fApp = nullptr;
	}

	BPrivate::DeskbarWindow*
	Deskbar()
	{
		BPrivate::DeskbarHost* host = BPrivate::deskbar_host();
		return host != nullptr ? host->Window() : nullptr;
	}

	// The live icon on the Deskbar's shelf, read with the Deskbar's window locked.
	template <typename Reader>
	bool
	ReadIcon(Reader reader)
	{
		BPrivate::DeskbarWindow* window = Deskbar();
		if (window == nullptr || !window->Lock())
			return false;
		BPrivate::ReplicantShelf* shelf = window->Tray()->Shelf();
		VeskDeskbar* icon = nullptr;
		for (int32 i = 0; i < shelf->CountReplicants() && icon == nullptr; i++)
			icon = dynamic_cast<VeskDeskbar*>(shelf->ReplicantViewAt(i));
		if (icon != nullptr)
			reader(icon);
		window->Unlock();
		return icon != nullptr;
	}

	// What the tray shows for a status icon: its pixels over the tray, which shows through.
	std::vector<uint32>
	Expected(status_icon_t which)
	{
		rgb_color tray = { 0, 0, 0, 255 };
		BPrivate::DeskbarWindow* window = Deskbar();
		EXPECT_NE(window, nullptr);
		if (window != nullptr && window->Lock()) {
			tray = window->Tray()->ViewColor();
			window->Unlock();
		}
		BScreen screen;
		const uint8* bits = VeskIcons::Bits(which);
		// The view is 17 x 17; the icon covers its first 16 rows and columns.
		std::vector<uint32> pixels(17 * 17, 0);
		for (int32 y = 0; y < 16; y++) {
			for (int32 x = 0; x < 16; x++) {
				uint8 index = bits[y * 16 + x];
				if (index == 255)
					continue;
				rgb_color color = screen.ColorForIndex(index);
				if (color.red == tray.red && color.green == tray.green && color.blue == tray.blue)
					continue;
				pixels[y * 17 + x] = 0xff000000u | (uint32(color.red) << 16)
					| (uint32(color.green) << 8) | color.blue;
			}
		}
		return pixels;
	}

	bool
	Shows(status_icon_t which)
	{
		std::vector<uint32> expected = Expected(which);
		return wait_until([&] {
			int32 width = 0;
			int32 height = 0;
			std::vector<uint32> pixels;
			return DesktopTray::Image(0, &width, &height, &pixels) && width == 17 && height == 17
				&& pixels == expected;
		});
	}

	bool
	MainWindowMinimized()
	{
		return minimized(fApp->MainWindow());
	}

	bool
	IconKnowsIncomingWindow()
	{
		bool known = false;
		ReadIcon([&](VeskDeskbar* icon) { known = icon->IncomingWindow() != nullptr; });
		return known;
	}

	// The icon's Status menu, once it is shown.
	BWindow*
	ShownStatusMenu()
	{
		BWindow* shown = nullptr;
		wait_until([&] { return (shown = find_window("Status", true)) != nullptr; });
		return shown;
	}

	// Clicks the item with that label in a shown menu window.
	void
	ChooseFrom(BWindow* shown, const char* label)
	{
		ASSERT_TRUE(shown->Lock());
		BMenu* menu = dynamic_cast<BMenu*>(shown->FindView("Status"));
		ASSERT_NE(menu, nullptr);
		BMenuItem* item = menu->FindItem(label);
		ASSERT_NE(item, nullptr);
		BRect frame = item->Frame();
		shown->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(shown).Click(BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2))));
	}

	TempSettingsRoot fRoot;
	FakeLoginServer fServer;
	VeskApp* fApp = nullptr;
	std::thread fRunner;
	std::atomic<bool> fEnded { false };
};

} // namespace

// The application's messages reach the icon through the Deskbar as they are addressed; each
// status shows its own icon, and a message with both fields changes only the status.
TEST_F(VeskDeskbarTest, StatusMessagesRedrawTheIconWithTheirIcons)
{
	VeskDeskbar::addVeskDeskbar();
	ASSERT_TRUE(wait_until([] { return DesktopTray::CountIcons() == 1; }));
	EXPECT_TRUE(Shows(STATUS_ICON_OFFLINE)) << "Offline until told otherwise";

	// The tool tip names the status for a pointer resting on the icon (and a screen reader).
	struct Case {
		int32 status;
		status_icon_t icon;
		const char* toolTip;
	} cases[] = { { STATUS_FREE_FOR_CHAT, STATUS_ICON_FREE_FOR_CHAT, "Vesk: Free For Chat" },
		{ STATUS_INVISIBLE, STATUS_ICON_INVISIBLE, "Vesk: Invisible" },
		{ STATUS_AWAY, STATUS_ICON_AWAY, "Vesk: Away" },
		{ STATUS_OFFLINE, STATUS_ICON_OFFLINE, "Vesk: Offline" } };

	for (const Case& test : cases) {
		VeskDeskbar::SetStatus(test.status);
		EXPECT_TRUE(Shows(test.icon)) << "status " << test.status;
		EXPECT_TRUE(wait_until([&] { return DesktopTray::ToolTip(0) == test.toolTip; }))
			<< DesktopTray::ToolTip(0);
	}

	int32 window;
	BMessage both(B_SET_PROPERTY);
	both.AddInt32("status", STATUS_DND);
	both.AddPointer("mrwindow", &window);
	both.AddSpecifier("View");
	both.AddSpecifier("Replicant", "VeskDeskbar");
	both.AddSpecifier("Shelf");
	both.AddSpecifier("View", static_cast<int32>(0));
	both.AddSpecifier("View", static_cast<int32>(0));
	both.AddSpecifier("Window", "Deskbar");
	BMessage reply;
	ASSERT_EQ(
		BMessenger("application/x-vnd.Be-TSKB").SendMessage(&both, &reply, 1000000, 1000000), B_OK);
	EXPECT_TRUE(Shows(STATUS_ICON_DND));
	EXPECT_TRUE(ReadIcon([](VeskDeskbar* icon) { EXPECT_EQ(icon->IncomingWindow(), nullptr); }));

	VeskDeskbar::SetIncomingWindow(reinterpret_cast<BWindow*>(&window));
	EXPECT_TRUE(wait_until([&] {
		bool set = false;
		ReadIcon([&](VeskDeskbar* icon) { set = icon->IncomingWindow() == &window; });
		return set;
	}));
	EXPECT_TRUE(ReadIcon([](VeskDeskbar* icon) { EXPECT_EQ(icon->Status(), STATUS_DND); }));

	VeskDeskbar::removeVeskDeskbar();
	EXPECT_TRUE(wait_until([] { return DesktopTray::CountIcons() == 0; }));
	EXPECT_FALSE(BDeskbar().HasItem("VeskDeskbar"));
}

// A stand-in answers to the application's signature, so the test sees what the icon sends.
TEST_F(VeskDeskbarTest, ClicksSendToTheApplicationsSignature)
{
	MessageRecorder* application = new MessageRecorder("application");
	application->Run();
	ASSERT_EQ(BPrivate::register_signature(kVeskSignature, application), B_OK);
	VeskDeskbar::addVeskDeskbar();
	ASSERT_TRUE(wait_until([] { return DesktopTray::CountIcons() == 1; }));

	// With an incoming events window open, the application is asked to show it.
	int32 window;
	VeskDeskbar::SetIncomingWindow(reinterpret_cast<BWindow*>(&window));
	Click(B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(application->WaitFor(MSG_SHOW_INCOMING_WINDOW));

	// The Status menu's choices go to the application.
	Click(B_SECONDARY_MOUSE_BUTTON);
	BWindow* shown = ShownStatusMenu();
	ASSERT_NE(shown, nullptr);
	ChooseFrom(shown, "Away");
	EXPECT_TRUE(application->WaitFor(MSG_STATUS_AWAY));

	VeskDeskbar::removeVeskDeskbar();
	BPrivate::unregister_signature(application);
	application->Stop();
}

// With no incoming events window, the primary click asks whether the first window is minimized
// and asks for the opposite; the middle button and two buttons at once do nothing.
TEST_F(VeskDeskbarTest, PrimaryClickTogglesTheMainWindowAndOtherButtonsDoNothing)
{
	StoreUser();
	Start();
	ASSERT_FALSE(MainWindowMinimized());

	Click(B_TERTIARY_MOUSE_BUTTON);
	Click(B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON);
	Sync(BMessenger(nullptr, fApp->MainWindow()));
	EXPECT_FALSE(MainWindowMinimized());
	EXPECT_EQ(find_window("Status", true), nullptr) << "no menu for the other buttons";

	Click(B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(wait_until([&] { return MainWindowMinimized(); }));
	Click(B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(wait_until([&] { return !MainWindowMinimized(); }));
}

// The secondary click's menu: eleven lines, the icon's status marked, each item addressed to
// the application. Choosing a status logs in with it, or changes it, and the icon and the main
// window's Status field show it;
// "Quit" ends the application, which takes the icon away.
TEST_F(VeskDeskbarTest, StatusMenuHasElevenLinesAndQuitEndsTheApplicationAndTheIcon)
{
	StoreUser();
	Start();

	Click(B_SECONDARY_MOUSE_BUTTON);
	BWindow* shown = ShownStatusMenu();
	ASSERT_NE(shown, nullptr);
	ChooseFrom(shown, "Free For Chat");
	EXPECT_TRUE(Shows(STATUS_ICON_FREE_FOR_CHAT)) << "after the login with that status";
	ASSERT_TRUE(wait_until([] { return find_window("Status", true) == nullptr; }));

	// Chosen from the tray while logged in: the main window's Status field follows.
	Click(B_SECONDARY_MOUSE_BUTTON);
	shown = ShownStatusMenu();
	ASSERT_NE(shown, nullptr);
	ChooseFrom(shown, "Away");
	EXPECT_TRUE(Shows(STATUS_ICON_AWAY));
	EXPECT_TRUE(wait_until([&] {
		if (!fApp->MainWindow()->Lock())
			return false;
		uint32 marked = fApp->MainWindow()->MarkedStatusItem();
		fApp->MainWindow()->Unlock();
		return marked == MSG_STATUS_AWAY;
	}));
	ASSERT_TRUE(wait_until([] { return find_window("Status", true) == nullptr; }));
	// The icon's tip names the status and the user.
	EXPECT_TRUE(wait_until([&] { return DesktopTray::ToolTip(0) == "Vesk: Away (UIN 4242)"; }))
		<< DesktopTray::ToolTip(0);

	Click(B_SECONDARY_MOUSE_BUTTON);
	shown = ShownStatusMenu();
	ASSERT_NE(shown, nullptr);
	{
		ASSERT_TRUE(shown->Lock());
		BMenu* menu = dynamic_cast<BMenu*>(shown->FindView("Status"));
		ASSERT_NE(menu, nullptr);

		struct Line {
			const char* label;
			uint32 command;
		} lines[] = { { "Offline", MSG_STATUS_OFFLINE }, { nullptr, 0 },
			{ "Online/Available", MSG_STATUS_ONLINE },
			{ "Free For Chat", MSG_STATUS_FREE_FOR_CHAT }, { "Away", MSG_STATUS_AWAY },
			{ "Extended Away", MSG_STATUS_EXTENDED_AWAY }, { "Occupied", MSG_STATUS_OCCUPIED },
			{ "Do Not Disturb", MSG_STATUS_DND }, { "Invisible", MSG_STATUS_INVISIBLE },
			{ nullptr, 0 }, { "Quit", B_QUIT_REQUESTED } };

		EXPECT_EQ(menu->CountItems(), 11);
		for (int32 i = 0; i < menu->CountItems() && i < 11; i++) {
			BMenuItem* item = menu->ItemAt(i);
			if (lines[i].label == nullptr) {
				EXPECT_NE(dynamic_cast<BSeparatorItem*>(item), nullptr) << "line " << i;
				continue;
			}
			EXPECT_STREQ(item->Label(), lines[i].label);
			EXPECT_EQ(item->Command(), lines[i].command) << lines[i].label;
			// The status the icon shows is marked.
			EXPECT_EQ(item->IsMarked(), lines[i].command == MSG_STATUS_AWAY) << lines[i].label;
			EXPECT_EQ(item->Messenger(), BMessenger(kVeskSignature)) << lines[i].label;
		}
		shown->Unlock();
	}

	ChooseFrom(shown, "Quit");
	ASSERT_TRUE(wait_until([&] { return fEnded.load(); }, 10s)) << "the application quit";
	fRunner.join();
	fApp = nullptr;
	EXPECT_FALSE(BDeskbar().HasItem("VeskDeskbar"));
	EXPECT_TRUE(wait_until([] { return DesktopTray::CountIcons() == 0; }));
}

// A received message opens the incoming events window and the icon hears of it: the primary
// click then brings that window back; once it has closed, the click is the main window's again.
TEST_F(VeskDeskbarTest, PrimaryClickShowsTheIncomingWindowWhileItIsOpen)
{
	StoreUser();
	Start();
	fApp->PostMessage(MSG_STATUS_ONLINE);
	ASSERT_TRUE(Shows(STATUS_ICON_ONLINE)) << "logged in";
	ASSERT_TRUE(fServer.SendReliable(
		SERVER_INSTANT_MESSAGE, message_body(1001, ICQ_MSG_TEXT, "are you there?")));
	BWindow* incoming = nullptr;
	ASSERT_TRUE(wait_until([&] { return (incoming = find_window("Incoming", true)) != nullptr; }));
	ASSERT_TRUE(wait_until([&] { return IconKnowsIncomingWindow(); }));

	ASSERT_TRUE(incoming->Lock());
	incoming->Minimize(true);
	incoming->Unlock();
	ASSERT_TRUE(minimized(incoming));
	Click(B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(wait_until([&] { return !minimized(incoming); }));
	Sync(BMessenger(nullptr, fApp->MainWindow()));
	EXPECT_FALSE(MainWindowMinimized());

	BMessenger(nullptr, incoming).SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(wait_until([&] { return !IconKnowsIncomingWindow(); }));
	Click(B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(wait_until([&] { return MainWindowMinimized(); }));
}
