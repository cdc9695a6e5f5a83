// The desktop's side: input made up as the display receives it from the desktop becomes the
// kit's messages, and the close control becomes a quit request.

#include "WindowSync.h"

#include <AppDefs.h>
#include <DesktopInput.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One input message's fields, copied while the window dispatches it, so that the test can read
// them once the message itself is gone.
struct Seen {
	uint32 what;
	BPoint where;
	int32 buttons;
	int32 modifiers;
	int32 clicks;
	std::string bytes;
	int32 rawChar;
};

class RecordingView : public BView {
public:
	RecordingView(BRect frame) :
		BView(frame, "recording", B_FOLLOW_ALL, B_NAVIGABLE)
	{
	}

	void
	MouseDown(BPoint) override
	{
		Record();
	}

	void
	MouseUp(BPoint) override
	{
		Record();
	}

	void
	KeyDown(const char*, int32) override
	{
		Record();
	}

	void
	MessageReceived(BMessage* message) override
	{
		// Command-C reaches the view as B_COPY and not through KeyDown, so it is counted here and
		// leaves no entry in fSeen.
		if (message->what == B_COPY)
			fCopies++;
		BView::MessageReceived(message);
	}

	void
	Record()
	{
		BMessage* message = Window()->CurrentMessage();
		// Position, buttons and modifiers start at -1 because 0 is a real answer for them: after a
		// release the test expects buttons to be exactly 0.
		Seen seen = { message->what, BPoint(-1, -1), -1, -1, 0, "", 0 };
		message->FindPoint("where", &seen.where);
		message->FindInt32("buttons", &seen.buttons);
		message->FindInt32("modifiers", &seen.modifiers);
		message->FindInt32("clicks", &seen.clicks);
		const char* bytes = nullptr;
		// A null pointer must not reach std::string, so a message without "bytes" leaves the text
		// empty.
		if (message->FindString("bytes", &bytes) == B_OK)
			seen.bytes = bytes;
		message->FindInt32("raw_char", &seen.rawChar);
		fSeen.push_back(seen);
	}

	std::vector<Seen> fSeen;
	int32 fCopies = 0;
};

class StubbornWindow : public BWindow {
public:
	StubbornWindow() :
		BWindow(BRect(60, 60, 259, 159), "stubborn", B_TITLED_WINDOW, 0)
	{
	}

	bool
	QuitRequested() override
	{
		fAsked++;
		// Refusing keeps the window alive after desktop.Close(), so the test can still lock it,
		// read the records and end it with Quit().
		return false;
	}

	int32 fAsked = 0;
};

TEST(DisplayInput, ClicksAndKeysFromTheDesktopArriveAsKitMessages)
{
	StubbornWindow* window = new StubbornWindow;
	RecordingView* view = new RecordingView(BRect(20, 10, 119, 59));
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	sync_with(window);
	BPrivate::DesktopInput desktop(window);
	using Input = BPrivate::DesktopInput;
	ASSERT_TRUE(
		desktop.Mouse(Input::kMouseDown, BPoint(30, 15), B_SECONDARY_MOUSE_BUTTON, B_SHIFT_KEY));
	ASSERT_TRUE(desktop.Mouse(Input::kMouseUp, BPoint(31, 16), B_SECONDARY_MOUSE_BUTTON, 0));
	ASSERT_TRUE(desktop.Mouse(Input::kMouseDown, BPoint(31, 16), B_PRIMARY_MOUSE_BUTTON, 0));
	ASSERT_TRUE(desktop.Mouse(Input::kMouseUp, BPoint(31, 16), B_PRIMARY_MOUSE_BUTTON, 0));
	ASSERT_TRUE(desktop.Mouse(Input::kMouseDown, BPoint(31, 16), B_PRIMARY_MOUSE_BUTTON, 0));
	ASSERT_TRUE(desktop.Key("A", B_SHIFT_KEY));
	ASSERT_TRUE(desktop.Key("\xc3\xa9", 0));
	const char backspace[] = { B_BACKSPACE, 0 };
	ASSERT_TRUE(desktop.Key(backspace, 0));
	ASSERT_TRUE(desktop.Key("c", B_COMMAND_KEY));
	ASSERT_TRUE(desktop.InputMethod("\xe6\x97\xa5\xf0\x9f\x98\x80"));
	ASSERT_TRUE(desktop.Close());
	sync_with(window);

	ASSERT_TRUE(window->Lock());
	// Five mouse events, three plain keys and two composed characters make ten; Command-C is
	// counted in fCopies instead.
	ASSERT_EQ(view->fSeen.size(), 10u);
	const std::vector<Seen>& seen = view->fSeen;
	EXPECT_EQ(seen[0].what, uint32(B_MOUSE_DOWN));
	// The view starts at (20, 10) in the window, so the window point (30, 15) becomes (10, 5).
	EXPECT_EQ(seen[0].where, BPoint(10, 5)) << "in the view's coordinates";
	EXPECT_EQ(seen[0].buttons, B_SECONDARY_MOUSE_BUTTON);
	EXPECT_TRUE((seen[0].modifiers & B_SHIFT_KEY) != 0);
	EXPECT_EQ(seen[0].clicks, 1);
	EXPECT_EQ(seen[1].what, uint32(B_MOUSE_UP));
	EXPECT_EQ(seen[1].buttons, 0) << "no button is held after the release";
	EXPECT_EQ(seen[2].clicks, 1) << "another button starts a new count";
	// Entries 2 and 4 are primary presses at the same point (31, 16): the first counts 1 after the
	// secondary press, the next 2.
	EXPECT_EQ(seen[4].clicks, 2) << "a second click in place is a double click";
	EXPECT_EQ(seen[5].bytes, "A");
	// The raw character is the key without its modifiers, hence lower case although Shift was
	// held.
	EXPECT_EQ(seen[5].rawChar, 'a');
	EXPECT_EQ(seen[6].bytes, "\xc3\xa9");
	EXPECT_EQ(seen[7].bytes, std::string(1, B_BACKSPACE));
	EXPECT_EQ(view->fCopies, 1) << "Command-C is the copy shortcut";
	// Composed text comes as one key per character, a character outside the BMP included.
	EXPECT_EQ(seen[8].bytes, "\xe6\x97\xa5");
	EXPECT_EQ(seen[9].bytes, "\xf0\x9f\x98\x80");
	EXPECT_EQ(window->fAsked, 1) << "the close control asks the window";
	window->Quit();
}

