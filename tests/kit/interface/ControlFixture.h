#ifndef CONTROL_FIXTURE_H
#define CONTROL_FIXTURE_H

// A shown window and a recorder standing in for the application, with input posted to the window
// the way the display posts it: the controls see exactly what a user's clicks and keys give them.

#include "MessageRecorder.h"
#include "WaitUntil.h"

#include <AppDefs.h>
#include <DesktopInput.h>
#include <DesktopPicture.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

class ControlFixture : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		fRecorder = new MessageRecorder();
		fRecorder->Run();
		// A new window is locked by its maker until it is shown: add the views, then Show().
		fWindow = new BWindow(BRect(100, 100, 419, 339), "controls", B_TITLED_WINDOW, 0);
		fPanel = new BView(fWindow->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		fPanel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		fWindow->AddChild(fPanel);
	}

	void
	TearDown() override
	{
		// A test that quit every window has none left to quit.
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		fRecorder->Stop();
	}

	void
	Show()
	{
		fWindow->Show();
		Sync(fWindow);
	}

	// Returns once the window has handled everything posted to it before.
	static void
	Sync(BLooper* looper)
	{
		BMessage reply;
		ASSERT_EQ(BMessenger(looper).SendMessage('sync', &reply), B_OK);
	}

	// What the desktop window itself shows, once the window has handed over what it drew.
	BPrivate::DesktopPicture
	Shown()
	{
		Sync(fWindow);
		BPrivate::DesktopPicture picture;
		EXPECT_EQ(picture.Grab(fWindow), B_OK);
		return picture;
	}

	// The recorder keeps what it gets and answers nothing: a marker message shows it is done.
	void
	SyncRecorder()
	{
		fRecorder->PostMessage('rsyn');
		ASSERT_TRUE(fRecorder->WaitFor('rsyn'));
	}

	static BPoint
	InWindow(BView* view, BPoint where)
	{
		BWindow* window = view->Window();
		window->Lock();
		BPoint point = window->ConvertFromScreen(view->ConvertToScreen(where));
		window->Unlock();
		return point;
	}

	static BPoint
	CentreOf(BView* view)
	{
		view->Window()->Lock();
		BRect bounds = view->Bounds();
		view->Window()->Unlock();
		return BPoint(
			floorf((bounds.left + bounds.right) / 2), floorf((bounds.top + bounds.bottom) / 2));
	}

	static void
	PostMouse(BWindow* window, uint32 what, BPoint where, int32 clicks = 1)
	{
		BMessage message(what);
		message.AddPoint("where", where);
		message.AddInt32("buttons", what == B_MOUSE_UP ? 0 : B_PRIMARY_MOUSE_BUTTON);
		message.AddInt32("modifiers", 0);
		if (what == B_MOUSE_DOWN)
			message.AddInt32("clicks", clicks);
		window->PostMessage(&message);
	}

	// A click in view coordinates: down and up at the same place.
	static void
	Click(BView* view, BPoint where)
	{
		BPoint point = InWindow(view, where);
		PostMouse(view->Window(), B_MOUSE_DOWN, point);
		PostMouse(view->Window(), B_MOUSE_UP, point);
	}

	static void
	Click(BView* view)
	{
		Click(view, CentreOf(view));
	}

	static void
	Type(BWindow* window, const char* bytes, int32 modifiers = 0)
	{
		BMessage message(B_KEY_DOWN);
		message.AddString("bytes", bytes);
		for (size_t i = 0; i < strlen(bytes); i++)
			message.AddInt8("byte", (int8)bytes[i]);
		message.AddInt32("key", 0);
		message.AddInt32("raw_char", (uint8)bytes[0]);
		message.AddInt32("modifiers", modifiers);
		window->PostMessage(&message);
	}

	// How many pixels of a window rect, as the desktop window shows them, match.
	template <typename Matches>
	static int32
	CountShown(BWindow* window, BRect rect, Matches matches)
	{
		Sync(window);
		BPrivate::DesktopPicture picture;
		EXPECT_EQ(picture.Grab(window), B_OK);
		int32 count = 0;
		// Outside the window there is nothing to see.
		rect = rect & window->Bounds();
		for (float y = rect.top; y <= rect.bottom; y++) {
			for (float x = rect.left; x <= rect.right; x++)
				count += matches(picture.At(x, y)) ? 1 : 0;
		}
		return count;
	}

	// Dark pixels, as text and the caret are.
	static int32
	DarkPixels(BWindow* window, BRect rect)
	{
		return CountShown(window, rect,
			[](rgb_color color) { return color.red + color.green + color.blue < 3 * 100; });
	}

	// Pixels of a colour, give or take a little.
	static int32
	PixelsOf(BWindow* window, BRect rect, rgb_color wanted, int tolerance = 8)
	{
		return CountShown(window, rect, [wanted, tolerance](rgb_color color) {
			return std::abs(color.red - wanted.red) <= tolerance
				&& std::abs(color.green - wanted.green) <= tolerance
				&& std::abs(color.blue - wanted.blue) <= tolerance;
		});
	}

	// The keyboard navigation colour of focus rings and marks.
	static int32
	RingPixels(BWindow* window, BRect rect)
	{
		return PixelsOf(window, rect, ui_color(B_KEYBOARD_NAVIGATION_COLOR), 12);
	}

	// The view's frame in window coordinates.
	static BRect
	FrameInWindow(BView* view)
	{
		BWindow* window = view->Window();
		window->Lock();
		BRect frame = window->ConvertFromScreen(view->ConvertToScreen(view->Bounds()));
		window->Unlock();
		return frame;
	}

	// The desktop activates a shown window on its own; a test waits for that before it changes
	// the state itself.
	static bool
	WaitUntilActive(BWindow* window)
	{
		return wait_until([&] {
			window->Lock();
			bool active = window->IsActive();
			window->Unlock();
			return active;
		});
	}

	// The desktop giving the window the keyboard or taking it away, through its desktop window.
	static void
	Activate(BWindow* window, bool active)
	{
		ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(active));
		Sync(window);
	}

	BWindow* fWindow = nullptr;
	BView* fPanel = nullptr;
	MessageRecorder* fRecorder = nullptr;
};

#endif // CONTROL_FIXTURE_H
