// The contact list in a real window: groups, order, folding by click, the menu by group, the
// choices it posts and the online alert, on contact files of a temporary settings root.

#include "VeskList.h"

#include "Messages.h"
#include "StatusTable.h"
#include "VeskIcons.h"
#include "VeskListItem.h"

#include <Alert.h>
#include <LockedLooper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <MenuWindow.h>
#include <MessageRecorder.h>
#include <Messenger.h>
#include <OS.h>
#include <RawAttributes.h>
#include <StringItem.h>
#include <TempSettingsRoot.h>
#include <TextControl.h>
#include <TextView.h>
#include <VeskPreferences.h>
#include <Window.h>
#include <WindowDriver.h>
#include <WindowList.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Drives a VeskList in a shown BWindow and checks rows, groups, menus, posted choices and drawn
// pixels. Tests write contact files with Put before Open builds the list, or add contacts to the
// open list with AddContact. From Open on, the window has its own thread, so the tests lock it
// around list calls. Menus and alerts hold up the call or click that opens them, so a PopUpWatcher
// must already be running to answer them from its own thread.
const uint32 kAnn = 101, kBob = 102, kCid = 103, kDee = 104;

// Copies the four bytes of the UIN in the machine's own byte order, the form Put stores as a
// "ULNG" attribute. On a little-endian machine 101 gives 65 00 00 00 in hex.
std::string
uin_bytes(uint32 uin)
{
	return std::string(reinterpret_cast<const char*>(&uin), sizeof(uin));
}

class VeskListTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fRoot.Base().empty());
		// Skipping here leaves the test body out, but TearDown still runs, so it has to cope with
		// a window that was not opened.
		if (!fRoot.HasAttributes())
			GTEST_SKIP() << fRoot.Base() << " keeps no user extended attributes";
		snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-4242", kVeskSettingsRoot);
		fContacts = fRoot.Settings() + "/Vesk-4242/contacts";
		std::filesystem::create_directories(fContacts);
	}

	void
	TearDown() override
	{
		// Quit needs the window locked and deletes it together with its child, the list. That is
		// why no Unlock follows and fList is not deleted separately.
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		// The directory is a global that outlives the fixture, so it is put back before the next
		// test in the same process.
		strcpy(Vesk_uin_dir, kVeskSettingsRoot);
	}

	void
	Put(const char* name, uint32 uin, const char* nick, bool authorised, bool onlineAlert = false,
		const char* shownick = nullptr)
	{
		std::string path = fContacts + "/" + name;
		// The chain stops at the first write that fails. The alert flag is written as one byte, 0
		// or 1, while a false authorised or a null shownick leaves its attribute out altogether,
		// which is the case the waiting group and the full-name rows depend on.
		bool written = make_file(path)
			&& write_raw_string(path, "BEOS:TYPE", "application/x-person")
			&& write_raw_attribute(path, "VESK:uin", "ULNG", uin_bytes(uin))
			&& write_raw_string(path, "META:name", name)
			&& write_raw_string(path, "META:nickname", nick)
			&& write_raw_attribute(path, "VESK:onlinealert", "BOOL", std::string(1, onlineAlert))
			&& (!authorised || write_raw_attribute(path, "VESK:authorised", "BOOL", "\x01"))
			&& (shownick == nullptr
				|| write_raw_attribute(path, "META:shownick", "BOOL", shownick));
		// A failed ASSERT leaves only Put; the calling test carries on.
		ASSERT_TRUE(written) << path;
	}

	// The list in a shown window, 200 x 300, with the default font.
	void
	Open()
	{
		// BRect edges are inclusive, so 50 to 249 is 200 pixels wide and 50 to 349 is 300 high.
		fWindow = new BWindow(BRect(50, 50, 249, 349), "contacts", B_TITLED_WINDOW, 0);
		fList = new VeskList(BRect(0, 0, 199, 299), "Contacts");
		fWindow->AddChild(fList);
		fWindow->Show();
		fWindow->Lock();
		fWindow->UpdateIfNeeded();
		fWindow->Unlock();
	}

	VeskListItem*
	Row(uint32 uin)
	{
		// The index is looked up on each call because a change of status can move the row to
		// another group, and a change of name can move it within one.
		return fList->RowAt(fList->IndexOfContact(uin));
	}

	BListItem*
	GroupOf(uint32 uin)
	{
		return fList->Superitem(Row(uin));
	}

	std::vector<std::string>
	Texts(BStringItem* group)
	{
		// The argument true keeps to the rows directly under the group, in list order. The cast
		// relies on those rows being contacts.
		std::vector<std::string> texts;
		for (int32 i = 0; i < fList->CountItemsUnder(group, true); i++)
			texts.push_back(static_cast<VeskListItem*>(fList->ItemUnderAt(group, true, i))->Text());
		return texts;
	}

	// A click as the display delivers it, at a point of the list (window coordinates equal
	// list coordinates here, the list filling the window).
	void
	Click(BPoint where)
	{
		// The caller must not hold the window's lock, or the window thread could not handle the
		// click while this waits for it. If the click opens a menu, a PopUpWatcher must be
		// running, since the sync message is answered only after the menu has closed.
		for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
			BMessage message(what);
			message.AddPoint("where", where);
			message.AddInt32("buttons", what == B_MOUSE_UP ? 0 : B_PRIMARY_MOUSE_BUTTON);
			message.AddInt32("modifiers", 0);
			message.AddInt32("clicks", 1);
			fWindow->PostMessage(&message);
		}
		// Everything posted before is handled once a synchronous message is answered.
		BMessage sync('sync');
		BMessage reply;
		BMessenger(fWindow).SendMessage(&sync, &reply);
	}

	BPoint
	CentreOf(BListItem* item)
	{
		fWindow->Lock();
		// IndexOf counts only the rows now visible, so the item must not be inside a folded group.
		// The point is half way down the row but a fixed 40 from its left edge.
		BRect frame = fList->ItemFrame(fList->IndexOf(item));
		fWindow->Unlock();
		return BPoint(frame.left + 40, (frame.top + frame.bottom) / 2);
	}

	TempSettingsRoot fRoot;
	std::string fContacts;
	BWindow* fWindow = nullptr;
	VeskList* fList = nullptr;
};

