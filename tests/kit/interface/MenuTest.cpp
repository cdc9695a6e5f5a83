// Menus driven by input through the desktop windows, as a user drives them: pop-ups chosen by a
// click, submenus opened by hovering, the keyboard, menu fields in radio mode, menu bars, and a
// click outside that chooses nothing.

#include "ControlFixture.h"

#include <DesktopInput.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MenuTracker.h>
#include <MenuWindow.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>
#include <WindowList.h>
#include <atomic>
#include <future>
#include <string>

using BPrivate::DesktopInput;

namespace {

const uint32 kOne = 'one_';
const uint32 kTwo = 'two_';
const uint32 kThree = 'thre';
const uint32 kDeep = 'deep';

template <typename Condition>
bool
eventually(Condition condition)
{
	for (bigtime_t end = system_time() + 5000000; system_time() < end; snooze(2000)) {
		if (condition())
			return true;
	}
	return condition();
}

// The window a menu is shown in, once it is open.
BWindow*
shown_in(BMenu* menu)
{
	BWindow* window = nullptr;
	eventually([&] { return (window = BPrivate::MenuWindow::WindowOf(menu)) != nullptr; });
	return window;
}

// Once closed the menu is the test's again, to look at or delete.
bool
closed(BMenu* menu)
{
	return eventually([&] { return BPrivate::MenuWindow::WindowOf(menu) == nullptr; });
}

// The centre of an item in its open menu's window.
BPoint
centre_of(BMenuItem* item)
{
	BRect frame = item->Frame();
	return BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
}

// "One", "Two", a separator, a disabled "Three", and the submenu "Options" holding "Alert" and
// the submenu "Display" with "Deep".
BPopUpMenu*
make_menu(BHandler* target)
{
	BPopUpMenu* menu = new BPopUpMenu("Command", false, false);
	menu->AddItem(new BMenuItem("One", new BMessage(kOne)));
	menu->AddItem(new BMenuItem("Two", new BMessage(kTwo)));
	menu->AddSeparatorItem();
	BMenuItem* three = new BMenuItem("Three", new BMessage(kThree));
	three->SetEnabled(false);
	menu->AddItem(three);
	BMenu* options = new BMenu("Options");
	options->AddItem(new BMenuItem("Alert", new BMessage('alrt')));
	BMenu* display = new BMenu("Display");
	display->SetRadioMode(true);
	display->AddItem(new BMenuItem("Deep", new BMessage(kDeep)));
	options->AddItem(display);
	menu->AddItem(options);
	menu->SetTargetForItems(target);
	options->SetTargetForItems(target);
	display->SetTargetForItems(target);
	return menu;
}

// Opens the pop-up from a view's MouseDown and waits there for the choice, as a contact list
// does; the window's lock stays held all along.
class PopUpView : public BView {
public:
	PopUpView(BRect frame, BPopUpMenu* menu) :
		BView(frame, "popper", B_FOLLOW_ALL, B_WILL_DRAW),
		fMenu(menu)
	{
	}

	void
	MouseDown(BPoint where) override
	{
		BMenuItem* chosen = fMenu->Go(ConvertToScreen(where), false, false, false);
		fResult = chosen != nullptr ? chosen->Label() : "(none)";
		if (fReport != nullptr)
			*fReport = fResult;
		fDone = true;
	}

	BPopUpMenu* fMenu;
	std::string fResult;
	// Where the result goes too, for a test whose window (and this view) is gone by then.
	std::string* fReport = nullptr;
	std::atomic<bool> fDone { false };
};

class MenuTest : public ControlFixture {
protected:
	void
	TearDown() override
	{
		// No test leaves a menu open for the next.
		if (fMenu != nullptr) {
			// A test that failed with the menu open ends its session, or the window waiting in
			// Go() would hold its lock against the quit below.
			if (!closed(fMenu)) {
				if (std::shared_ptr<BPrivate::MenuTracker> session =
						BPrivate::MenuTracker::Current())
					session->Dismiss();
				closed(fMenu);
			}
			delete fMenu;
		}
		ControlFixture::TearDown();
	}

	// Opens fMenu at a screen point without waiting for it.
	BWindow*
	OpenAsync(BPoint where, bool deliver = true)
	{
		fMenu->Go(where, deliver, false, true);
		return shown_in(fMenu);
	}

