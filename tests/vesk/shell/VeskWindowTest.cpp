// The main window on its own: the keep-on-screen rule, the contact list swap with the size
// limits it brings, and the top view's archive.

#include "VeskWindow.h"

#include "Messages.h"
#include "VeskList.h"
#include "VeskPreferences.h"
#include "VeskView.h"

#include <Font.h>
#include <Message.h>
#include <ScrollView.h>
#include <TempSettingsRoot.h>
#include <gtest/gtest.h>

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