TEST(DisplayInput, AResizeOnTheDesktopResizesTheWindowOnce)
{
	class Sized : public BWindow {
	public:
		Sized() :
			BWindow(BRect(40, 40, 139, 89), "sized", B_TITLED_WINDOW, 0)
		{
		}

		void
		FrameResized(float width, float height) override
		{
			fResized.push_back(BPoint(width, height));
		}

		std::vector<BPoint> fResized;
	};

	Sized* window = new Sized;
	BView* stretch = new BView(BRect(10, 10, 89, 39), "stretch", B_FOLLOW_ALL, 0);
	window->AddChild(stretch);
	window->Show();
	sync_with(window);

	// Made by the program: the desktop's echo of the new size is not a second resize.
	window->Lock();
	// ResizeTo takes the distance between edges, so 119 by 59 means 120 by 60 pixels, while the
	// desktop's Resize below takes pixels: 160 by 90 gives bounds up to 159 and 89.
	window->ResizeTo(119, 59);
	window->Unlock();
	sync_with(window);
	BPrivate::DesktopInput desktop(window);
	ASSERT_TRUE(desktop.Mouse(BPrivate::DesktopInput::kMouseMoved, BPoint(1, 1), 0, 0));
	sync_with(window);

	ASSERT_TRUE(desktop.Resize(160, 90));
	sync_with(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 159, 89));
	// From first size to last the window grew by 60 and 40, and a view following all sides moves
	// its right and bottom edges as much: 89 + 60 = 149, 39 + 40 = 79.
	EXPECT_EQ(stretch->Frame(), BRect(10, 10, 149, 79));
	// An echo reported as a resize would add a further entry, so the whole list is compared.
	EXPECT_EQ(window->fResized, (std::vector<BPoint> { BPoint(119, 59), BPoint(159, 89) }));
	window->Quit();
}

// Resized and limited at once: the window's own notices of the sizes on the way, and the
// desktop's reports of them, come after the last was asked, and none is the desktop trying a
// size. The first is under the limits, which the window would otherwise keep by asking for the
// limit, ending smaller on the desktop than the kit draws it (its right side cut off).
TEST(DisplayInput, LateReportsOfTheWindowsOwnSizesChangeNothing)
{
	BWindow* window = new BWindow(BRect(40, 40, 439, 239), "limited", B_TITLED_WINDOW, 0);
	window->Show();
	sync_with(window);
	ASSERT_TRUE(window->Lock());
	window->ResizeTo(99, 49);
	window->SetSizeLimits(299, 4096, 99, 4096);
	window->SetSizeLimits(199, 4096, 79, 4096);
	window->Unlock();

	// Whatever the window asked in turn has reached the desktop, and the desktop's answer the
	// window.
	BPrivate::DesktopInput desktop(window);
	int32 width = 0;
	int32 height = 0;
	for (int pass = 0; pass < 3; pass++) {
		sync_with(window);
		ASSERT_TRUE(desktop.Size(&width, &height));
	}
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 299, 99));
	EXPECT_EQ(BRect(0, 0, width - 1, height - 1), window->Bounds()) << "the desktop's size";
	window->Quit();
}

// Where a window manager reports a window while it maps it is the way to its place: the window
// hears only of the place it ends at, and only when that is not where it asked to be.
TEST(DisplayInput, ReportsWhileTheDesktopMapsAWindowAreNoMoves)
{
	class Placed : public BWindow {
	public:
		Placed() :
			BWindow(BRect(300, 250, 399, 299), "placed", B_TITLED_WINDOW, 0)
		{
		}

		void
		FrameMoved(BPoint where) override
		{
			fMoved.push_back(where);
		}

		std::vector<BPoint> fMoved;
	};

	Placed* window = new Placed;
	window->Show();
	sync_with(window);
	BPrivate::DesktopInput desktop(window);
	ASSERT_TRUE(desktop.Map({ BPoint(0, 0), BPoint(300, 250) }));
	sync_with(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(window->fMoved.empty());
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(300, 250));
	window->Unlock();

	ASSERT_TRUE(desktop.Map({ BPoint(0, 0), BPoint(120, 80) }));
	sync_with(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->fMoved, std::vector<BPoint> { BPoint(120, 80) });
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(120, 80));
	window->Quit();
}

} // namespace