	BPopUpMenu* fMenu = nullptr;
};

} // namespace

TEST_F(MenuTest, ItemsAreFoundByLabelAndCommandAndKeepTheirPlaces)
{
	BMenu menu("m");
	BMenuItem* first = new BMenuItem("First", new BMessage('frst'));
	BMenuItem* last = new BMenuItem("Last", new BMessage('last'));
	ASSERT_TRUE(menu.AddItem(first));
	ASSERT_TRUE(menu.AddItem(last));
	BMenuItem* middle = new BMenuItem("Middle", new BMessage('midl'));
	ASSERT_TRUE(menu.AddItem(middle, 1));
	EXPECT_FALSE(menu.AddItem(middle)) << "an item belongs to one menu";
	BMenuItem far("Far", nullptr);
	EXPECT_FALSE(menu.AddItem(&far, 9)) << "past the end";
	ASSERT_TRUE(menu.AddSeparatorItem());
	BMenu* sub = new BMenu("Sub");
	BMenuItem* inner = new BMenuItem("Inner", new BMessage('innr'));
	sub->AddItem(inner);
	ASSERT_TRUE(menu.AddItem(sub));

	EXPECT_EQ(menu.CountItems(), 5);
	EXPECT_EQ(menu.ItemAt(1), middle);
	EXPECT_EQ(menu.IndexOf(last), 2);
	EXPECT_EQ(menu.IndexOf(sub), 4);
	EXPECT_EQ(menu.SubmenuAt(4), sub);
	EXPECT_EQ(sub->Supermenu(), &menu);
	EXPECT_EQ(menu.FindItem("Middle"), middle);
	EXPECT_EQ(menu.FindItem('innr'), inner) << "submenus are searched too";
	EXPECT_EQ(menu.FindItem("Inner"), inner);
	EXPECT_EQ(menu.FindItem("Nothing"), nullptr);
	EXPECT_EQ(menu.FindItem(""), nullptr) << "a separator has no label to find";

	EXPECT_EQ(menu.FindMarked(), nullptr);
	menu.SetRadioMode(true);
	first->SetMarked(true);
	last->SetMarked(true);
	EXPECT_FALSE(first->IsMarked()) << "radio mode keeps one mark";
	EXPECT_EQ(menu.FindMarked(), last);
	EXPECT_EQ(menu.FindMarkedIndex(), 2);

	EXPECT_TRUE(menu.RemoveItem(middle));
	EXPECT_EQ(middle->Menu(), nullptr);
	delete middle;
	EXPECT_EQ(menu.ItemAt(1), last);
	sub->SetEnabled(false);
	EXPECT_FALSE(menu.ItemAt(3)->IsEnabled()) << "a disabled submenu disables its item";
	EXPECT_TRUE(menu.RemoveItem(sub));
	EXPECT_EQ(sub->Superitem(), nullptr);
	delete sub;
	EXPECT_EQ(menu.CountItems(), 3);
}

TEST_F(MenuTest, APopUpItemIsChosenByAClickOnItFromAWindowThatWaitsForIt)
{
	fMenu = make_menu(fRecorder);
	PopUpView* view = new PopUpView(fPanel->Bounds(), fMenu);
	fPanel->AddChild(view);
	Show();
	BWindow* other = new BWindow(BRect(500, 100, 599, 199), "other", B_TITLED_WINDOW, 0);
	other->Show();

	DesktopInput input(fWindow);
	ASSERT_TRUE(input.Mouse(DesktopInput::kMouseDown, BPoint(40, 30), B_PRIMARY_MOUSE_BUTTON));
	BWindow* menuWindow = shown_in(fMenu);
	ASSERT_NE(menuWindow, nullptr);
	// A quick click leaves the menu open to choose from.
	ASSERT_TRUE(input.Mouse(DesktopInput::kMouseUp, BPoint(40, 30), B_PRIMARY_MOUSE_BUTTON));
	Sync(other);
	EXPECT_FALSE(view->fDone) << "still waiting for a choice";
	EXPECT_NE(BPrivate::MenuWindow::WindowOf(fMenu), nullptr);

	// The window waiting in Go() holds its lock; the other window answers all the same.
	BMessage ping('ping'), reply;
	EXPECT_EQ(BMessenger(other).SendMessage(&ping, &reply, 1000000, 1000000), B_OK);

	DesktopInput menuInput(menuWindow);
	ASSERT_TRUE(menuInput.Click(centre_of(fMenu->FindItem("Two"))));
	ASSERT_TRUE(eventually([&] { return view->fDone.load(); }));
	Sync(fWindow);
	EXPECT_EQ(view->fResult, "Two");
	EXPECT_TRUE(closed(fMenu));
	SyncRecorder();
	EXPECT_EQ(fRecorder->Count(kTwo), 0u) << "Go without delivery sends nothing";

	if (other->Lock())
		other->Quit();
}

