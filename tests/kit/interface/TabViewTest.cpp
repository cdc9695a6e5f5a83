#include "ControlFixture.h"

#include <Button.h>
#include <TabView.h>

namespace {

const uint32 kPressed = 'prsd';

} // namespace

class TabViewTest : public ControlFixture {
protected:
	// Three tabs, each a view named after its label; the second has a button.
	void
	MakeTabs()
	{
		fTabs = new BTabView(BRect(10, 10, 300, 200), "tabs");
		for (const char* name : { "General", "Sounds", "Colors" }) {
			BView* page = new BView(BRect(0, 0, 50, 50), name, B_FOLLOW_ALL, B_WILL_DRAW);
			page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
			fTabs->AddTab(page);
		}
		fButton = new BButton(BRect(10, 10, 90, 34), "press", "Press", new BMessage(kPressed));
		fButton->SetTarget(fRecorder);
		fTabs->ViewForTab(1)->AddChild(fButton);
		fPanel->AddChild(fTabs);
	}

	// Which tab views are shown, as a string of 0 and 1.
	std::string
	Shown()
	{
		std::string shown;
		fWindow->Lock();
		for (int32 i = 0; i < fTabs->CountTabs(); i++)
			shown += fTabs->ViewForTab(i)->IsHidden() ? '0' : '1';
		fWindow->Unlock();
		return shown;
	}

	int32
	Selection()
	{
		fWindow->Lock();
		int32 selection = fTabs->Selection();
		fWindow->Unlock();
		return selection;
	}

	BPoint
	TabCentre(int32 index)
	{
		fWindow->Lock();
		BRect frame = fTabs->TabFrame(index);
		fWindow->Unlock();
		return BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
	}

	BTabView* fTabs = nullptr;
	BButton* fButton = nullptr;
};

TEST_F(TabViewTest, AClickOnATabShowsItsViewAndOnlyIts)
{
	MakeTabs();
	Show();
	fWindow->Lock();
	EXPECT_STREQ(fTabs->TabAt(2)->Label(), "Colors") << "a tab is labelled with its view's name";
	EXPECT_EQ(fTabs->CountTabs(), 3);
	// Each view fills the box under the tabs.
	EXPECT_EQ(fTabs->ViewForTab(2)->Bounds(), fTabs->ContainerView()->Bounds());
	EXPECT_GT(fTabs->ContainerView()->Frame().top, fTabs->TabHeight() - 2);
	fWindow->Unlock();
	EXPECT_EQ(Selection(), 0) << "the first tab added is selected";
	EXPECT_EQ(Shown(), "100");

	Click(fTabs, TabCentre(2));
	Sync(fWindow);
	EXPECT_EQ(Selection(), 2);
	EXPECT_EQ(Shown(), "001");

	// A click where the second tab's button would be reaches nothing while it is hidden.
	Click(fButton);
	Click(fTabs, TabCentre(1));
	Sync(fWindow);
	EXPECT_EQ(Shown(), "010");
	Click(fButton);
	ASSERT_TRUE(fRecorder->WaitFor(kPressed));
	SyncRecorder();
	EXPECT_EQ(fRecorder->Count(kPressed), 1u) << "only the click on the shown button counted";

	// The shown view is drawn over the box; a hidden one is not.
	fWindow->Lock();
	fTabs->ViewForTab(1)->SetViewColor(255, 0, 0);
	fTabs->ViewForTab(1)->Invalidate();
	fWindow->UpdateIfNeeded();
	BPoint inside = InWindow(fTabs->ViewForTab(1), BPoint(150, 120));
	EXPECT_EQ(fWindow->PixelAt(inside), (rgb_color { 255, 0, 0, 255 }));
	fTabs->Select(0);
	fWindow->UpdateIfNeeded();
	EXPECT_EQ(fWindow->PixelAt(inside), ui_color(B_PANEL_BACKGROUND_COLOR));
	fWindow->Unlock();
}

TEST_F(TabViewTest, ArrowKeysSwitchTabsWhenTheTabViewHasTheFocus)
{
	MakeTabs();
	BButton* before = new BButton(BRect(10, 210, 90, 234), "before", "Before", nullptr);
	fPanel->AddChild(before);
	fWindow->Lock();
	fTabs->TabAt(1)->SetEnabled(false);
	before->MakeFocus(true);
	fWindow->Unlock();
	Show();

	const char right[] = { B_RIGHT_ARROW, 0 };
	const char left[] = { B_LEFT_ARROW, 0 };
	// Tab moves the focus on to the tab view.
	Type(fWindow, "\t");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), fTabs);
	fWindow->Unlock();

	Type(fWindow, right);
	Sync(fWindow);
	EXPECT_EQ(Selection(), 2) << "the disabled tab is skipped";
	EXPECT_EQ(Shown(), "001");
	Type(fWindow, right);
	Sync(fWindow);
	EXPECT_EQ(Selection(), 2) << "stops at the last tab";
	fWindow->Lock();
	fTabs->TabAt(1)->SetEnabled(true);
	fWindow->Unlock();
	Type(fWindow, left);
	Sync(fWindow);
	EXPECT_EQ(Selection(), 1);
	EXPECT_EQ(Shown(), "010");
	fWindow->Lock();
	EXPECT_TRUE(fTabs->TabAt(fTabs->FocusTab())->IsFocus());
	fWindow->Unlock();

	// Shift-Tab goes back to the button; the tab gives up its focus mark.
	Type(fWindow, "\t", B_SHIFT_KEY);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), before);
	EXPECT_FALSE(fTabs->TabAt(fTabs->FocusTab())->IsFocus());
	fWindow->Unlock();

	fWindow->Lock();
	BTab* removed = fTabs->RemoveTab(1);
	EXPECT_EQ(fTabs->Selection(), 1);
	EXPECT_STREQ(fTabs->TabAt(fTabs->Selection())->Label(), "Colors");
	EXPECT_FALSE(fTabs->ViewForTab(1)->IsHidden());
	EXPECT_EQ(removed->View()->Window(), nullptr);
	fWindow->Unlock();
	delete removed;
}

TEST_F(TabViewTest, TabMovesOnFromAViewInsideTheTabView)
{
	MakeTabs();
	BButton* after = new BButton(BRect(10, 210, 90, 234), "after", "After", nullptr);
	fPanel->AddChild(after);
	fWindow->Lock();
	fTabs->Select(1);
	fButton->MakeFocus(true);
	fWindow->Unlock();
	Show();

	// The tab view is navigable itself and holds the button: Tab still goes on past it.
	Type(fWindow, "\t");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), after);
	fWindow->Unlock();
	Type(fWindow, "\t", B_SHIFT_KEY);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(fWindow->CurrentFocus(), fButton);
	fWindow->Unlock();
}
