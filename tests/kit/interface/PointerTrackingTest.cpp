// Pointer tracking the way the platform's programs do it: a loop inside MouseDown that asks
// GetMouse until the button is up, with the input coming through the desktop window.

#include "ControlFixture.h"

#include <DesktopInput.h>
#include <vector>

using BPrivate::DesktopInput;

namespace {

// Tracks the pointer in MouseDown until the buttons are up, as the classic loop does.
class TrackingView : public BView {
public:
	TrackingView(BRect frame, bool checkQueue) :
		BView(frame, "tracker", B_FOLLOW_ALL, B_WILL_DRAW),
		fCheckQueue(checkQueue)
	{
	}

	void
	MouseDown(BPoint) override
	{
		BPoint where;
		uint32 buttons;
		bigtime_t giveUp = system_time() + 10000000;
		do {
			GetMouse(&where, &buttons, fCheckQueue);
			fSeen.push_back(where);
			snooze(20000);
		} while (buttons != 0 && system_time() < giveUp);
		fEnded = buttons == 0;
	}

	void
	MouseUp(BPoint) override
	{
		fUps++;
	}

	void
	MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		fMoves.push_back(where);
	}

	bool fCheckQueue;
	bool fEnded = false;
	int32 fUps = 0;
	std::vector<BPoint> fSeen;
	std::vector<BPoint> fMoves;
};

class PointerTrackingTest : public ControlFixture {
protected:
	// Returns once the window is done with what it was given, or fails after a few seconds
	// (a tracking loop that never ends keeps the window from answering).
	static bool
	Settled(BWindow* window)
	{
		BMessage request('sync'), reply;
		return BMessenger(window).SendMessage(&request, &reply, 5000000, 5000000) == B_OK;
	}
};

} // namespace

TEST_F(PointerTrackingTest, TheTrackingLoopInMouseDownEndsWhenTheButtonIsReleased)
{
	// With the queue checked the release is taken out of the queue: MouseUp never comes. Without
	// it the loop reads the live pointer and the release is handed out afterwards.
	const struct {
		bool checkQueue;
		int32 ups;
	} kCases[] = { { true, 0 }, { false, 1 } };

	for (const auto& test : kCases) {
		SCOPED_TRACE(test.checkQueue ? "checking the queue" : "live pointer");
		TrackingView* view = new TrackingView(fPanel->Bounds(), test.checkQueue);
		fWindow->Lock();
		fPanel->AddChild(view);
		fWindow->Unlock();
		if (fWindow->IsHidden())
			Show();
		DesktopInput input(fWindow);
		ASSERT_TRUE(input.Mouse(DesktopInput::kMouseDown, BPoint(20, 20), B_PRIMARY_MOUSE_BUTTON));
		for (int32 i = 1; i <= 5; i++) {
			ASSERT_TRUE(input.Mouse(
				DesktopInput::kMouseMoved, BPoint(20 + 10 * i, 20 + i), B_PRIMARY_MOUSE_BUTTON));
		}
		ASSERT_TRUE(input.Mouse(DesktopInput::kMouseUp, BPoint(80, 30), B_PRIMARY_MOUSE_BUTTON));
		ASSERT_TRUE(Settled(fWindow)) << "the loop did not end";

		fWindow->Lock();
		EXPECT_TRUE(view->fEnded);
		EXPECT_EQ(view->fUps, test.ups);
		ASSERT_FALSE(view->fSeen.empty());
		// The loop followed the pointer to where the button went up.
		EXPECT_EQ(view->fSeen.back(), BPoint(80, 30));
		if (test.checkQueue) {
			// Each move was taken by the loop, none handed to MouseMoved.
			EXPECT_TRUE(view->fMoves.empty());
			EXPECT_GE(view->fSeen.size(), 2u);
		}
		fPanel->RemoveChild(view);
		delete view;
		fWindow->Unlock();
	}
}

TEST_F(PointerTrackingTest, MovesFromTheDisplayMergeWhileTheWindowIsBusy)
{
	TrackingView* view = new TrackingView(fPanel->Bounds(), true);
	fPanel->AddChild(view);
	Show();
	DesktopInput input(fWindow);
	// A window busy with something else (its lock held) gets many moves.
	fWindow->Lock();
	for (int32 i = 0; i < 40; i++)
		ASSERT_TRUE(input.Mouse(DesktopInput::kMouseMoved, BPoint(10 + i, 15), 0));
	int32 queued = fWindow->CountQueuedMessages();
	fWindow->Unlock();
	EXPECT_LT(queued, 5);
	ASSERT_TRUE(Settled(fWindow));
	fWindow->Lock();
	ASSERT_FALSE(view->fMoves.empty());
	EXPECT_LT(view->fMoves.size(), 5u);
	EXPECT_EQ(view->fMoves.back(), BPoint(49, 15)) << "the newest place is kept";
	fWindow->Unlock();
}