// A pop-up that is clicked on "Two" while its window is still being made, before the session
// has the window's messenger: as input the desktop routes to the session in that moment.
class ClickedEarlyMenu : public BPopUpMenu {
public:
	ClickedEarlyMenu() :
		BPopUpMenu("Early", false, false)
	{
	}

	void
	AttachedToWindow() override
	{
		BPopUpMenu::AttachedToWindow();
		BPoint two = ConvertToScreen(centre_of(FindItem("Two")));
		BPrivate::MenuTracker::RouteMouse(
			BPrivate::MenuTracker::kDown, two, B_PRIMARY_MOUSE_BUTTON);
		BPrivate::MenuTracker::RouteMouse(BPrivate::MenuTracker::kUp, two, 0);
	}
};

TEST_F(MenuTest, AClickThatComesWhileTheMenuWindowIsBeingMadeChoosesAllTheSame)
{
	BPopUpMenu* menu = new ClickedEarlyMenu;
	fMenu = menu;
	menu->AddItem(new BMenuItem("One", new BMessage(kOne)));
	menu->AddItem(new BMenuItem("Two", new BMessage(kTwo)));
	menu->SetTargetForItems(fRecorder);
	Show();
	fMenu->Go(fWindow->ConvertToScreen(BPoint(20, 20)), true, false, true);
	EXPECT_TRUE(fRecorder->WaitFor(kTwo)) << "the click was kept until the window was there";
	EXPECT_TRUE(closed(fMenu));
}

TEST_F(MenuTest, ASubmenuOpensWhenItsItemIsHoveredAndClosesWhenThePointerMovesOn)
{
	fMenu = make_menu(fRecorder);
	Show();
	BWindow* top = OpenAsync(fWindow->ConvertToScreen(BPoint(20, 20)));
	ASSERT_NE(top, nullptr);
	BMenu* options = fMenu->FindItem("Options")->Submenu();
	BMenu* display = options->FindItem("Display")->Submenu();

	DesktopInput input(top);
	ASSERT_TRUE(input.Mouse(DesktopInput::kMouseMoved, centre_of(options->Superitem()), 0));
	BWindow* second = shown_in(options);
	ASSERT_NE(second, nullptr) << "hovering opened the submenu";
	top->Lock();
	BRect topFrame = top->Frame();
	top->Unlock();
	second->Lock();
	BRect secondFrame = second->Frame();
	second->Unlock();
	EXPECT_NEAR(secondFrame.left, topFrame.right, 2) << "beside its parent";

	DesktopInput secondInput(second);
	ASSERT_TRUE(secondInput.Mouse(DesktopInput::kMouseMoved, centre_of(display->Superitem()), 0));
	BWindow* third = shown_in(display);
	ASSERT_NE(third, nullptr);

	// Back on the first menu, over a plain item: both submenus close.
	ASSERT_TRUE(input.Mouse(DesktopInput::kMouseMoved, centre_of(fMenu->FindItem("One")), 0));
	EXPECT_TRUE(closed(display));
	EXPECT_TRUE(closed(options));
	EXPECT_EQ(BPrivate::MenuWindow::WindowOf(fMenu), top);

	// Open them again and choose the deepest item: its message goes out, radio marks it.
	ASSERT_TRUE(input.Mouse(DesktopInput::kMouseMoved, centre_of(options->Superitem()), 0));
	second = shown_in(options);
	ASSERT_NE(second, nullptr);
	DesktopInput again(second);
	ASSERT_TRUE(again.Mouse(DesktopInput::kMouseMoved, centre_of(display->Superitem()), 0));
	third = shown_in(display);
	ASSERT_NE(third, nullptr);
	ASSERT_TRUE(DesktopInput(third).Click(centre_of(display->ItemAt(0))));
	EXPECT_TRUE(fRecorder->WaitFor(kDeep));
	EXPECT_TRUE(display->ItemAt(0)->IsMarked());
	EXPECT_TRUE(closed(display));
	EXPECT_TRUE(closed(options));
}

