// The wheel and the bars: a wheel message scrolls the bar of the view under the pointer, and a
// bar and its view keep each other in step without anything shared between bars.

#include "ControlFixture.h"

#include <DesktopInput.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextView.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks that wheel input moves a view and its scroll bar together, and that bars on separate
// threads do not disturb each other. Most tests put a 60-line text from long_text into a
// BScrollView, turn the wheel, wait for the window with Sync and then compare scroll positions
// under the window's lock. The wheel arrives either as a message posted by the fixture's Wheel or
// through DesktopInput. Expected positions are multiples of the bar's own steps, three small steps
// to a notch, so no pixel distance is fixed here.
BTextView*
long_text(BRect frame, const char* name)
{
	BTextView* text = new BTextView(frame, name, frame.OffsetToCopy(0, 0).InsetByCopy(2, 2), 0);
	std::string lines;
	for (int32 i = 0; i < 60; i++)
		lines += "line " + std::to_string(i) + "\n";
	text->SetText(lines.c_str());
	return text;
}

} // namespace

class ScrollBarTest : public ControlFixture {
protected:
	// The pointer comes to rest at the view's centre, then the wheel turns.
	void
	Wheel(BView* over, float deltaX, float deltaY, int32 modifiers = 0)
	{
		// The move has to be queued before the wheel message, which carries no position of its
		// own: the pointer's last place decides which view scrolls. Sync then waits until both are
		// handled.
		PostMouse(fWindow, B_MOUSE_MOVED, InWindow(over, CentreOf(over)));
		BMessage wheel(B_MOUSE_WHEEL_CHANGED);
		wheel.AddFloat("be:wheel_delta_x", deltaX);
		wheel.AddFloat("be:wheel_delta_y", deltaY);
		wheel.AddInt32("modifiers", modifiers);
		fWindow->PostMessage(&wheel);
		Sync(fWindow);
	}
};

TEST_F(ScrollBarTest, TheWheelScrollsTheViewUnderThePointer)
{
	BTextView* left = long_text(BRect(10, 10, 140, 150), "left");
	BTextView* right = long_text(BRect(170, 10, 290, 150), "right");
	BScrollView* leftScroll = new BScrollView("left scroll", left, 0, 0, false, true);
	BScrollView* rightScroll = new BScrollView("right scroll", right, 0, 0, true, true);
	fPanel->AddChild(leftScroll);
	fPanel->AddChild(rightScroll);
	right->SetWordWrap(false);
	// The length of 66 counts the closing newline. With word wrap off the line stays in one piece
	// and gives the horizontal bar a range to scroll.
	right->Insert(0, "a line far wider than the view it is shown in, to scroll sideways\n", 66);
	Show();

	fWindow->Lock();
	BScrollBar* leftBar = left->ScrollBar(B_VERTICAL);
	BScrollBar* rightBar = right->ScrollBar(B_VERTICAL);
	BScrollBar* sideways = right->ScrollBar(B_HORIZONTAL);
	float small, large;
	// These steps are read from the right bar but also used for the left text's expected
	// positions, so both bars need equal steps.
	rightBar->GetSteps(&small, &large);
	float sidewaysSmall, sidewaysLarge;
	sideways->GetSteps(&sidewaysSmall, &sidewaysLarge);
	fWindow->Unlock();

	// Positions carry over from one step to the next, so the order matters. The right text goes
	// down two notches to 6 * small, then up one to 3 * small, and keeps that while the left text
	// scrolls. In the last step ten notches up would pass the top by far, so it stops at 0.
	struct Step {
		const char* what;
		BView* over;
		float deltaX, deltaY;
		int32 modifiers;
		float leftTop, rightTop, rightLeft; // scroll positions after the step
	} steps[] = {
		{ "two notches down over the right text", right, 0, 2, 0, 0, 6 * small, 0 },
		{ "one notch up over the right text", right, 0, -1, 0, 0, 3 * small, 0 },
		{ "over the left text's bar", leftBar, 0, 1, 0, 3 * small, 3 * small, 0 },
		{ "with Shift, a page", left, 0, 1, B_SHIFT_KEY, 3 * small + large, 3 * small, 0 },
		{ "sideways", right, 1, 0, 0, 3 * small + large, 3 * small, 3 * sidewaysSmall },
		{ "past the top stops there", right, -1, -10, 0, 3 * small + large, 0, 0 },
	};

	for (const Step& step : steps) {
		Wheel(step.over, step.deltaX, step.deltaY, step.modifiers);
		fWindow->Lock();
		EXPECT_EQ(left->Bounds().top, step.leftTop) << step.what;
		EXPECT_EQ(leftBar->Value(), step.leftTop) << step.what;
		EXPECT_EQ(right->Bounds().top, step.rightTop) << step.what;
		EXPECT_EQ(rightBar->Value(), step.rightTop) << step.what;
		EXPECT_EQ(right->Bounds().left, step.rightLeft) << step.what;
		fWindow->Unlock();
	}
}