// Answers every alert and pop-up menu that opens while it runs, as a person would from the
// keyboard, and keeps what each showed: an alert's title and text, a menu's items (a disabled
// one, and a separator, in brackets). Alerts get Enter (their last button); menus get the keys
// given.
class PopUpWatcher {
public:
	explicit PopUpWatcher(std::vector<std::string> menuKeys = { "\x1b" }) :
		fMenuKeys(std::move(menuKeys)),
		fThread([this] { _Watch(); })
	{
	}

	~PopUpWatcher()
	{
		// The thread tests the flag once per round, so join waits for the round in progress to
		// end, including its short sleep.
		fStop = true;
		fThread.join();
	}

	std::vector<std::string>
	Seen()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fSeen;
	}

private:
	static void
	_Key(const BMessenger& window, const std::string& bytes)
	{
		// Sent without asking for a reply, so the watcher does not wait for the key to be handled.
		// The uint8 cast keeps a byte above 127 from turning negative in "raw_char".
		BMessage key(B_KEY_DOWN);
		key.AddString("bytes", bytes.c_str());
		key.AddInt8("byte", int8(bytes[0]));
		key.AddInt32("key", 0);
		key.AddInt32("raw_char", uint8(bytes[0]));
		key.AddInt32("modifiers", 0);
		window.SendMessage(&key);
	}

	// Through messengers, and only a window whose lock is free at once: a window may be
	// deleted at any moment, and the list's own window holds its lock while its menu is open.
	void
	_Watch()
	{
		// Windows already dealt with, kept as messengers so that no pointer to a deleted window is
		// held. Without it, a menu still open on the next round would be recorded twice and get
		// its keys twice.
		std::vector<BMessenger> answered;
		while (!fStop) {
			for (int32 i = 0; i < BPrivate::count_windows(); i++) {
				BMessenger messenger = BPrivate::window_messenger_at(i);
				if (std::find(answered.begin(), answered.end(), messenger) != answered.end())
					continue;
				// With a time-out of 0 a busy window is passed over. It is not marked as answered,
				// so the next round tries it again.
				BLooper* looper = lock_looper_of(messenger, 0);
				if (looper == nullptr)
					continue;
				BAlert* alert = dynamic_cast<BAlert*>(looper);
				BPrivate::MenuWindow* menuWindow = dynamic_cast<BPrivate::MenuWindow*>(looper);
				std::string seen;
				if (alert != nullptr) {
					seen = std::string(alert->Title()) + ": " + alert->TextView()->Text();
				} else if (menuWindow != nullptr) {
					if (BMenu* menu = dynamic_cast<BMenu*>(menuWindow->ChildAt(0))) {
						seen = "menu:";
						// ItemAt gives nullptr past the last item, which ends the loop. A
						// separator has an empty label and is disabled, so it reads as "[]".
						for (int32 j = 0; BMenuItem* item = menu->ItemAt(j); j++) {
							std::string label = item->Label();
							seen += " " + (item->IsEnabled() ? label : "[" + label + "]");
						}
					}
				}
				looper->Unlock();
				if (alert == nullptr && menuWindow == nullptr)
					continue;
				answered.push_back(messenger);
				{
					// Recorded before any key is sent. Once the alert or menu has closed and let
					// its caller go on, Seen therefore already holds the entry, and tests can read
					// it without waiting.
					std::lock_guard<std::mutex> guard(fLock);
					fSeen.push_back(seen);
				}
				if (alert != nullptr) {
					_Key(messenger, "\n");
				} else {
					for (const std::string& key : fMenuKeys)
						_Key(messenger, key);
				}
			}
			snooze(2000);
		}
	}

	std::vector<std::string> fMenuKeys;
	std::atomic<bool> fStop { false };
	std::mutex fLock;
	std::vector<std::string> fSeen;
	// Declared last so that the keys, the flag, the lock and the vector exist before the thread
	// starts using them.
	std::thread fThread;
};

