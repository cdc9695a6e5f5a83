// The identity window through the desktop's input path: the password fields' masking and
// bookkeeping (typing, UTF-8, Backspace over a selection, the dropped keys, Tab, the Command
// key, pastes, copies and cuts through the clipboard), and saving: mismatched or too long passwords
// store nothing, the same UIN asks for no new list, a new one does and becomes the settings
// directory. The server menu: announced servers come and go as the browser's messages, one
// chosen is stored on Save, and a chosen one that goes leaves the setting as it was.

#include "VeskUserInfo.h"

#include "Messages.h"
#include "PassControl.h"
#include "VeskPreferences.h"
#include "VeskServerBrowser.h"

#include <Clipboard.h>
#include <DesktopClipboard.h>
#include <DesktopInput.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MenuWindow.h>
#include <RecordingApplication.h>
#include <TempSettingsRoot.h>
#include <TextControl.h>
#include <TextView.h>
#include <WindowDriver.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const char* const kTitle = "New/Change User Info";

struct Identity {
	uint32 uin = 0;
	std::string password;
};

Identity
stored_identity(const std::string& directory)
{
	char saved[B_PATH_NAME_LENGTH];
	std::memcpy(saved, Vesk_uin_dir, sizeof(saved));
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", directory.c_str());
	Identity identity;
	{
		VeskPreferences prefs(B_READ_ONLY);
		char password[9] = {};
		prefs.uidLoad(&identity.uin, password);
		identity.password = password;
	}
	std::memcpy(Vesk_uin_dir, saved, sizeof(saved));
	return identity;
}

std::string
stored_server(const std::string& directory)
{
	char saved[B_PATH_NAME_LENGTH];
	std::memcpy(saved, Vesk_uin_dir, sizeof(saved));
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", directory.c_str());
	char server[256] = {};
	{
		VeskPreferences prefs(B_READ_ONLY);
		prefs.LoadString("server", server, sizeof(server));
	}
	std::memcpy(Vesk_uin_dir, saved, sizeof(saved));
	return server;
}

class VeskUserInfoTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
		// The window's own browser finds nothing here: the servers are the test's messages.
		setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + fRoot.Base() + "/no-bus").c_str(), 1);
		fApp = new RecordingApplication;
	}

	void
	TearDown() override
	{
		for (const char* title : { kTitle, "nomatch", "toolong" }) {
			if (BWindow* window = find_window(title)) {
				if (window->Lock())
					window->Quit();
			}
		}
		delete fApp;
	}

	void
	StoreIdentity(uint32 uin, const char* password)
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.uidSave(uin, password), B_OK);
	}

	void
	Open()
	{
		fWindow = new VeskUserInfo();
		ASSERT_TRUE(wait_until([&] { return find_window(kTitle) == fWindow; }));
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Activate(true));
		ASSERT_TRUE(wait_until([&] {
			bool active = false;
			if (fWindow->Lock()) {
				active = fWindow->IsActive();
				fWindow->Unlock();
			}
			return active;
		}));
	}

	BTextControl*
	Field(const char* name)
	{
		return dynamic_cast<BTextControl*>(fWindow->FindView(name));
	}

	// A click in the middle of the field's text.
	void
	ClickInto(const char* name)
	{
		ASSERT_TRUE(fWindow->Lock());
		BTextControl* field = Field(name);
		ASSERT_NE(field, nullptr);
		BTextView* text = field->TextView();
		BRect frame = text->ConvertToScreen(text->Bounds());
		BPoint where = fWindow->ConvertFromScreen(
			BPoint(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2));
		fWindow->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Click(where));
		ASSERT_TRUE(wait_until([&] { return FocusName() == name; })) << name;
	}

	void
	Type(const char* keys, uint32 modifiers = 0)
	{
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Key(keys, modifiers));
		Sync();
	}

	void
	Sync()
	{
		sync_window(fWindow);
	}

	// Selects everything in the focused field and deletes it.
	void
	Clear()
	{
		Type("a", B_COMMAND_KEY);
		Type("\b");
	}

	// What the field shows and what it keeps.
	std::pair<std::string, std::string>
	Password(const char* name)
	{
		std::pair<std::string, std::string> result;
		if (!fWindow->Lock())
			return result;
		PassControl* field = dynamic_cast<PassControl*>(fWindow->FindView(name));
		if (field != nullptr)
			result = { field->Text(), field->actualText() };
		fWindow->Unlock();
		return result;
	}

	std::string
	FocusName()
	{
		std::string name;
		if (fWindow->Lock()) {
			BView* focus = fWindow->CurrentFocus();
			if (focus != nullptr && focus->Parent() != nullptr)
				name = focus->Parent()->Name();
			fWindow->Unlock();
		}
		return name;
	}

	// What another program copied.
	static void
	PutOnClipboard(const std::string& text)
	{
		ASSERT_TRUE(be_clipboard->Lock());
		be_clipboard->Clear();
		be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text.data(), text.size());
		EXPECT_EQ(be_clipboard->Commit(), B_OK);
		be_clipboard->Unlock();
	}

	static std::string
	OnClipboard()
	{
		std::string text;
		EXPECT_EQ(BPrivate::desktop_clipboard_text(&text), B_OK);
		return text;
	}

	// Selects the field's text view's bytes from start to end, as dragging over them does.
	void
	Select(const char* name, int32 start, int32 end)
	{
		ASSERT_TRUE(fWindow->Lock());
		Field(name)->TextView()->Select(start, end);
		fWindow->Unlock();
	}

	void
	PressSave()
	{
		ASSERT_TRUE(fWindow->Lock());
		BView* save = fWindow->FindView("Save");
		ASSERT_NE(save, nullptr);
		BPoint where = save->ConvertToScreen(save->Bounds()).LeftTop() + BPoint(5, 5);
		where = fWindow->ConvertFromScreen(where);
		fWindow->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Click(where));
	}

	void
	DismissAlert(const char* title)
	{
		ASSERT_TRUE(answer_alert(title)) << "no alert " << title;
	}

	bool
	Closed()
	{
		return wait_until([&] { return find_window(kTitle) == nullptr; });
	}

	// What the browser sends when it finds a server or loses one.
	void
	Announce(const char* name, const char* host = nullptr, int32 port = 0)
	{
		BMessage message(host != nullptr ? VeskServerBrowser::kMsgServerFound
										 : VeskServerBrowser::kMsgServerLost);
		message.AddString("name", name);
		if (host != nullptr) {
			message.AddString("host", host);
			message.AddInt32("port", port);
		}
		fWindow->PostMessage(&message);
		Sync();
	}

	// The labels of the server menu, and what its box shows.
	std::vector<std::string>
	ServerMenu(std::string* shown = nullptr)
	{
		std::vector<std::string> labels;
		if (!fWindow->Lock())
			return labels;
		BMenuField* field = dynamic_cast<BMenuField*>(fWindow->FindView("Server"));
		if (field != nullptr) {
			for (int32 i = 0; i < field->Menu()->CountItems(); i++)
				labels.push_back(field->Menu()->ItemAt(i)->Label());
			if (shown != nullptr)
				*shown = field->_BoxLabel();
		}
		fWindow->Unlock();
		return labels;
	}

	// Opens the server menu with a click and clicks the item with that label.
	void
	ChooseServer(const std::string& label)
	{
		ASSERT_TRUE(fWindow->Lock());
		BMenuField* field = dynamic_cast<BMenuField*>(fWindow->FindView("Server"));
		ASSERT_NE(field, nullptr);
		BMenu* menu = field->Menu();
		BPoint box = fWindow->ConvertFromScreen(
			field->ConvertToScreen(BPoint(field->Divider() + 20, field->Bounds().top + 8)));
		fWindow->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Click(box));
		BWindow* menuWindow = nullptr;
		ASSERT_TRUE(wait_until(
			[&] { return (menuWindow = BPrivate::MenuWindow::WindowOf(menu)) != nullptr; }));
		BMenuItem* item = nullptr;
		ASSERT_TRUE(menuWindow->Lock());
		for (int32 i = 0; i < menu->CountItems(); i++) {
			if (label == menu->ItemAt(i)->Label())
				item = menu->ItemAt(i);
		}
		BRect frame = item != nullptr ? item->Frame() : BRect();
		menuWindow->Unlock();
		ASSERT_NE(item, nullptr) << label;
		ASSERT_TRUE(BPrivate::DesktopInput(menuWindow)
						.Click(BPoint(std::floor((frame.left + frame.right) / 2),
							std::floor((frame.top + frame.bottom) / 2))));
		ASSERT_TRUE(wait_until([&] { return BPrivate::MenuWindow::WindowOf(menu) == nullptr; }));
		Sync();
	}

	TempSettingsRoot fRoot;
	RecordingApplication* fApp = nullptr;
	VeskUserInfo* fWindow = nullptr;
};

