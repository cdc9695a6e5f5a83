// Windows and views through the real input path: messages posted to a shown window, hooks and
// pixels looked at afterwards.

#include "WindowSync.h"

#include <AppDefs.h>
#include <Button.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>
#include <WindowList.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps what reached it, for the test to look at.
class ProbeView : public BView {
public:
	// The default flags leave out B_NAVIGABLE and B_FRAME_EVENTS, so a test that needs Tab to
	// reach the view, or FrameResized() to be called, has to pass them itself.
	ProbeView(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW) :
		BView(frame, name, resizingMode, flags)
	{
	}

	void
	Draw(BRect) override
	{
		fDraws++;
		SetHighColor(fFill);
		// Insetting by two leaves a two-pixel border unpainted: bounds of (0, 0, 49, 49) fill (2,
		// 2, 47, 47).
		FillRect(Bounds().InsetByCopy(2, 2));
	}

	// Records the position twice, from the hook's argument and from GetMouse(), so a test can
	// check that both routes convert to this view's coordinates.
	void
	MouseDown(BPoint where) override
	{
		fEvents.push_back("down");
		fWhere = where;
		GetMouse(&fMouse, &fButtons);
		int32 clicks = 0;
		// CurrentMessage() is the message being dispatched, so this works only inside a hook run
		// by the window's thread. Without a "clicks" field the count ends up as 0.
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
		fClicks = clicks;
	}

	void
	MouseUp(BPoint where) override
	{
		fEvents.push_back("up");
		fWhere = where;
	}

	void
	MouseMoved(BPoint, uint32 transit, const BMessage*) override
	{
		fTransits.push_back(transit);
	}

	void
	KeyDown(const char* bytes, int32 numBytes) override
	{
		// Uses numBytes rather than relying on a terminator, and collects the bytes of all key
		// presses in one string in order of arrival.
		fTyped.append(bytes, numBytes);
		// The base class still gets the key after it is recorded, so its default handling is not
		// cut off by the probe.
		BView::KeyDown(bytes, numBytes);
	}

	// Counts calls, not gains: a view that is given the focus and then loses it stands at 2.
	void
	MakeFocus(bool focus) override
	{
		BView::MakeFocus(focus);
		fFocusChanges++;
	}

	void
	FrameResized(float width, float height) override
	{
		// The point is only a pair here: x holds the width and y the height. A later resize
		// overwrites an earlier one.
		fResized = BPoint(width, height);
	}

	int32 fDraws = 0;
	int32 fClicks = 0;
	int32 fFocusChanges = 0;
	std::vector<std::string> fEvents;
	std::vector<uint32> fTransits;
	std::string fTyped;
	BPoint fWhere;
	BPoint fMouse;
	uint32 fButtons = 0;
	BPoint fResized;
	rgb_color fFill = { 200, 0, 0, 255 };
};

// Builds the message that stands for one pointer event. The point is in window coordinates;
// turning it into a view's own coordinates is the part under test.
BMessage
mouse(uint32 what, BPoint where, int32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1)
{
	BMessage message(what);
	message.AddPoint("where", where);
	// A release reports no pressed buttons, whatever the caller passed or left to the default.
	message.AddInt32("buttons", what == B_MOUSE_UP ? 0 : buttons);
	message.AddInt32("modifiers", 0);
	if (what == B_MOUSE_DOWN)
		message.AddInt32("clicks", clicks);
	return message;
}

// Builds a key press with the whole character in "bytes" and one "byte" entry for each of its
// bytes, so "\xc3\xa9" gives one string and two entries. An empty string gives no "byte" entry at
// all.
BMessage
key(const char* bytes, int32 modifiers = 0)
{
	BMessage message(B_KEY_DOWN);
	message.AddString("bytes", bytes);
	for (const char* byte = bytes; *byte != 0; byte++)
		message.AddInt8("byte", static_cast<int8>(*byte));
	message.AddInt32("key", 0);
	// Going through uint8 keeps a high byte positive: 0xc3 becomes 195, not -61 where char is
	// signed. Only the first byte is carried.
	message.AddInt32("raw_char", static_cast<uint8>(bytes[0]));
	message.AddInt32("modifiers", modifiers);
	return message;
}