TEST_F(MenuTest, TheKeyboardMovesThroughAMenuAndChoosesOrLeaves)
{
	// Keys go to the focused window, as the desktop gives them; the open menu takes them.
	const struct {
		std::vector<std::string> keys;
		uint32 chosen;
	} kCases[] = {
		{ { "\x1f", "\n" }, kOne },
		{ { "\x1f", "\x1f", "\n" }, kTwo },
		// The separator and the disabled item are skipped.
		{ { "\x1f", "\x1f", "\x1f", "\x1e", "\x1e", "\n" }, kOne },
		{ { "\x1e", "\x1d", "\x1f", "\x1d", "\x1f", "\n" }, kDeep },
		// Left and Escape close a submenu; Escape at the top closes the menu.
		{ { "\x1e", "\x1d", "\x1c", "\x1b", "\x1b" }, 0 },
		{ { "\x1f", "\x1b" }, 0 },
	};

	fMenu = make_menu(fRecorder);
	Show();
	DesktopInput input(fWindow);
	for (const auto& test : kCases) {
		std::string trace;
		for (const std::string& key : test.keys)
			trace += std::to_string(static_cast<int>(key[0])) + " ";
		SCOPED_TRACE(trace);
		BWindow* top = OpenAsync(fWindow->ConvertToScreen(BPoint(20, 20)));
		ASSERT_NE(top, nullptr);
		// Typed in one go: each key reaches the menu that the keys before it left on top.
		for (const std::string& key : test.keys)
			ASSERT_TRUE(input.Key(key.c_str()));
		ASSERT_TRUE(closed(fMenu));
		SyncRecorder();
		if (test.chosen != 0) {
			EXPECT_TRUE(fRecorder->WaitFor(test.chosen));
		}
		for (uint32 what : { kOne, kTwo, kThree, kDeep })
			EXPECT_EQ(fRecorder->Count(what), what == test.chosen ? 1u : 0u);
		fRecorder->Stop();
		fRecorder = new MessageRecorder();
		fRecorder->Run();
		fMenu->SetTargetForItems(fRecorder);
		fMenu->FindItem("Options")->Submenu()->SetTargetForItems(fRecorder);
		fMenu->FindItem("Display")->Submenu()->SetTargetForItems(fRecorder);
	}
}

TEST_F(MenuTest, AMenuFieldMarksTheChosenItemAndShowsItsLabel)
{
	BMenu* menu = new BMenu("Status");
	const char* labels[] = { "Offline", "Online", "Away" };
	for (uint32 i = 0; i < 3; i++)
		menu->AddItem(new BMenuItem(labels[i], new BMessage(kOne + i)));
	menu->ItemAt(0)->SetMarked(true);
	menu->SetLabelFromMarked(true);
	menu->SetRadioMode(true);
	menu->SetTargetForItems(fRecorder);
	BMenuField* field = new BMenuField(BRect(10, 10, 209, 35), "field", "Status:", menu);
	field->SetDivider(60);
	fPanel->AddChild(field);
	Show();
	EXPECT_STREQ(field->_BoxLabel(), "Offline");

	// A click on the box opens the menu and leaves it open; a click on "Away" chooses it.
	DesktopInput input(fWindow);
	BPoint box = InWindow(field, BPoint(100, 10));
	ASSERT_TRUE(input.Click(box));
	BWindow* menuWindow = shown_in(menu);
	ASSERT_NE(menuWindow, nullptr);
	menuWindow->Lock();
	BRect menuFrame = menuWindow->Frame();
	menuWindow->Unlock();
	EXPECT_NEAR(menuFrame.left, field->ConvertToScreen(BPoint(61, 0)).x, 1) << "below the box";
	ASSERT_TRUE(DesktopInput(menuWindow).Click(centre_of(menu->ItemAt(2))));
	ASSERT_TRUE(fRecorder->WaitFor(kOne + 2));
	ASSERT_TRUE(closed(menu));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_TRUE(menu->ItemAt(2)->IsMarked());
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked()) << "radio mode";
	EXPECT_EQ(menu->FindMarked(), menu->ItemAt(2));
	EXPECT_STREQ(field->_BoxLabel(), "Away");
	// Marked by the program (as the application marks the status): the field follows too.
	menu->ItemAt(1)->SetMarked(true);
	EXPECT_STREQ(field->_BoxLabel(), "Online");
	field->SetEnabled(false);
	fWindow->Unlock();

	// A disabled field opens nothing (a field opens its menu before its MouseDown returns).
	ASSERT_TRUE(input.Click(box));
	Sync(fWindow);
	EXPECT_EQ(BPrivate::MenuWindow::WindowOf(menu), nullptr);
}

