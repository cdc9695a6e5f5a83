// The main window on its own: the keep-on-screen rule, where the window opens and stays as the
// desktop maps it, the contact list swap with the size limits it brings, and the top view's
// archive.

#include "VeskWindow.h"

#include "Messages.h"
#include "VeskList.h"
#include "VeskPreferences.h"
#include "VeskView.h"

#include <DesktopInput.h>
#include <Font.h>
#include <Message.h>
#include <Screen.h>
#include <ScrollView.h>
#include <TempSettingsRoot.h>
#include <WindowDriver.h>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

struct OnScreenCase {
	const char* what;
	BRect frame;
	BPoint expected;
};

// A 1024 x 768 screen; the border reaches 5 px beyond the frame, the title tab 24 px above.
TEST(KeepOnScreen, MovesTheBorderBackOntoTheScreen)
{
	BRect screen(0, 0, 1023, 767);
	const OnScreenCase cases[] = {
		{ "inside", BRect(100, 100, 250, 300), BPoint(0, 0) },
		{ "30 px past the right", BRect(900, 100, 1048, 300), BPoint(-30, 0) },
		{ "30 px past the bottom", BRect(100, 600, 250, 792), BPoint(0, -30) },
		{ "above the top", BRect(100, -50, 250, 150), BPoint(0, 74) },
		{ "off to the left", BRect(-40, 100, 110, 300), BPoint(45, 0) },
		{ "wider than the screen", BRect(-10, 100, 1100, 300), BPoint(15, 0) },
		{ "taller than the screen", BRect(100, 0, 250, 900), BPoint(0, 24) },
	};
	for (const OnScreenCase& one : cases) {
		BPoint offset = VeskWindow::KeepOnScreenOffset(one.frame, screen);
		EXPECT_EQ(offset.x, one.expected.x) << one.what;
		EXPECT_EQ(offset.y, one.expected.y) << one.what;
	}
}

// The main window made as the application makes it, with its default frame, after the frame
// stored under "main" (if any) was written; shown, and placed by the desktop.
class MainWindowPlace : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
		fScreen = BScreen(B_MAIN_SCREEN_ID).Frame();
	}

	void
	TearDown() override
	{
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
	}

	void
	Open(std::optional<BRect> stored)
	{
		if (stored.has_value())
			VeskPreferences(B_READ_WRITE).winSave("main", *stored);
		BRect defaultFrame(
			fScreen.right - 278, fScreen.top + 32, fScreen.right - 128, fScreen.top + 232);
		fWindow = new VeskWindow(defaultFrame, B_CURRENT_WORKSPACE);
		fWindow->Show();
		sync_window(fWindow);
	}

	// Where the window is once it has handled what the desktop told it, and what that made it
	// ask; the desktop window's place is read after those requests reached it.
	BPoint
	Place(BPoint* onTheDesktop)
	{
		sync_window(fWindow);
		sync_window(fWindow);
		EXPECT_TRUE(BPrivate::DesktopInput(fWindow).Position(onTheDesktop));
		EXPECT_TRUE(fWindow->Lock());
		BPoint where = fWindow->Frame().LeftTop();
		fWindow->Unlock();
		return where;
	}

	TempSettingsRoot fRoot;
	BRect fScreen;
	VeskWindow* fWindow = nullptr;
};

struct MapCase {
	const char* what;
	std::vector<BPoint> onTheWay;
	BPoint expected;
};

// A window manager makes the window's frame at the screen's corner and then moves it to the
// place asked; reported as a move, the corner made the window keep itself on the screen at
// (5, 24), and that correction, arriving after the desktop had got to the place, stuck. Where
// the desktop really puts the window is where it is.
TEST_F(MainWindowPlace, StaysWhereItWasAsTheDesktopMapsIt)
{
	const MapCase cases[] = {
		{ "the frame made at the corner first", { BPoint(0, 0), BPoint(300, 250) },
			BPoint(300, 250) },
		{ "put in place without a report", {}, BPoint(300, 250) },
		// A window on all workspaces is made on the desktop before the stored frame is read.
		{ "at the default frame's place first",
			{ BPoint(fScreen.right - 278, fScreen.top + 32), BPoint(300, 250) }, BPoint(300, 250) },
		{ "placed elsewhere by the desktop", { BPoint(0, 0), BPoint(320, 140) }, BPoint(320, 140) },
	};
	for (const MapCase& one : cases) {
		SCOPED_TRACE(one.what);
		Open(BRect(300, 250, 628, 450));
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Map(one.onTheWay));
		BPoint desktop;
		EXPECT_EQ(Place(&desktop), one.expected) << "the window's frame, saved when it quits";
		if (one.expected == BPoint(300, 250)) {
			EXPECT_EQ(desktop, one.expected) << "no correction asked of the desktop";
		}
		ASSERT_TRUE(fWindow->Lock());
		fWindow->Quit();
		fWindow = nullptr;
	}
}

