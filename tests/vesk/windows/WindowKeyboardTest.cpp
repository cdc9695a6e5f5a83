// The windows from the keyboard, through the desktop's input path: Escape closes every window
// that has a Close or Cancel button (and the search, and a send window, asking first when
// something was typed), the main window's menu shortcuts reach the application, the send window's
// Ctrl+Tab leaves the text for Send, and the contact list opens a contact's menu with the menu
// key or Shift+F10.

#include "VeskListItem.h"
#include "WindowScenes.h"

#include <Button.h>
#include <MenuWindow.h>
#include <TextView.h>
#include <gtest/gtest.h>
#include <string>

namespace {

class EscapeTest : public SceneFixture, public ::testing::WithParamInterface<const char*> {
protected:
	void
	SetUp() override
	{
		SetUpAt(1);
	}
};

const Scene*
scene_named(const char* name)
{
	for (const Scene& scene : kScenes) {
		if (std::strcmp(scene.name, name) == 0)
			return &scene;
	}
	return nullptr;
}

TEST_P(EscapeTest, ClosesTheWindow)
{
	const Scene* scene = scene_named(GetParam());
	ASSERT_NE(scene, nullptr);
	scene->open(this);
	BWindow* window = opened_window(*scene);
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
	sync_window(window);
	BMessenger messenger(nullptr, window);
	ASSERT_TRUE(press_key(window, "\x1b"));
	EXPECT_TRUE(wait_until([&] { return !messenger.IsValid(); })) << GetParam() << " stayed open";
}

INSTANTIATE_TEST_SUITE_P(WindowsWithCloseOrCancel, EscapeTest,
	// And the send windows while nothing is typed in them.
	::testing::Values("identity", "search", "prefs-general", "incoming-message", "incoming-url",
		"incoming-request", "history", "send-message", "send-url"),
	[](const ::testing::TestParamInfo<const char*>& info) {
		std::string name = info.param;
		for (char& c : name) {
			if (c == '-')
				c = '_';
		}
		return name;
	});

class KeyboardTest : public SceneFixture {
protected:
	void
	SetUp() override
	{
		SetUpAt(1);
	}
};

TEST_F(KeyboardTest, MainWindowShortcutsReachTheApplication)
{
	const Scene* scene = scene_named("main");
	scene->open(this);
	BWindow* window = opened_window(*scene);
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));

	const struct {
		const char* key;
		uint32 what;
	} cases[] = {
		{ "f", MSG_SEARCH_ADD },
		{ ",", MSG_PREFERENCES },
	};

	for (const auto& one : cases) {
		ASSERT_TRUE(press_key(window, one.key, B_COMMAND_KEY));
		EXPECT_TRUE(fApp->Recorder()->WaitFor(one.what)) << "Ctrl+" << one.key;
	}
	// Quit closes the main window, which asks the application to quit.
	BMessenger messenger(nullptr, window);
	ASSERT_TRUE(press_key(window, "q", B_COMMAND_KEY, false));
	EXPECT_TRUE(wait_until([&] { return !messenger.IsValid(); }));
}

TEST_F(KeyboardTest, CtrlTabLeavesTheMessageForSend)
{
	scene_named("send-message")->open(this);
	BWindow* window = opened_window(*scene_named("send-message"));
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
	sync_window(window);
	auto focus = [&] {
		std::string name;
		if (window->Lock()) {
			if (BView* view = window->CurrentFocus())
				name = view->Name();
			window->Unlock();
		}
		return name;
	};
	ASSERT_EQ(focus(), "TV");
	// Send takes the keyboard once there is something to send.
	ASSERT_TRUE(type_text(window, "Hi"));
	// Tab is the text's own: it types a tab and stays.
	ASSERT_TRUE(press_key(window, "\t"));
	EXPECT_EQ(focus(), "TV");
	ASSERT_TRUE(press_key(window, "\t", B_COMMAND_KEY));
	EXPECT_EQ(focus(), "Send");
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(dynamic_cast<BTextView*>(window->FindView("TV"))->Text(), "Hi\t");
	window->Unlock();
}