// Gives each test a fresh, unshown window, so views can be added before its thread runs. Once
// shown, the window is shared with that thread, and tests take its lock before looking at recorded
// state.
class WindowTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		// BRect edges are inclusive: 50 to 249 and 50 to 149 make 200 x 100 pixels, with bounds of
		// (0, 0, 199, 99).
		fWindow = new BWindow(BRect(50, 50, 249, 149), "test", B_TITLED_WINDOW, 0);
	}

	void
	TearDown() override
	{
		// Quit() needs the lock and deletes the window together with its attached views, so
		// neither the fixture nor the tests delete those.
		if (fWindow->Lock())
			fWindow->Quit();
	}

	void
	ShowAndWait()
	{
		fWindow->Show();
		sync_with(fWindow);
	}

	// Takes the message by value so that the temporaries from mouse() and key() can be passed
	// directly. The caller must not hold the window's lock, since the window's thread needs it to
	// dispatch.
	void
	Post(BMessage message)
	{
		// A failed ASSERT leaves only this helper; the calling test carries on with its next line.
		ASSERT_EQ(fWindow->PostMessage(&message), B_OK);
		sync_with(fWindow);
	}

	BWindow* fWindow;
};

TEST_F(WindowTest, MouseDownReachesTheViewUnderThePointerInItsCoordinates)
{
	// back fills the window from (0, 0), so its coordinates equal the window's; front is shifted
	// by (20, 10) inside it.
	ProbeView* back = new ProbeView(BRect(0, 0, 199, 99), "back");
	ProbeView* front = new ProbeView(BRect(20, 10, 69, 59), "front");
	fWindow->AddChild(back);
	back->AddChild(front);
	ShowAndWait();

	Post(mouse(B_MOUSE_DOWN, BPoint(30, 15), B_PRIMARY_MOUSE_BUTTON, 2));
	// The button is released outside: the view that took the press still gets the release.
	Post(mouse(B_MOUSE_UP, BPoint(150, 90)));
	// (100, 80) lies beyond front's right edge at 69 and bottom edge at 59, so this press belongs
	// to back.
	Post(mouse(B_MOUSE_DOWN, BPoint(100, 80)));

	fWindow->Lock();
	EXPECT_EQ(front->fEvents, (std::vector<std::string> { "down", "up" }));
	EXPECT_EQ(front->fClicks, 2);
	// The release at (150, 90) less front's origin (20, 10) gives (130, 80), which is outside
	// front's own bounds.
	EXPECT_EQ(front->fWhere, BPoint(130, 80));
	// Taken at the press and not touched by the release: (30, 15) less (20, 10) is (10, 5).
	EXPECT_EQ(front->fMouse, BPoint(10, 5)) << "GetMouse in the view's coordinates";
	EXPECT_EQ(front->fButtons, uint32(B_PRIMARY_MOUSE_BUTTON));
	EXPECT_EQ(back->fEvents, (std::vector<std::string> { "down" }));
	EXPECT_EQ(back->fWhere, BPoint(100, 80));
	// The window sits at (50, 50) on the screen.
	EXPECT_EQ(front->ConvertToScreen(BPoint(0, 0)), BPoint(70, 60));
	// The same sum backwards: 70 - 50 - 20 and 60 - 50 - 10 both come to 0.
	EXPECT_EQ(front->ConvertFromScreen(BPoint(70, 60)), BPoint(0, 0));

	// A hidden view lets clicks through to what is under it.
	front->Hide();
	// The lock has to go before the next Post(), or the window could not dispatch the message
	// being waited for.
	fWindow->Unlock();
	Post(mouse(B_MOUSE_DOWN, BPoint(30, 15)));
	Post(mouse(B_MOUSE_UP, BPoint(30, 15)));
	fWindow->Lock();
	// Still the two events from before it was hidden, so neither the new press nor its release
	// came here.
	EXPECT_EQ(front->fEvents.size(), 2u);
	EXPECT_EQ(back->fWhere, BPoint(30, 15));
	fWindow->Unlock();
}