// The entries of the desktop's trash whose files came from one folder; taken out of the trash
// when it goes.
class DesktopTrashEntries {
public:
	explicit DesktopTrashEntries(std::string folder) :
		fFolder(std::move(folder)),
		fTrash(std::string(g_get_user_data_dir()) + "/Trash")
	{
	}

	~DesktopTrashEntries()
	{
		std::error_code error;
		for (const auto& [info, name] : _Entries()) {
			std::filesystem::remove(fTrash + "/files/" + info.stem().string(), error);
			std::filesystem::remove(info, error);
		}
	}

	// The names the files had, sorted.
	std::vector<std::string>
	OriginalNames() const
	{
		std::vector<std::string> names;
		for (const auto& entry : _Entries())
			names.push_back(entry.second);
		std::sort(names.begin(), names.end());
		return names;
	}

private:
	std::vector<std::pair<std::filesystem::path, std::string>>
	_Entries() const
	{
		std::vector<std::pair<std::filesystem::path, std::string>> entries;
		std::error_code error;
		for (const auto& info : std::filesystem::directory_iterator(fTrash + "/info", error)) {
			std::ifstream in(info.path());
			for (std::string line; std::getline(in, line);) {
				if (line.rfind("Path=", 0) != 0)
					continue;
				char* path = g_uri_unescape_string(line.c_str() + 5, nullptr);
				std::string original = path != nullptr ? path : "";
				g_free(path);
				if (original.rfind(fFolder + "/", 0) == 0)
					entries.emplace_back(info.path(), original.substr(fFolder.size() + 1));
			}
		}
		return entries;
	}

	std::string fFolder;
	std::string fTrash;
};

} // namespace

TEST_F(VeskListTest, StatusesPutContactsInTheirGroups)
{
	Put("Ann", kAnn, "annie", true);
	Put("Bob", kBob, "bobby", true);
	Put("Cid", kCid, "cid", false);
	Open();
	fWindow->Lock();
	EXPECT_EQ(GroupOf(kAnn), fList->OfflineGroup());
	EXPECT_EQ(Row(kAnn)->Status(), STATUS_OFFLINE);
	// No "VESK:authorised": waiting, with the status of its own.
	EXPECT_EQ(GroupOf(kCid), fList->WaitingGroup());
	EXPECT_EQ(Row(kCid)->Status(), STATUS_UNAUTHORISED);

	// The cases run in order on one list, so each starts from the state left by the one before.
	// Bob goes to STATUS_ONLINE without a watcher because his alert is off; an alert would hold up
	// SetStatus.
	const struct {
		uint32 uin;
		int32 status;
		BStringItem* group;
		const char* why;
	} kCases[] = {
		{ kAnn, STATUS_AVAILABLE, fList->OnlineGroup(), "113 is online" },
		{ kAnn, STATUS_DND, fList->OnlineGroup(), "do not disturb is on line" },
		{ kAnn, 2, fList->WaitingGroup(), "a code outside the table waits" },
		{ kAnn, STATUS_INVISIBLE, fList->OfflineGroup(), "invisible shows as offline" },
		{ kBob, STATUS_ONLINE, fList->OnlineGroup(), "online" },
		{ kCid, STATUS_ONLINE, fList->WaitingGroup(), "not authorised: waits even when on line" },
	};

	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.why);
		fList->SetStatus(entry.uin, entry.status);
		EXPECT_EQ(GroupOf(entry.uin), entry.group);
		// The row keeps the status it was given even where the group suggests another: Ann sits
		// under Offline while still holding STATUS_INVISIBLE.
		EXPECT_EQ(Row(entry.uin)->Status(), entry.status);
	}
	// Drawn with the online icon, and in its status colour.
	EXPECT_EQ(VeskIcons::IconFor(Row(kCid)->Status()), STATUS_ICON_ONLINE);

	// A UIN not in the list changes nothing.
	fList->SetStatus(999, STATUS_ONLINE);
	// Three groups and three contacts.
	EXPECT_EQ(fList->FullListCountItems(), 6);

	// Ann's invisible status becomes a real offline one and Bob leaves the online group, but Cid,
	// who is waiting, keeps both group and status.
	fList->SetAllOffline();
	EXPECT_EQ(GroupOf(kAnn), fList->OfflineGroup());
	EXPECT_EQ(Row(kAnn)->Status(), STATUS_OFFLINE);
	EXPECT_EQ(GroupOf(kBob), fList->OfflineGroup());
	EXPECT_EQ(GroupOf(kCid), fList->WaitingGroup());
	EXPECT_EQ(Row(kCid)->Status(), STATUS_ONLINE);
	fWindow->Unlock();
}