TEST_F(VeskUserInfoTest, ShowsTheStoredUINAndEightAsterisks)
{
	StoreIdentity(4242, "abc");
	Open();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(Field("UIN")->Text(), "4242");
	EXPECT_EQ(fWindow->CurrentFocus(), Field("UIN")->TextView());
	fWindow->Unlock();
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("********"), std::string("abc")));
	EXPECT_EQ(Password("CN"), std::make_pair(std::string("********"), std::string("abc")));
}

TEST_F(VeskUserInfoTest, PasswordFieldKeepsTheTypedTextAndShowsAsterisks)
{
	Open();
	ClickInto("PW");
	Clear();
	EXPECT_EQ(Password("PW"), std::make_pair(std::string(""), std::string("")));

	Type("a");
	Type("b");
	Type("c");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("***"), std::string("abc")));

	// Two bytes, one character: one asterisk, and one Backspace takes both bytes.
	Type("\xc3\xa9");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("****"), std::string("abc\xc3\xa9")));
	Type("\b");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("***"), std::string("abc")));
	Type("d");

	// The first two asterisks selected: Backspace takes the last two characters.
	for (int i = 0; i < 4; i++)
		Type("\x1c");
	Type("\x1d", B_SHIFT_KEY);
	Type("\x1d", B_SHIFT_KEY);
	Type("\b");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("**"), std::string("ab")));

	// Enter and Delete never reach the field: nothing changes and nothing is saved.
	Type("\n");
	Type("\x7f");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("**"), std::string("ab")));
	EXPECT_EQ(find_window("nomatch"), nullptr);
	EXPECT_EQ(find_window(kTitle), fWindow);

	// Tab moves on to the confirmation field and types nothing.
	Type("\t");
	EXPECT_EQ(FocusName(), "CN");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("**"), std::string("ab")));

	// With Command held the key goes to the text view as it is: Command-A selects, and the
	// Backspace after it clears the asterisks without touching the kept text of an untyped
	// field.
	Clear();
	EXPECT_EQ(Password("CN"), std::make_pair(std::string(""), std::string("")));
}