TEST_F(ScrollBarTest, TheWheelOverAViewWithoutBarsScrollsTheViewAroundIt)
{
	BTextView* text = long_text(BRect(10, 10, 140, 150), "text");
	BScrollView* scroll = new BScrollView("scroll", text, 0, 0, false, true);
	// The badge is a child of the text and has no bars, so the wheel over its centre has to be
	// passed up to the text.
	BView* badge = new BView(BRect(5, 5, 40, 25), "badge", B_FOLLOW_NONE, B_WILL_DRAW);
	text->AddChild(badge);
	fPanel->AddChild(scroll);
	Show();

	Wheel(badge, 0, 1);
	fWindow->Lock();
	float small, large;
	text->ScrollBar(B_VERTICAL)->GetSteps(&small, &large);
	EXPECT_EQ(text->Bounds().top, 3 * small);
	fWindow->Unlock();
}

TEST_F(ScrollBarTest, TheDesktopsWheelReachesTheViewUnderThePointer)
{
	BTextView* text = long_text(BRect(10, 10, 140, 150), "text");
	fPanel->AddChild(new BScrollView("scroll", text, 0, 0, false, true));
	Show();
	fWindow->Lock();
	float small, large;
	text->ScrollBar(B_VERTICAL)->GetSteps(&small, &large);
	fWindow->Unlock();

	BPrivate::DesktopInput desktop(fWindow);
	BPoint over = InWindow(text, CentreOf(text));
	ASSERT_TRUE(desktop.Mouse(BPrivate::DesktopInput::kMouseMoved, over, 0));
	ASSERT_TRUE(desktop.Wheel(over, 0, 1));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(text->Bounds().top, 3 * small) << "a notch towards the user scrolls down";
	fWindow->Unlock();
	// Scrolls back to 0 first, so that the 3 * small expected after the pointer's return can only
	// come from the last wheel turn.
	ASSERT_TRUE(desktop.Wheel(over, 0, -1));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(text->Bounds().top, 0);
	fWindow->Unlock();

	// Away to another window and back, with no move in this one since: the wheel still finds
	// the view, without a click first.
	ASSERT_TRUE(desktop.Leave());
	ASSERT_TRUE(desktop.Enter(over));
	ASSERT_TRUE(desktop.Wheel(over, 0, 1));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(text->Bounds().top, 3 * small) << "the wheel after the pointer came back";
	fWindow->Unlock();
}

// Bars are made and scrolled on many threads at once, as every window builds its own; a race
// checker sees anything they share.
TEST(ScrollBar, BarsMadeOnManyThreadsFollowOnlyTheirOwnView)
{
	std::vector<std::thread> threads;
	// Each thread writes only its own element and the vector is read after the joins, so no lock
	// is needed.
	std::vector<int> failures(4, 0);
	for (int32 t = 0; t < 4; t++) {
		threads.emplace_back([t, &failures] {
			for (int32 i = 0; i < 50; i++) {
				BView view(BRect(0, 0, 99, 99), "target", B_FOLLOW_NONE, 0);
				// Declared after the view, so the bar is destroyed first and its target outlives
				// it.
				BScrollBar bar(BRect(0, 0, 13, 99), "bar", &view, 0, 1000, B_VERTICAL);
				// Each thread has its own range of values, 10 to 59 for the first and 310 to 359
				// for the last, so a position leaking from another thread's bar would show. All
				// lie within the bar's 0 to 1000.
				view.ScrollTo(0, 10 + t * 100 + i);
				if (bar.Value() != 10 + t * 100 + i)
					failures[t]++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failures, std::vector<int>(4, 0));
}