// The shownick byte "\x01" chooses the nickname, so Zoe shows as "Able". Bart has the nickname "x"
// but no such attribute, and shows the full name.
TEST_F(VeskListTest, RowsSortInByteOrderOfWhatTheyShow)
{
	Put("zed", kAnn, "", true);
	Put("Zoe", kBob, "Able", true, false, "\x01");
	Put("Bea", kCid, "", true, false, "\x01");
	Put("bart", kDee, "x", true);
	Open();
	fWindow->Lock();
	// Upper case before lower case; an empty nickname shows the full name even when chosen.
	EXPECT_EQ(
		Texts(fList->OfflineGroup()), (std::vector<std::string> { "Able", "Bea", "bart", "zed" }));

	// False switches Bob back to the full name, and the row moves at once: "Zoe" lands between
	// "Bea" and "bart" because Z is 0x5a and b is 0x62.
	fList->SaveNick(fList->IndexOfContact(kBob), false);
	EXPECT_EQ(
		Texts(fList->OfflineGroup()), (std::vector<std::string> { "Bea", "Zoe", "bart", "zed" }));
	fWindow->Unlock();
}

TEST_F(VeskListTest, ClicksSelectContactsAndFoldGroups)
{
	Put("Ann", kAnn, "annie", true);
	Put("Cid", kCid, "cid", false);
	Open();
	fWindow->Lock();
	fList->SetStatus(kAnn, STATUS_ONLINE);
	fWindow->Unlock();

	{
		// A click on a contact selects it and opens its menu, which Escape closes.
		PopUpWatcher watcher;
		Click(CentreOf(Row(kAnn)));
		fWindow->Lock();
		EXPECT_TRUE(Row(kAnn)->IsSelected());
		EXPECT_EQ(fList->Current(), kAnn);
		fWindow->Unlock();
		ASSERT_EQ(watcher.Seen().size(), 1u);
		// rfind with position 0 can match only at the start, so this tests a prefix.
		EXPECT_EQ(watcher.Seen()[0].rfind("menu: Send Message", 0), 0u) << watcher.Seen()[0];
	}

	// No watcher runs here: a click on a group must fold it without opening a menu. Folding also
	// drops the selection, since the selected contact is now hidden.
	Click(CentreOf(fList->OnlineGroup()));
	fWindow->Lock();
	EXPECT_FALSE(fList->OnlineGroup()->IsExpanded());
	EXPECT_LT(fList->CurrentSelection(), 0);
	EXPECT_FALSE(Row(kAnn)->IsItemVisible());
	fWindow->Unlock();

	Click(CentreOf(fList->OnlineGroup()));
	fWindow->Lock();
	EXPECT_TRUE(fList->OnlineGroup()->IsExpanded());
	EXPECT_TRUE(Row(kAnn)->IsItemVisible());
	fWindow->Unlock();

	// Below the last row: nothing selected, no menu.
	PopUpWatcher watcher;
	// The point lies inside the list, which is 300 high, but has to be below its five rows: three
	// groups and two contacts.
	Click(BPoint(40, 290));
	fWindow->Lock();
	EXPECT_LT(fList->CurrentSelection(), 0);
	// With nothing selected, the first contact.
	EXPECT_EQ(fList->Current(), fList->Store().ContactAt(0)->uin);
	fWindow->Unlock();
	EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(VeskListTest, TheMenuFollowsTheGroupAndItsChoicesReachTheApplication)
{
	Put("Ann", kAnn, "annie", true, true);
	Put("Cid", kCid, "cid", false);
	Open();
	MessageRecorder* application = new MessageRecorder("application");
	application->Run();
	fWindow->Lock();
	fList->SetCommandTarget(BMessenger(application));
	fList->SetStatus(kAnn, STATUS_AWAY);

	VeskContactMenu online = fList->MenuFor(fList->FullListIndexOf(Row(kAnn)));
	VeskContactMenu waiting = fList->MenuFor(fList->FullListIndexOf(Row(kCid)));
	EXPECT_TRUE(online.Find("Send URL")->enabled);
	EXPECT_FALSE(online.Find("Request Chat")->enabled);
	EXPECT_TRUE(online.Find("Contact Info")->enabled);
	EXPECT_TRUE(online.Find("Online Alert")->marked);
	EXPECT_TRUE(online.Find("Full Name")->marked);
	EXPECT_FALSE(online.Find("Nickname")->marked);
	EXPECT_EQ(online.Find("Re-request Authorisation"), nullptr);
	EXPECT_STREQ(waiting.Items().back().label, "Re-request Authorisation");
	EXPECT_FALSE(waiting.Find("Send URL")->enabled);
	EXPECT_FALSE(waiting.Find("Online Alert")->enabled);
	EXPECT_FALSE(waiting.Find("Display")->enabled);
	EXPECT_TRUE(waiting.Find("Send Message")->enabled);
	// Every item but a separator or a submenu is told apart by a command of its own.
	std::set<uint32> commands;
	for (const ContactMenuItem& item : waiting.Items()) {
		if (item.label != nullptr && !item.submenu)
			EXPECT_TRUE(item.command != 0 && commands.insert(item.command).second) << item.label;
	}

	fList->Select(fList->IndexOf(Row(kAnn)));
	for (const char* label : { "Send Message", "Contact History", "Contact Info", "Online Alert" })
		fList->ChooseCommand(online.Find(label)->command);
	fList->Select(fList->IndexOf(Row(kCid)));
	fList->ChooseCommand(waiting.Find("Re-request Authorisation")->command);
	fWindow->Unlock();

	BMessage message;
	ASSERT_TRUE(application->WaitFor(MSG_SEND_MESSAGE, &message));
	EXPECT_EQ(message.FindInt32("uinto"), int32(kAnn));
	EXPECT_EQ(message.FindInt32("type"), 1);
	ASSERT_TRUE(application->WaitFor(MSG_CONTACT_HISTORY, &message));
	EXPECT_EQ(message.FindInt32("uin"), int32(kAnn));
	EXPECT_TRUE(message.FindBool("open"));
	ASSERT_TRUE(application->WaitFor(MSG_CONTACT_INFO, &message));
	EXPECT_EQ(message.FindInt32("uin"), int32(kAnn));
	ASSERT_TRUE(application->WaitFor(MSG_REREQUEST_AUTH, &message));
	EXPECT_EQ(message.FindInt32("uin"), int32(kCid));
	// The online alert was on and is now off, in the file too.
	EXPECT_EQ(read_raw_attribute(fContacts + "/Ann", "VESK:onlinealert")->data, std::string(1, 0));
	application->Stop();
}

TEST_F(VeskListTest, TheOnlineAlertIsShownOnlyForStatusZero)
{
	Put("Ann", kAnn, "annie", true, true);
	Put("Cid", kCid, "cid", false, true);
	Open();
	PopUpWatcher watcher;
	fWindow->Lock();
	for (int32 status : { STATUS_FREE_FOR_CHAT, STATUS_AVAILABLE, STATUS_AWAY })
		fList->SetStatus(kAnn, status);
	// Not authorised: no alert either.
	fList->SetStatus(kCid, STATUS_ONLINE);
	// No wait is needed before this check: an alert would have held up SetStatus until the watcher
	// had recorded and answered it.
	EXPECT_TRUE(watcher.Seen().empty());
	// Waits for the alert's button, which the watcher presses.
	fList->SetStatus(kAnn, STATUS_ONLINE);
	EXPECT_EQ(GroupOf(kAnn), fList->OnlineGroup());
	fWindow->Unlock();
	// The alert uses the nickname, although Ann has no shownick attribute and her row shows the
	// full name.
	EXPECT_EQ(watcher.Seen(), (std::vector<std::string> { "Online Alert: annie is Online" }));
}

TEST_F(VeskListTest, TheHundredAndFirstContactIsRefusedWithAnAlert)
{
	Open();
	fWindow->Lock();
	// Even numbers are authorised and go to Offline, odd ones to Waiting, which gives the 50 and
	// 50 checked below. The UINs from 1000 up are all different.
	for (int i = 0; i < kMaxContacts; i++) {
		char name[32];
		snprintf(name, sizeof(name), "Contact %03d", i);
		fList->AddContact(name, 1000 + i, "", "n", i % 2 == 0);
	}
	EXPECT_EQ(fList->Store().CountContacts(), kMaxContacts);
	EXPECT_EQ(fList->CountItemsUnder(fList->OfflineGroup(), true), 50);
	EXPECT_EQ(fList->CountItemsUnder(fList->WaitingGroup(), true), 50);
	// Started while the window is still locked. The watcher passes that window over but can lock
	// the alert, which has a window of its own.
	PopUpWatcher watcher;
	char extra[] = "Extra";
	fList->AddContact(extra, 5000, "", "x", true);
	fWindow->Unlock();
	ASSERT_EQ(watcher.Seen().size(), 1u);
	EXPECT_EQ(watcher.Seen()[0].rfind("Contact list full: ", 0), 0u) << watcher.Seen()[0];
	EXPECT_FALSE(std::filesystem::exists(fContacts + "/Extra"));
}

TEST_F(VeskListTest, RowsDrawTheirIconAtTheLeftAndTheirTextInTheStatusColour)
{
	Put("Ann", kAnn, "annie", true, false, "\x01");
	Put("Bob", kBob, "bobby", true);
	Put("Cid", kCid, "cid", false);
	Open();
	fWindow->Lock();
	fList->SetStatus(kAnn, STATUS_AVAILABLE);
	fList->SetStatus(kCid, STATUS_AWAY);
	fList->Select(fList->IndexOf(Row(kBob)));
	// Draws the new statuses and the selection before any pixel is read.
	fWindow->UpdateIfNeeded();
	font_height metrics;
	fList->GetFontHeight(&metrics);
	// The side of the icon square, and the base for the sample points. With ascent 10, descent 3
	// and leading 0 it is 14, so the icon's centre is at x = 9 and the text is scanned from x = 20
	// up to 73.
	float height = metrics.ascent + metrics.descent + metrics.leading + 1;
	BRect annFrame = fList->ItemFrame(fList->IndexOf(Row(kAnn)));
	BRect bobFrame = fList->ItemFrame(fList->IndexOf(Row(kBob)));
	fWindow->Unlock();

	// The online icon's green in the middle of its square at x = 2, not indented.
	rgb_color icon = fWindow->PixelAt(BPoint(2 + height / 2, annFrame.top + height / 2));
	EXPECT_GT(icon.green, 200);
	EXPECT_LT(icon.red, 100);
	// Some of the text is drawn in the "Available" colour.
	rgb_color available = VeskList::GetColour(STATUS_AVAILABLE);
	int coloured = 0;
	for (float y = annFrame.top; y <= annFrame.bottom; y++) {
		for (float x = height + 6; x < height + 60; x++) {
			rgb_color pixel = fWindow->PixelAt(BPoint(x, y));
			// Counts a pixel when its three channel differences add up to less than 30. Blended
			// pixels at the edges of letters may miss that, so only a handful of matches is asked
			// for.
			coloured += std::abs(pixel.red - available.red)
					+ std::abs(pixel.green - available.green)
					+ std::abs(pixel.blue - available.blue)
				< 30;
		}
	}
	EXPECT_GT(coloured, 5);
	// The selected row's background right of the icon.
	rgb_color selected = fWindow->PixelAt(BPoint(190, bobFrame.top + 1));
	EXPECT_EQ(selected.red, 219);
	EXPECT_EQ(selected.green, 219);
	EXPECT_EQ(selected.blue, 219);
	// Set VESK_LIST_SHOT to a file path to keep a picture of the window.
	if (const char* path = getenv("VESK_LIST_SHOT")) {
		EXPECT_EQ(fWindow->WriteImage(path), B_OK);
	}
}

TEST_F(VeskListTest, AddedContactsShowTheChangedNameOrWho)
{
	Open();
	fWindow->Lock();
	char band[] = "AC/DC";
	fList->AddContact(band, kAnn, "", "", true);
	char shy[] = "Shy Person";
	fList->AddContact(shy, kBob, "", nullptr, false);
	// The same UIN again: said so, and nothing written.
	char again[] = "Ann Again";
	{
		PopUpWatcher watcher;
		fList->AddContact(again, kAnn, "", "", true);
		EXPECT_EQ(watcher.Seen(),
			(std::vector<std::string> {
				"Already listed: AC\\DC (101) is already in your contact list." }));
	}
	EXPECT_EQ(Texts(fList->OfflineGroup()), (std::vector<std::string> { "AC\\DC" }));
	EXPECT_EQ(Texts(fList->WaitingGroup()), (std::vector<std::string> { "who?" }));
	EXPECT_EQ(fList->RowAt(fList->IndexOfContact(kBob))->Status(), STATUS_UNAUTHORISED);
	fWindow->Unlock();
	EXPECT_TRUE(std::filesystem::exists(fContacts + "/AC\\DC"));
	EXPECT_FALSE(std::filesystem::exists(fContacts + "/Ann Again"));
}

TEST_F(VeskListTest, TwoFilesOfOneUINShowAsOneRowAndRemoveTrashesBoth)
{
	// GLib's trash is in the home it took when first asked (the program's, not this test's):
	// the files put there are found by their original paths and taken out again.
	struct stat home, root;
	if (stat(g_get_home_dir(), &home) != 0 || stat(fRoot.Base().c_str(), &root) != 0
		|| home.st_dev != root.st_dev)
		GTEST_SKIP() << "the settings root is not on the home's file system";
	DesktopTrashEntries trashed(fContacts);
	Put("Ann", kAnn, "annie", true);
	Put("Ann Copy", kAnn, "copy", true);
	Put("Bob", kBob, "bobby", true);
	std::string history = fRoot.Settings() + "/Vesk-4242/101";
	std::filesystem::create_directories(history);
	ASSERT_TRUE(make_file(history + "/an event"));
	Open();
	fWindow->Lock();
	EXPECT_EQ(fList->CountItemsUnder(fList->OfflineGroup(), true), 2);
	EXPECT_NE(Row(kAnn), nullptr);
	fList->SetStatus(kAnn, STATUS_ONLINE);
	fList->SetStatus(kBob, STATUS_AWAY);
	std::string shown = Row(kAnn)->Text();
	fWindow->Unlock();

	const std::string down = "\x1f";
	{
		// Remove is the sixth item one can choose; the alert's Enter is its "Remove".
		PopUpWatcher watcher({ down, down, down, down, down, down, "\n" });
		Click(CentreOf(Row(kAnn)));
		ASSERT_EQ(watcher.Seen().size(), 2u);
		EXPECT_EQ(watcher.Seen()[1],
			"Remove contact: Remove " + shown
				+ " (101) from the contact list? Its file goes to the trash; its history is kept.");
	}
	for (const char* name : { "Ann", "Ann Copy" })
		EXPECT_FALSE(std::filesystem::exists(fContacts + "/" + name)) << name;
	EXPECT_EQ(trashed.OriginalNames(), (std::vector<std::string> { "Ann", "Ann Copy" }));
	EXPECT_TRUE(std::filesystem::exists(history + "/an event"));
	EXPECT_TRUE(std::filesystem::exists(fContacts + "/Bob"));
	fWindow->Lock();
	EXPECT_EQ(Row(kAnn), nullptr);
	EXPECT_EQ(fList->CountItemsUnder(fList->OnlineGroup(), true), 1);
	EXPECT_EQ(Row(kBob)->Status(), STATUS_AWAY) << "the others keep their status";
	fWindow->Unlock();
}

TEST_F(VeskListTest, RenameEditsTheNicknameTheRowShows)
{
	Put("Ann", kAnn, "annie", true);
	Open();
	fWindow->Lock();
	EXPECT_STREQ(Row(kAnn)->Text(), "Ann");
	fWindow->Unlock();

	const std::string down = "\x1f";
	{
		PopUpWatcher watcher({ down, down, down, down, down, "\n" });
		Click(CentreOf(Row(kAnn)));
	}
	BWindow* rename = wait_for_window("Rename Contact");
	ASSERT_NE(rename, nullptr);
	ASSERT_TRUE(wait_until([&] { return is_shown(rename); }));
	ASSERT_TRUE(rename->Lock());
	BTextControl* field = dynamic_cast<BTextControl*>(rename->FindView("nickname"));
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->Text(), "annie");
	rename->Unlock();
	// The old nickname is selected: what is typed replaces it; Enter renames.
	ASSERT_TRUE(BPrivate::DesktopInput(rename).InputMethod("Ани \xF0\x9F\x8C\xB8"));
	ASSERT_TRUE(press_key(rename, "\n", 0, false));
	EXPECT_TRUE(wait_until([&] {
		fWindow->Lock();
		bool renamed = std::string(Row(kAnn)->Text()) == "Ани \xF0\x9F\x8C\xB8";
		fWindow->Unlock();
		return renamed;
	}));
	EXPECT_EQ(read_raw_attribute(fContacts + "/Ann", "META:nickname")->data,
		std::string("Ани \xF0\x9F\x8C\xB8") + '\0');
	EXPECT_EQ(read_raw_attribute(fContacts + "/Ann", "META:shownick")->data, std::string(1, 1));
}