TEST_F(VeskUserInfoTest, APasteIsTypedAsAsteriskAndNothingOfThePasswordReachesTheClipboard)
{
	Open();
	ClickInto("PW");
	Clear();
	Type("a");
	// A line break copied with the text cannot be typed into the field: it is left out.
	PutOnClipboard("xy\xc3\xa9\n");
	Type("v", B_COMMAND_KEY);
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("****"), std::string("axy\xc3\xa9")));

	// The window's Paste command goes the same way.
	fWindow->PostMessage(B_PASTE);
	Sync();
	EXPECT_EQ(Password("PW"),
		std::make_pair(std::string("*******"), std::string("axy\xc3\xa9xy\xc3\xa9")));

	// Over a selection the selected characters give way, from the end as Backspace takes them.
	PutOnClipboard("q");
	Select("PW", 1, 6);
	Type("v", B_COMMAND_KEY);
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("***"), std::string("axq")));

	// Copy and cut leave the clipboard as it was and the field untouched, by key or command;
	// undo would take asterisks away without the text they stand for.
	Select("PW", 0, 3);
	for (const char* key : { "c", "x", "z" })
		Type(key, B_COMMAND_KEY);
	for (uint32 command : { B_COPY, B_CUT, B_UNDO }) {
		fWindow->PostMessage(command);
		Sync();
	}
	EXPECT_EQ(OnClipboard(), "q");
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("***"), std::string("axq")));

	// Nothing the clipboard gives is left out but control characters; a paste of only those
	// changes nothing.
	PutOnClipboard("\n\t");
	Type("v", B_COMMAND_KEY);
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("***"), std::string("axq")));
}

TEST_F(VeskUserInfoTest, RefusedPasswordsStoreNothing)
{
	struct Case {
		const char* what;
		const char* password;
		const char* confirmation;
		const char* alert;
	};

	const Case cases[] = {
		{ "differ in the last character", "abcd", "abce", "nomatch" },
		{ "nine characters", "abcdefghi", "abcdefghi", "toolong" },
	};
	StoreIdentity(4242, "secret");
	for (const Case& one : cases) {
		SCOPED_TRACE(one.what);
		Open();
		ClickInto("UIN");
		Type("a", B_COMMAND_KEY);
		Type("7");
		ClickInto("PW");
		Clear();
		for (const char* key = one.password; *key != '\0'; key++)
			Type(std::string(1, *key).c_str());
		ClickInto("CN");
		Clear();
		for (const char* key = one.confirmation; *key != '\0'; key++)
			Type(std::string(1, *key).c_str());
		PressSave();
		DismissAlert(one.alert);

		EXPECT_EQ(find_window(kTitle), fWindow) << "the window stays open";
		EXPECT_EQ(Password("PW").second, one.password);
		Identity root = stored_identity(fRoot.Settings());
		EXPECT_EQ(root.uin, 4242u);
		EXPECT_EQ(root.password, "secret");
		EXPECT_STREQ(Vesk_uin_dir, kVeskSettingsRoot);
		EXPECT_FALSE(std::filesystem::exists(fRoot.Settings() + "/Vesk-7"));
		EXPECT_EQ(fApp->Recorder()->Count(MSG_NEW_CONTACT_LIST), 0u);
		ASSERT_TRUE(fWindow->Lock());
		fWindow->Quit();
	}
}

TEST_F(VeskUserInfoTest, SavingTheSameUINAsksForNoNewList)
{
	StoreIdentity(4242, "secret");
	Open();
	PressSave();
	ASSERT_TRUE(Closed());

	std::string own = fRoot.Settings() + "/Vesk-4242";
	for (const std::string& directory : { fRoot.Settings(), own }) {
		Identity stored = stored_identity(directory);
		EXPECT_EQ(stored.uin, 4242u) << directory;
		EXPECT_EQ(stored.password, "secret") << directory;
		EXPECT_EQ(stored_server(directory), "") << "no server was chosen: " << directory;
	}
	EXPECT_EQ(std::string(Vesk_uin_dir), std::string(kVeskSettingsRoot) + "/Vesk-4242");
	// The frame went into both directories.
	{
		VeskPreferences prefs(B_READ_ONLY);
		EXPECT_EQ(prefs.winLoad("UserInfo", BRect(1, 2, 3, 4)).LeftTop(), BPoint(280, 32));
	}
	EXPECT_FALSE(fApp->Recorder()->WaitFor(MSG_NEW_CONTACT_LIST, nullptr, 200ms));
}