// The rule holds from the start: the default frame, widened to the status line's texts, and a
// frame stored on a larger screen open on this one.
TEST_F(MainWindowPlace, OpensOnTheScreen)
{
	const std::optional<BRect> stored[] = {
		std::nullopt,
		BRect(fScreen.right - 100, fScreen.bottom - 50, fScreen.right + 228, fScreen.bottom + 150),
	};
	for (const std::optional<BRect>& frame : stored) {
		SCOPED_TRACE(frame.has_value() ? "a stored frame off the screen" : "the default frame");
		Open(frame);
		BPoint desktop;
		Place(&desktop);
		ASSERT_TRUE(fWindow->Lock());
		BRect now = fWindow->Frame();
		fWindow->Unlock();
		EXPECT_EQ(VeskWindow::KeepOnScreenOffset(now, fScreen), BPoint(0, 0));
		EXPECT_EQ(desktop, now.LeftTop());
		ASSERT_TRUE(fWindow->Lock());
		fWindow->Quit();
		fWindow = nullptr;
	}
}

// A view whose end the test can see, inside the first list's scroll view.
class Watched : public BView {
public:
	Watched(bool* deleted) :
		BView(BRect(0, 0, 50, 50), "watched", B_FOLLOW_ALL, 0),
		fDeleted(deleted)
	{
	}

	~Watched() override { *fDeleted = true; }

private:
	bool* fDeleted;
};

class VeskWindowTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
		fWindow = new VeskWindow(BRect(100, 100, 250, 300), B_CURRENT_WORKSPACE);
	}

	void
	TearDown() override
	{
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
	}

	// Posts the swap and waits until the window has handled it.
	void
	Swap(BView* old, BView* added)
	{
		BMessage swap(MSG_SWAP_LIST_VIEW);
		if (old != nullptr)
			swap.AddPointer("old_scroll_view", old);
		swap.AddPointer("new_scroll_view", added);
		fWindow->PostMessage(&swap);
		// Answered (with B_NO_REPLY) once the window has handled it, and so the swap before it.
		BMessage fence('fnce');
		BMessage reply;
		BMessenger(nullptr, fWindow).SendMessage(&fence, &reply);
	}

	TempSettingsRoot fRoot;
	VeskWindow* fWindow = nullptr;
};

TEST_F(VeskWindowTest, SwapAddsTheNewListDeletesTheOldAndSetsTheLimits)
{
	fWindow->Show();
	bool firstDeleted = false;
	BScrollView* first = new BScrollView(
		"scrollview", new Watched(&firstDeleted), B_FOLLOW_ALL, 0, false, true, B_NO_BORDER);
	Swap(nullptr, first);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(first->Parent(), fWindow->MainView());
	fWindow->Unlock();
	EXPECT_FALSE(firstDeleted);

	BScrollView* second = new BScrollView("scrollview",
		new VeskList(BRect(0, 0, 100, 100), "Contacts"), B_FOLLOW_ALL, 0, false, true, B_NO_BORDER);
	Swap(first, second);
	EXPECT_TRUE(firstDeleted);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(second->Parent(), fWindow->MainView());
	EXPECT_EQ(fWindow->MainView()->CountChildren(), 1);
	float minWidth, maxWidth, minHeight, maxHeight;
	fWindow->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	BFont font;
	second->GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	float h = height.ascent + height.descent + height.leading + 1;
	// Never narrower than the status line's longest text, nor lower than eight rows.
	EXPECT_GE(
		minWidth + 1, font.StringWidth("Server not responding! Logging in again in 300 s..."));
	EXPECT_GE(minHeight, 8 * h);
	EXPECT_EQ(maxWidth, 10240);
	EXPECT_EQ(maxHeight, 10240);
	fWindow->Unlock();
}

TEST(VeskView, ArchivesAsAReplicantOfVesk)
{
	VeskView view(BRect(0, 0, 40, 40), "VeskView");
	BMessage archive;
	ASSERT_EQ(view.Archive(&archive), B_OK);
	EXPECT_STREQ(archive.FindString("class"), "VeskView");
	EXPECT_STREQ(archive.FindString("add_on"), "application/x-vnd.Vesk");
	BArchivable* made = VeskView::Instantiate(&archive);
	ASSERT_NE(dynamic_cast<VeskView*>(made), nullptr);
	delete made;

	BMessage other;
	other.AddString("class", "BView");
	EXPECT_EQ(VeskView::Instantiate(&other), nullptr);
}

} // namespace