TEST_F(VeskListTest, ChoicesFromTheShownMenuReachTheApplication)
{
	Put("Ann", kAnn, "annie", true);
	Put("Cid", kCid, "cid", false);
	Open();
	MessageRecorder* application = new MessageRecorder("application");
	application->Run();
	fWindow->Lock();
	fList->SetCommandTarget(BMessenger(application));
	fList->SetStatus(kAnn, STATUS_ONLINE);
	fWindow->Unlock();

	const std::string down = "\x1f";
	{
		// The first item.
		PopUpWatcher watcher({ down, "\n" });
		Click(CentreOf(Row(kAnn)));
		ASSERT_EQ(watcher.Seen().size(), 1u);
		EXPECT_EQ(watcher.Seen()[0],
			"menu: Send Message Send URL [] [Request Chat] [Send File] [] Contact History "
			"Contact Info Rename\xE2\x80\xA6 Remove\xE2\x80\xA6 [] Options");
	}
	BMessage message;
	ASSERT_TRUE(application->WaitFor(MSG_SEND_MESSAGE, &message));
	EXPECT_EQ(message.FindInt32("uinto"), int32(kAnn));
	{
		// Past the disabled items to the last: Send Message, Contact History, Contact Info,
		// Rename, Remove, Options, then it.
		PopUpWatcher watcher({ down, down, down, down, down, down, down, "\n" });
		Click(CentreOf(Row(kCid)));
		ASSERT_EQ(watcher.Seen().size(), 1u);
		EXPECT_EQ(watcher.Seen()[0],
			"menu: Send Message [Send URL] [] [Request Chat] [Send File] [] Contact History "
			"Contact Info Rename\xE2\x80\xA6 Remove\xE2\x80\xA6 [] Options Re-request "
			"Authorisation");
	}
	ASSERT_TRUE(application->WaitFor(MSG_REREQUEST_AUTH, &message));
	EXPECT_EQ(message.FindInt32("uin"), int32(kCid));
	EXPECT_EQ(application->Count(MSG_SEND_URL), 0u);
	application->Stop();
}