TEST_F(VeskUserInfoTest, ANewUINIsStoredInBothDirectoriesAndAsksForANewList)
{
	StoreIdentity(4242, "secret");
	Open();
	ClickInto("UIN");
	Type("a", B_COMMAND_KEY);
	for (const char* key : { "7", "7", "7", "x" })
		Type(key);
	for (const char* field : { "PW", "CN" }) {
		ClickInto(field);
		Type("p");
		Type("%");
	}
	EXPECT_EQ(Password("PW"), std::make_pair(std::string("**********"), std::string("p%")));
	PressSave();

	BMessage list;
	ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_NEW_CONTACT_LIST, &list));
	EXPECT_EQ(list.FindInt32("uin"), 777);
	ASSERT_TRUE(Closed());
	std::string own = fRoot.Settings() + "/Vesk-777";
	for (const std::string& directory : { fRoot.Settings(), own }) {
		Identity stored = stored_identity(directory);
		EXPECT_EQ(stored.uin, 777u) << directory;
		EXPECT_EQ(stored.password, "p%") << directory;
	}
	EXPECT_EQ(std::string(Vesk_uin_dir), std::string(kVeskSettingsRoot) + "/Vesk-777");
}

TEST_F(VeskUserInfoTest, TheServerMenuFollowsAnnouncedServersAndSaveStoresTheOneChosen)
{
	StoreIdentity(4242, "secret");
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_GT(prefs.SaveString("server", "10.0.0.9:4000"), 0);
	}
	Open();
	std::string shown;
	EXPECT_EQ(ServerMenu(&shown), std::vector<std::string>({ "10.0.0.9:4000" }));
	EXPECT_EQ(shown, "10.0.0.9:4000");

	Announce("Beta", "192.0.2.8", 4002);
	Announce("Alpha", "192.0.2.7", 4001);
	// Found again at another address: the same entry, moved.
	Announce("Alpha", "192.0.2.7", 4005);
	EXPECT_EQ(ServerMenu(),
		std::vector<std::string>(
			{ "10.0.0.9:4000", "Alpha (192.0.2.7:4005)", "Beta (192.0.2.8:4002)" }));
	Announce("Beta");
	Announce("Gamma"); // never found: nothing to take away
	EXPECT_EQ(
		ServerMenu(), std::vector<std::string>({ "10.0.0.9:4000", "Alpha (192.0.2.7:4005)" }));
	EXPECT_EQ(shown, "10.0.0.9:4000");

	ChooseServer("Alpha (192.0.2.7:4005)");
	ServerMenu(&shown);
	EXPECT_EQ(shown, "Alpha (192.0.2.7:4005)");
	PressSave();
	ASSERT_TRUE(Closed());
	for (const std::string& directory : { fRoot.Settings(), fRoot.Settings() + "/Vesk-4242" })
		EXPECT_EQ(stored_server(directory), "192.0.2.7:4005") << directory;
}

TEST_F(VeskUserInfoTest, AChosenServerThatGoesLeavesTheSettingAsItWas)
{
	StoreIdentity(4242, "secret");
	// A frame stored when the window had no server row: only its place is taken, the buttons
	// stay whole.
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.winSave("UserInfo", BRect(300, 40, 500, 160)), B_OK);
	}
	Open();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(300, 40));
	BView* save = fWindow->FindView("Save");
	ASSERT_NE(save, nullptr);
	EXPECT_TRUE(fWindow->Bounds().Contains(save->ConvertToParent(save->Bounds())));
	fWindow->Unlock();
	// No setting: the menu shows the address the client uses then.
	std::string shown;
	EXPECT_EQ(ServerMenu(&shown), std::vector<std::string>({ "127.0.0.1:4000" }));

	Announce("Alpha", "192.0.2.7", 4001);
	ChooseServer("Alpha (192.0.2.7:4001)");
	Announce("Alpha");
	EXPECT_EQ(ServerMenu(&shown), std::vector<std::string>({ "127.0.0.1:4000" }));
	EXPECT_EQ(shown, "127.0.0.1:4000");
	PressSave();
	ASSERT_TRUE(Closed());
	EXPECT_EQ(stored_server(fRoot.Settings()), "");
}

} // namespace