TEST_F(WindowTest, MovesTellViewsWhenThePointerEntersAndLeaves)
{
	ProbeView* left = new ProbeView(BRect(0, 0, 49, 49), "left");
	ProbeView* right = new ProbeView(BRect(100, 0, 149, 49), "right");
	fWindow->AddChild(left);
	fWindow->AddChild(right);
	ShowAndWait();

	// The first move enters left, the second stays inside it, and the third makes one message
	// matter to two views: left is exited and right is entered.
	Post(mouse(B_MOUSE_MOVED, BPoint(10, 10), 0));
	Post(mouse(B_MOUSE_MOVED, BPoint(12, 10), 0));
	Post(mouse(B_MOUSE_MOVED, BPoint(110, 10), 0));
	// Pressed in the right view and dragged out: it keeps hearing, now outside.
	Post(mouse(B_MOUSE_DOWN, BPoint(120, 10)));
	// (20, 10) is over left, yet left hears nothing while right holds the press, so its list ends
	// with B_EXITED_VIEW.
	Post(mouse(B_MOUSE_MOVED, BPoint(20, 10)));
	Post(mouse(B_MOUSE_UP, BPoint(20, 10)));

	fWindow->Lock();
	EXPECT_EQ(
		left->fTransits, (std::vector<uint32> { B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW }));
	EXPECT_EQ(right->fTransits, (std::vector<uint32> { B_ENTERED_VIEW, B_OUTSIDE_VIEW }));
	EXPECT_EQ(right->fEvents, (std::vector<std::string> { "down", "up" }));
	fWindow->Unlock();
}

TEST_F(WindowTest, GeometryChangesApplyAtOnceAndReachTheHooks)
{
	// Keeps every call of the two frame hooks in order, so the test can tell one notification from
	// several. It replaces the fixture's window here, which is never shown.
	class HookWindow : public BWindow {
	public:
		HookWindow() :
			BWindow(BRect(10, 20, 109, 69), "hooks", B_TITLED_WINDOW, 0)
		{
		}

		void
		FrameMoved(BPoint where) override
		{
			fMoved.push_back(where);
		}

		void
		FrameResized(float width, float height) override
		{
			fResized.push_back(BPoint(width, height));
		}

		std::vector<BPoint> fMoved;
		std::vector<BPoint> fResized;
	};

	HookWindow* window = new HookWindow;
	window->Show();
	sync_with(window);

	// All changes are made under one lock, so the results read back below are what the calls
	// themselves did, not what some later message brought.
	window->Lock();
	window->MoveTo(200, 100);
	window->ResizeTo(149, 79);
	// ResizeTo() takes the distance between edges, not a pixel count: 200 + 149 = 349 and 100 + 79
	// = 179.
	EXPECT_EQ(window->Frame(), BRect(200, 100, 349, 179));
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 149, 79));
	// The arguments are minimum and maximum width, then minimum and maximum height. The current
	// 149 x 79 exceeds both maxima and is cut to 120 x 60 without another resize call.
	window->SetSizeLimits(50, 120, 30, 60);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 120, 60)) << "limits shrink a window that is too big";
	// Both values are below the minima of 50 and 30, so the request is raised to those.
	window->ResizeTo(10, 10);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 50, 30)) << "and keep it from getting too small";
	window->SetTitle("renamed");
	EXPECT_STREQ(window->Title(), "renamed");
	window->Minimize(true);
	EXPECT_TRUE(window->IsMinimized());
	window->Minimize(false);
	window->Unlock();
	sync_with(window);

	window->Lock();
	// One MoveTo() must give exactly one FrameMoved(). For resizes only the last size is checked,
	// so intermediate calls may be merged or not.
	EXPECT_EQ(window->fMoved, (std::vector<BPoint> { BPoint(200, 100) }));
	// This must stop the test on failure, because back() on an empty vector is undefined.
	ASSERT_FALSE(window->fResized.empty());
	EXPECT_EQ(window->fResized.back(), BPoint(50, 30));
	EXPECT_FALSE(window->IsMinimized());
	// Quits under the lock taken above; the window deletes itself, and the pointer is dead from
	// here on.
	window->Quit();
}