TEST_F(MenuTest, AMenuBarFitsItsWindowsWidthAndOpensItsMenusBelowIt)
{
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 100, 15), "bar");
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("Quit", new BMessage(kOne)));
	BMenu* edit = new BMenu("Edit");
	edit->AddItem(new BMenuItem("Copy", new BMessage(kTwo), 'K'));
	file->SetTargetForItems(fRecorder);
	bar->AddItem(file);
	bar->AddItem(edit);
	fWindow->AddChild(bar);
	Show();
	fWindow->Lock();
	EXPECT_EQ(bar->Bounds().Width(), fWindow->Bounds().Width());
	float height = bar->Bounds().Height();
	fWindow->Unlock();
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	EXPECT_GE(height, metrics.ascent + metrics.descent) << "tall enough for its font";

	DesktopInput input(fWindow);
	ASSERT_TRUE(input.Resize(500, 300));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(bar->Bounds().Width(), 499);
	EXPECT_EQ(bar->Bounds().Height(), height);
	fWindow->Unlock();

	// A click on "Edit" opens its menu under the title; sliding to "File" switches menus; the
	// items of a bar's menus send to the bar's window by default.
	BPoint editTitle = centre_of(bar->ItemAt(1));
	ASSERT_TRUE(input.Click(editTitle));
	BWindow* editWindow = shown_in(edit);
	ASSERT_NE(editWindow, nullptr);
	editWindow->Lock();
	BRect editFrame = editWindow->Frame();
	editWindow->Unlock();
	EXPECT_EQ(editFrame.left, fWindow->ConvertToScreen(bar->ItemAt(1)->Frame()).left);
	ASSERT_TRUE(input.Mouse(DesktopInput::kMouseMoved, centre_of(bar->ItemAt(0)), 0));
	BWindow* fileWindow = shown_in(file);
	ASSERT_NE(fileWindow, nullptr);
	EXPECT_TRUE(closed(edit));
	ASSERT_TRUE(DesktopInput(fileWindow).Click(centre_of(file->ItemAt(0))));
	EXPECT_TRUE(fRecorder->WaitFor(kOne));
	EXPECT_TRUE(closed(file));

	// Left and Right move along the bar, Escape leaves it.
	ASSERT_TRUE(input.Click(editTitle));
	ASSERT_NE(shown_in(edit), nullptr);
	ASSERT_TRUE(input.Key("\x1c"));
	ASSERT_NE(shown_in(file), nullptr) << "Left opened the menu before";
	EXPECT_TRUE(closed(edit));
	ASSERT_TRUE(input.Key("\x1d"));
	ASSERT_NE(shown_in(edit), nullptr) << "Right opened the next one";
	ASSERT_TRUE(input.Key("\x1b"));
	EXPECT_TRUE(closed(edit));
	EXPECT_TRUE(closed(file));

	// An item's shortcut works with its menu closed.
	fWindow->Lock();
	edit->SetTargetForItems(fRecorder);
	fWindow->Unlock();
	ASSERT_TRUE(input.Key("k", B_COMMAND_KEY));
	EXPECT_TRUE(fRecorder->WaitFor(kTwo));
}

// A window that hands the test's commands to the recorder.
class CommandWindow : public BWindow {
public:
	explicit CommandWindow(MessageRecorder* recorder) :
		BWindow(BRect(100, 100, 419, 239), "commands", B_TITLED_WINDOW, 0),
		fRecorder(recorder)
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == kOne || message->what == kTwo)
			fRecorder->PostMessage(message);
		else
			BWindow::MessageReceived(message);
	}