TEST_F(VeskListTest, AMessageToTheListItselfIsAnnouncedButThePlatformsOwnAreNot)
{
	Open();
	PopUpWatcher watcher;
	// Aimed at the list itself as handler, not at the window. Asking for a reply makes each send
	// wait until the message has been handled, alert included, so Seen can be checked straight
	// afterwards.
	BMessenger list(fList, fWindow);
	BMessage reply;
	BMessage wheel(B_MOUSE_WHEEL_CHANGED);
	wheel.AddFloat("be:wheel_delta_y", 1);
	list.SendMessage(&wheel, &reply);
	EXPECT_TRUE(watcher.Seen().empty());
	BMessage other('abcd');
	list.SendMessage(&other, &reply);
	EXPECT_EQ(watcher.Seen(), (std::vector<std::string> { "hello: VeskList Message Handler" }));
}

// What a screen reader says for a contact's row: the name shown, then the status in words, since
// the colour and the icon say nothing aloud.
TEST(VeskListItem, AScreenReaderHearsTheNameAndTheStatusInWords)
{
	struct Case {
		int32 status;
		bool shownick;
		const char* heard;
	} cases[] = {
		{ STATUS_ONLINE, true, "Bert, on line" },
		{ STATUS_AWAY, true, "Bert, away" },
		{ STATUS_DND, true, "Bert, do not disturb" },
		{ STATUS_OFFLINE, true, "Bert, off line" },
		{ STATUS_UNAUTHORISED, true, "Bert, not authorised yet" },
		{ STATUS_FREE_FOR_CHAT, false, "Bert Berg, free for chat" },
		{ 12345, true, "Bert, off line" },
	};

	for (const Case& each : cases) {
		VeskListItem row(each.status, "Bert Berg", "Bert", each.shownick);
		EXPECT_EQ(row.AccessibleName(), each.heard) << each.status;
	}
}