TEST_F(WindowTest, ResizeMovesChildrenByTheirResizingModes)
{
	// One row for each resizing mode. Moving edges shift by the full growth of 40 and 20, centred
	// views by half of it: 10 + 20 = 30 across and 10 + 10 = 20 down.
	struct Case {
		uint32 mode;
		BRect after;
		// Serves both as the view's name and as the text shown when its row fails.
		const char* why;
	};

	// Window 200 x 100 grows by 40 x 20; every view starts at (10, 10, 59, 39).
	const Case cases[] = {
		{ B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 59, 39), "stays at the left top" },
		{ B_FOLLOW_NONE, BRect(10, 10, 59, 39), "no rule behaves as left top" },
		{ B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 10, 99, 39), "keeps its distance to the right" },
		{ B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 99, 39), "stretches sideways" },
		{ B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 30, 59, 59),
			"keeps its distance to the bottom" },
		{ B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 59, 59), "stretches downwards" },
		{ B_FOLLOW_ALL, BRect(10, 10, 99, 59), "follows all four sides" },
		{ B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(30, 20, 79, 49), "stays centred" },
	};
	// Filled in the order of the table, so views[i] always belongs to cases[i].
	std::vector<ProbeView*> views;
	for (const Case& item : cases) {
		ProbeView* view =
			new ProbeView(BRect(10, 10, 59, 39), item.why, item.mode, B_WILL_DRAW | B_FRAME_EVENTS);
		fWindow->AddChild(view);
		views.push_back(view);
	}
	// A grandchild follows its own parent, which follows the window.
	ProbeView* inner =
		new ProbeView(BRect(5, 5, 14, 14), "inner", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	// Index 6 is the B_FOLLOW_ALL row, the one that grows both ways. Reordering the table means
	// changing this index and the one in the fResized check.
	views[6]->AddChild(inner);
	ShowAndWait();

	fWindow->Lock();
	fWindow->ResizeBy(40, 20);
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 239, 119));
	for (size_t i = 0; i < views.size(); i++)
		EXPECT_EQ(views[i]->Frame(), cases[i].after) << cases[i].why;
	// The parent grows by 40 x 20 like the window, so a child tied to its right and bottom moves
	// from (5, 5) to (45, 25) and keeps its size.
	EXPECT_EQ(inner->Frame(), BRect(45, 25, 54, 34));
	// Width and height are edge distances: 99 - 10 = 89 and 59 - 10 = 49.
	EXPECT_EQ(views[6]->fResized, BPoint(89, 49)) << "B_FRAME_EVENTS views hear of it";
	fWindow->Unlock();

	// A resize coming from the desktop goes the same way.
	BMessage resized(B_WINDOW_RESIZED);
	// 199 x 99 is the size the window started with, so every view has to return to its first
	// frame, which also shows that no rounding error builds up.
	resized.AddInt32("width", 199);
	resized.AddInt32("height", 99);
	Post(resized);
	fWindow->Lock();
	for (size_t i = 0; i < views.size(); i++)
		EXPECT_EQ(views[i]->Frame(), BRect(10, 10, 59, 39)) << cases[i].why;
	fWindow->Unlock();
}

TEST_F(WindowTest, TabMovesTheFocusAmongNavigableViews)
{
	// Only first, nested, hidden and last carry B_NAVIGABLE; plain and group do not, though group
	// must still be searched for navigable children.
	ProbeView* first = new ProbeView(BRect(0, 0, 9, 9), "first", 0, B_NAVIGABLE);
	ProbeView* plain = new ProbeView(BRect(10, 0, 19, 9), "plain", 0, 0);
	ProbeView* group = new ProbeView(BRect(20, 0, 99, 49), "group", 0, 0);
	ProbeView* nested = new ProbeView(BRect(0, 0, 9, 9), "nested", 0, B_NAVIGABLE);
	ProbeView* hidden = new ProbeView(BRect(30, 0, 39, 9), "hidden", 0, B_NAVIGABLE);
	ProbeView* last = new ProbeView(BRect(40, 0, 49, 9), "last", 0, B_NAVIGABLE);
	fWindow->AddChild(first);
	fWindow->AddChild(plain);
	fWindow->AddChild(group);
	group->AddChild(nested);
	group->AddChild(hidden);
	// The view stays attached and navigable, so being hidden is the only reason for Tab to skip
	// it.
	hidden->Hide();
	fWindow->AddChild(last);
	ShowAndWait();

	// Given the keyboard with no focus view, the window hands it to the first navigable one.
	first->MakeFocus(true);
	// The first Tab goes from first into group to nested, the second from nested out to last.
	Post(key("\t"));
	Post(key("\t"));
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), last) << "plain and hidden views are passed over";
	EXPECT_EQ(nested->fFocusChanges, 2) << "nested got the focus and gave it up";
	// The focus view gets the Tab in KeyDown() as well; moving the focus does not swallow it.
	EXPECT_TRUE(first->fTyped.find('\t') != std::string::npos);
	fWindow->Unlock();

	Post(key("\t"));
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), first) << "wraps around";
	fWindow->Unlock();

	// The focus is on first, so going backwards has to wrap to last.
	Post(key("\t", B_SHIFT_KEY));
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), last) << "Shift goes backwards";
	EXPECT_FALSE(first->IsFocus());
	fWindow->Unlock();
}