private:
	MessageRecorder* fRecorder;
};

// Invoked by the program rather than chosen, an item without a target still goes to the window
// of the bar or field its menu belongs to; one in no menu has nowhere to go.
TEST_F(MenuTest, AnItemWithoutATargetSpeaksToTheWindowItsMenuIsIn)
{
	CommandWindow* window = new CommandWindow(fRecorder);
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 100, 15), "bar");
	BMenu* file = new BMenu("File");
	BMenuItem* open = new BMenuItem("Open", new BMessage(kOne));
	file->AddItem(open);
	bar->AddItem(file);
	window->AddChild(bar);
	BMenu* choices = new BMenu("Choices");
	BMenuItem* second = new BMenuItem("Second", new BMessage(kTwo));
	choices->AddItem(second);
	window->AddChild(new BMenuField(BRect(0, 30, 200, 50), "field", "Choice:", choices));
	window->Show();

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(open->Invoke(), B_OK);
	EXPECT_EQ(second->Invoke(), B_OK);
	window->Unlock();
	EXPECT_TRUE(fRecorder->WaitFor(kOne));
	EXPECT_TRUE(fRecorder->WaitFor(kTwo));

	BMenuItem loose("Loose", new BMessage(kOne));
	EXPECT_NE(loose.Invoke(), B_OK);
	if (window->Lock())
		window->Quit();
}

TEST_F(MenuTest, AClickOutsideClosesTheMenuWithoutChoosing)
{
	// Outside as the pointer grab delivers it (to the menu's window, outside its bounds), and as a
	// desktop without a grab does (to the window under the pointer).
	for (bool toMenuWindow : { true, false }) {
		SCOPED_TRACE(toMenuWindow ? "to the menu window" : "to the other window");
		fMenu = make_menu(fRecorder);
		if (fWindow->IsHidden())
			Show();
		auto chosen = std::async(std::launch::async, [&] {
			BMenuItem* item = fMenu->Go(fWindow->ConvertToScreen(BPoint(200, 20)), true);
			return item;
		});
		BWindow* menuWindow = shown_in(fMenu);
		ASSERT_NE(menuWindow, nullptr);
		// The press closes the menu; its release finds no menu window any more.
		if (toMenuWindow) {
			ASSERT_TRUE(
				DesktopInput(menuWindow)
					.Mouse(DesktopInput::kMouseDown, BPoint(-150, 100), B_PRIMARY_MOUSE_BUTTON));
		} else
			ASSERT_TRUE(DesktopInput(fWindow).Click(BPoint(30, 150)));
		ASSERT_EQ(chosen.wait_for(std::chrono::seconds(5)), std::future_status::ready);
		EXPECT_EQ(chosen.get(), nullptr);
		EXPECT_TRUE(closed(fMenu));
		SyncRecorder();
		for (uint32 what : { kOne, kTwo, kThree, kDeep })
			EXPECT_EQ(fRecorder->Count(what), 0u);
		delete fMenu;
		fMenu = nullptr;
		// The click that closed the menu reached nothing else.
		Sync(fWindow);
	}
}

TEST_F(MenuTest, QuittingEveryWindowEndsAPopUpThatAWindowWaitsFor)
{
	// The program quits while a window waits in Go(): the menu's window goes, Go() answers
	// NULL, and the waiting window can quit too.
	fMenu = make_menu(fRecorder);
	PopUpView* view = new PopUpView(fPanel->Bounds(), fMenu);
	fPanel->AddChild(view);
	Show();
	ASSERT_TRUE(DesktopInput(fWindow).Mouse(
		DesktopInput::kMouseDown, BPoint(40, 30), B_PRIMARY_MOUSE_BUTTON));
	ASSERT_NE(shown_in(fMenu), nullptr);
	std::string outcome;
	view->fReport = &outcome;
	auto quit = std::async(std::launch::async, [] { return BPrivate::quit_all_windows(true); });
	ASSERT_EQ(quit.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_TRUE(quit.get());
	// A forced quit returns once every window loop has ended: the window and its views are gone.
	fWindow = nullptr;
	EXPECT_EQ(outcome, "(none)");
	EXPECT_TRUE(closed(fMenu));
}