// Escape on a send window with text in it asks first; only Discard throws the text away.
TEST_F(KeyboardTest, EscapeAsksBeforeThrowingTypedTextAway)
{
	const char* const kinds[] = { "send-message", "send-url" };
	for (const char* kind : kinds) {
		SCOPED_TRACE(kind);
		scene_named(kind)->open(this);
		BWindow* window = opened_window(*scene_named(kind));
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
		sync_window(window);
		BMessenger messenger(nullptr, window);
		// Into the message, or after the URL's "http://".
		ASSERT_TRUE(type_text(window, "x"));
		ASSERT_TRUE(window->Lock());
		BView* typedInto = window->CurrentFocus();
		std::string typed = dynamic_cast<BTextView*>(typedInto)->Text();
		window->Unlock();

		// Escape and Enter on the alert keep the text.
		for (const char* answer : { "\x1b", "\n" }) {
			ASSERT_TRUE(press_key(window, "\x1b"));
			ASSERT_TRUE(answer_alert("Discard?", answer));
			sync_window(window);
			ASSERT_TRUE(messenger.IsValid())
				<< "the alert's " << (answer[0] == '\n' ? "Enter" : "Escape");
			ASSERT_TRUE(window->Lock());
			EXPECT_EQ(dynamic_cast<BTextView*>(typedInto)->Text(), typed);
			window->Unlock();
		}
		// Escape a second time while the alert is up does not ask twice.
		ASSERT_TRUE(press_key(window, "\x1b"));
		BWindow* alert = wait_for_window("Discard?");
		ASSERT_TRUE(press_key(window, "\x1b"));
		EXPECT_EQ(find_window("Discard?"), alert);
		ASSERT_TRUE(wait_until([&] { return is_shown(alert); }));
		ASSERT_TRUE(alert->Lock());
		BView* discard = alert->FindView("Discard");
		alert->Unlock();
		ASSERT_NE(discard, nullptr);
		ASSERT_TRUE(click_view(discard, BPoint(-1, -1), false));
		EXPECT_TRUE(wait_until([&] { return !messenger.IsValid(); })) << "Discard kept the window";
		EXPECT_EQ(fApp->Recorder()->Count(MSG_SENDING_PROGRESS), 0u) << "it was sent";
	}
}

// The menu key and Shift+F10 open the selected contact's menu, as a click on the row does.
TEST_F(KeyboardTest, TheMenuKeyOpensTheContactsMenu)
{
	BWindow* window = new BWindow(BRect(50, 50, 249, 349), "contacts", B_TITLED_WINDOW, 0);
	VeskList* list = new VeskList(BRect(0, 0, 199, 299), "Contacts");
	char name[] = "Bob Example";
	list->AddContact(name, 1002, "bob@example.org", "bob", true);
	window->AddChild(list);
	window->Show();
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
	ASSERT_TRUE(window->Lock());
	list->MakeFocus(true);
	list->Select(list->IndexOf(list->RowAt(list->IndexOfContact(1002))));
	window->Unlock();

	const struct {
		int32 code;
		uint32 modifiers;
	} keys[] = { { B_CONTEXT_MENU_KEY, 0 }, { B_F10_KEY, B_SHIFT_KEY } };

	for (const auto& key : keys) {
		ASSERT_TRUE(BPrivate::DesktopInput(window).FunctionKey(key.code, key.modifiers));
		// The menu runs in a window of its own while the list waits for it.
		BMessenger menuMessenger;
		ASSERT_TRUE(wait_until([&] {
			for (int32 i = 0; i < BPrivate::count_windows(); i++) {
				BMessenger messenger = BPrivate::window_messenger_at(i);
				BLooper* looper = lock_looper_of(messenger, 0);
				if (looper == nullptr)
					continue;
				bool isMenu = dynamic_cast<BPrivate::MenuWindow*>(looper) != nullptr
					&& !static_cast<BWindow*>(looper)->IsHidden();
				looper->Unlock();
				if (isMenu)
					menuMessenger = messenger;
			}
			return menuMessenger.IsValid();
		})) << "key "
			<< key.code;
		BLooper* looper = nullptr;
		menuMessenger.Target(&looper);
		BWindow* menu = dynamic_cast<BWindow*>(looper);
		ASSERT_NE(menu, nullptr);
		ASSERT_TRUE(BPrivate::DesktopInput(menu).Key("\x1b"));
		ASSERT_TRUE(wait_until([&] { return !menuMessenger.IsValid(); }));
		sync_window(window);
	}
	if (window->Lock())
		window->Quit();
}

} // namespace