TEST_F(WindowTest, AKeyFilterChangesOrDropsKeysBeforeTheViewSeesThem)
{
	ProbeView* field = new ProbeView(BRect(0, 0, 99, 19), "field", 0, B_NAVIGABLE);
	fWindow->AddChild(field);

	// Stands between the window and the view's KeyDown(): it drops "!", turns each printable
	// character into one asterisk, and lets control characters through unchanged.
	struct Mask : BMessageFilter {
		Mask() :
			BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN)
		{
		}

		filter_result
		Filter(BMessage* message, BHandler**) override
		{
			int8 byte = 0;
			message->FindInt8("byte", &byte);
			if (byte == '!')
				return B_SKIP_MESSAGE;
			// Compared as unsigned, or the lead byte 0xc3 would count as -61 and pass for a
			// control character.
			if (static_cast<uint8>(byte) >= ' ') {
				message->ReplaceString("bytes", "*");
				message->ReplaceInt8("byte", '*');
				// Removing index 1 moves later entries down, so the same index is removed until
				// none is left. A two-byte character then has one "byte" entry, matching the
				// single asterisk in "bytes".
				while (message->RemoveData("byte", 1) == B_OK) { }
			}
			return B_DISPATCH_MESSAGE;
		}
	};

	// The view takes over the filter, so the test does not delete it.
	field->AddFilter(new Mask);
	field->MakeFocus(true);
	ShowAndWait();

	Post(key("a"));
	Post(key("!"));
	Post(key("\xc3\xa9"));
	Post(key("\x1c"));
	fWindow->Lock();
	// "a" and the two-byte character give one asterisk each, "!" gives nothing, and 0x1c is below
	// the space and arrives as it was.
	EXPECT_EQ(field->fTyped, "**\x1c");
	fWindow->Unlock();
}

TEST_F(WindowTest, EnterPressesTheDefaultButtonWhereverTheFocusIs)
{
	// Counts the button's messages. It runs in the window's thread, so fPressed is read under the
	// window's lock.
	struct Counter : BHandler {
		Counter() :
			BHandler("counter")
		{
		}

		void
		MessageReceived(BMessage* message) override
		{
			if (message->what == 'okay')
				fPressed++;
		}

		int32 fPressed = 0;
	};

	Counter* counter = new Counter;
	// The handler needs a looper before it can be a target, so it joins the window ahead of
	// SetTarget().
	fWindow->AddHandler(counter);
	ProbeView* field = new ProbeView(BRect(0, 0, 99, 19), "field", 0, B_NAVIGABLE);
	BButton* button = new BButton(BRect(110, 0, 189, 24), "ok", "OK", new BMessage('okay'));
	fWindow->AddChild(field);
	fWindow->AddChild(button);
	button->SetTarget(counter);
	fWindow->SetDefaultButton(button);
	field->MakeFocus(true);
	ShowAndWait();

	Post(key("\n"));
	// An ordinary key shows that the field still has the focus and that only Enter was diverted.
	Post(key("x"));
	fWindow->Lock();
	EXPECT_EQ(counter->fPressed, 1);
	EXPECT_EQ(field->fTyped, "x") << "the focus view never saw the Enter";
	EXPECT_TRUE(button->IsDefault());
	fWindow->SetDefaultButton(nullptr);
	EXPECT_FALSE(button->IsDefault());
	fWindow->Unlock();

	Post(key("\n"));
	fWindow->Lock();
	EXPECT_EQ(counter->fPressed, 1) << "without a default button Enter goes to the focus view";
	EXPECT_EQ(field->fTyped, "x\n");
	// The handler must leave the window, under its lock, before it is deleted; otherwise the
	// window would keep a pointer to freed memory.
	fWindow->RemoveHandler(counter);
	fWindow->Unlock();
	delete counter;
}

TEST(WindowTypes, EachTypeHasItsLookAndFeel)
{
	struct Case {
		window_type type;
		window_look look;
		bool modal;
	};

	const Case cases[] = {
		{ B_TITLED_WINDOW, B_TITLED_WINDOW_LOOK, false },
		{ B_DOCUMENT_WINDOW, B_DOCUMENT_WINDOW_LOOK, false },
		{ B_MODAL_WINDOW, B_MODAL_WINDOW_LOOK, true },
		{ B_BORDERED_WINDOW, B_BORDERED_WINDOW_LOOK, false },
		{ B_NO_BORDER_WINDOW, B_NO_BORDER_WINDOW_LOOK, false },
	};
	for (const Case& item : cases) {
		// Show() is not called, so no window thread runs and the getters can be read without
		// taking a lock.
		BWindow* window = new BWindow(BRect(0, 0, 49, 49), "typed", item.type,
			B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_ALL_WORKSPACES);
		EXPECT_EQ(window->Type(), item.type);
		EXPECT_EQ(window->Look(), item.look);
		EXPECT_EQ(window->IsModal(), item.modal);
		EXPECT_EQ(window->Workspaces(), uint32(B_ALL_WORKSPACES));
		// Exactly the flags passed in: the type must not add any to what Flags() reports.
		EXPECT_EQ(window->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
		// Never shown: still locked by its maker, which may quit it.
		window->Quit();
	}
}

TEST(WindowList, QuittingAllWindowsAsksEachAndStopsAtARefusal)
{
	// Gives a fixed answer when asked to quit, so one window can agree and the other refuse.
	struct Asked : BWindow {
		Asked(bool agree) :
			BWindow(BRect(0, 0, 99, 99), "asked", B_TITLED_WINDOW, 0),
			fAgree(agree)
		{
		}

		bool
		QuitRequested() override
		{
			return fAgree;
		}

		bool fAgree;
	};

	Asked* agreeing = new Asked(true);
	Asked* refusing = new Asked(false);
	agreeing->Show();
	refusing->Show();
	// Messengers are used because a window that quits deletes itself; IsValid() can still be asked
	// afterwards, while the raw pointer could not be touched.
	BMessenger first(nullptr, agreeing);
	BMessenger second(nullptr, refusing);

	EXPECT_FALSE(BPrivate::quit_all_windows(false));
	EXPECT_FALSE(first.IsValid()) << "the window that agreed is gone";
	EXPECT_TRUE(second.IsValid()) << "the one that refused stays";

	// When the application ends no window may outlive it.
	EXPECT_TRUE(BPrivate::quit_all_windows(true));
	// fAgree is still false here, so with true the refusal no longer counts.
	EXPECT_FALSE(second.IsValid());
}

TEST_F(WindowTest, ScriptingReachesTheWindowAndItsViews)
{
	ProbeView* panel = new ProbeView(BRect(5, 5, 104, 54), "panel");
	panel->AddChild(new ProbeView(BRect(1, 2, 11, 12), "inner"));
	fWindow->AddChild(panel);
	ShowAndWait();
	BMessenger window(nullptr, fWindow);

	BMessage get(B_GET_PROPERTY);
	get.AddSpecifier("Minimize");
	BMessage reply;
	// Both time-outs are in microseconds, one second to deliver and one to wait for the reply. The
	// lock is not held, as the window's thread needs it to answer.
	ASSERT_EQ(window.SendMessage(&get, &reply, 1000000, 1000000), B_OK);
	// Starts as the opposite of the expected value, so a reply that fills in nothing fails the
	// check.
	bool minimized = true;
	EXPECT_EQ(reply.FindBool("result", &minimized), B_OK);
	EXPECT_FALSE(minimized);

	BMessage set(B_SET_PROPERTY);
	set.AddBool("data", true);
	set.AddSpecifier("Minimize");
	ASSERT_EQ(window.SendMessage(&set, &reply, 1000000, 1000000), B_OK);
	fWindow->Lock();
	EXPECT_TRUE(fWindow->IsMinimized());
	fWindow->Unlock();

	// "View" 0 is the window's first view, then "View" by name one of its children.
	BMessage frame(B_GET_PROPERTY);
	frame.AddSpecifier("Frame");
	// Specifiers are resolved from the last one added: view 0 is panel, then "inner" among its
	// children, then the Frame property of that view.
	frame.AddSpecifier("View", "inner");
	frame.AddSpecifier("View", static_cast<int32>(0));
	ASSERT_EQ(window.SendMessage(&frame, &reply, 1000000, 1000000), B_OK);
	BRect result;
	EXPECT_EQ(reply.FindRect("result", &result), B_OK);
	// The frame is in the parent's coordinates, so panel's own offset of (5, 5) does not appear.
	EXPECT_EQ(result, BRect(1, 2, 11, 12));

	BMessage missing(B_GET_PROPERTY);
	missing.AddSpecifier("Frame");
	missing.AddSpecifier("View", static_cast<int32>(7));
	// Sending succeeds because a reply did arrive; that there is no view 7 shows only in the
	// reply's code.
	ASSERT_EQ(window.SendMessage(&missing, &reply, 1000000, 1000000), B_OK);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
}

} // namespace
