/*
 * Scrolls a list of 200 rows, each ten pixels high, and checks both the picture and how many rows
 * were drawn to get it. A row fills its frame with a colour computed from its index and counts in
 * the fixture's counter. A test updates the window, scrolls, updates again and compares pixels
 * with the rows' colours. The window stays locked meanwhile, so its own thread cannot draw in
 * between.
 */
#include "ControlFixture.h"

#include <ListItem.h>
#include <ListView.h>
#include <vector>

namespace {

// A row filled with a colour of its own, so every pixel tells which row drew it.
class ColourRow : public BListItem {
public:
	ColourRow(int32 index, int* draws) :
		fIndex(index),
		fDraws(draws)
	{
		SetHeight(10);
	}

	// Overridden to keep ten pixels; the base class would take the height from the font.
	void
	Update(BView*, const BFont*) override
	{
		SetHeight(10);
	}

	void
	DrawItem(BView* owner, BRect frame, bool) override
	{
		owner->SetHighColor(Colour());
		owner->FillRect(frame);
		(*fDraws)++;
	}

	rgb_color
	Colour() const
	{
		// Row 7 gets red 259 % 256 = 3 and green 77. As 37 is odd, red repeats only after 256
		// rows, so the 200 rows all differ.
		return rgb_color { uint8(fIndex * 37 % 256), uint8(fIndex * 11 % 256), fShade, 255 };
	}

	int32 fIndex;
	uint8 fShade = 0;

private:
	int* fDraws;
};

} // namespace

class ViewScrollingTest : public ControlFixture {
protected:
	void
	SetUp() override
	{
		ControlFixture::SetUp();
		fList = new BListView(BRect(10, 10, 109, 109), "list", B_SINGLE_SELECTION_LIST);
		for (int32 i = 0; i < 200; i++) {
			ColourRow* row = new ColourRow(i, &fDraws);
			fRows.push_back(row);
			fList->AddItem(row);
		}
		fPanel->AddChild(fList);
	}

	void
	TearDown() override
	{
		if (fWindow->Lock()) {
			// Takes the rows out without deleting them. They must leave the list before the loop
			// below frees them.
			fList->MakeEmpty();
			fWindow->Unlock();
		}
		for (ColourRow* row : fRows)
			delete row;
		ControlFixture::TearDown();
	}

	// Every tenth pixel row of the list shows the row the scroll position puts there.
	void
	ExpectRowsInPlace(const char* why)
	{
		BRect bounds = fList->Bounds();
		// Steps of 5 look at each ten-pixel row about twice.
		for (float y = 0; y <= bounds.Height(); y += 5) {
			int32 index = fList->IndexOf(BPoint(0, bounds.top + y));
			// The index is used as a subscript below, so a miss has to stop here.
			ASSERT_GE(index, 0);
			BPoint where = InWindow(fList, BPoint(50, bounds.top + y));
			EXPECT_EQ(fWindow->PixelAt(where), fRows[index]->Colour())
				<< why << ": row " << index << " at " << y;
		}
	}

	BListView* fList = nullptr;
	std::vector<ColourRow*> fRows;
	int fDraws = 0;
};

TEST_F(ViewScrollingTest, ScrollingMovesTheShownRowsAndDrawsOnlyTheUncoveredOnes)
{
	Show();
	fWindow->Lock();
	fWindow->UpdateIfNeeded();

	// Each step starts where the last one ended. From 10 to 45 uncovers 35 pixels, which touch at
	// most five rows.
	struct Step {
		float to;
		int mostDraws;
		const char* why;
	} steps[] = {
		{ 10, 2, "one row down" },
		{ 45, 5, "three and a half rows down" },
		{ 25, 3, "two rows up" },
		{ 600, 11, "further than the view is high" },
		{ 597, 2, "a few pixels up" },
	};

	for (const Step& step : steps) {
		fDraws = 0;
		fList->ScrollTo(0, step.to);
		fWindow->UpdateIfNeeded();
		EXPECT_LE(fDraws, step.mostDraws) << step.why;
		ExpectRowsInPlace(step.why);
	}
	fWindow->Unlock();
}

TEST_F(ViewScrollingTest, ARowWaitingToBeDrawnIsDrawnWhereTheScrollMovesIt)
{
	Show();
	fWindow->Lock();
	fWindow->UpdateIfNeeded();
	// Changed and invalidated, then scrolled before the window drew it.
	fRows[4]->fShade = 200;
	fList->InvalidateItem(4);
	// Row 4 moves from 40 to 20 in the view, and its pending redraw has to move with it.
	fList->ScrollTo(0, 20);
	fWindow->UpdateIfNeeded();
	ExpectRowsInPlace("after the scroll");
	fWindow->Unlock();
}

TEST_F(ViewScrollingTest, AViewCoveredByASiblingIsRedrawnWholeAndStaysRight)
{
	BView* cover = new BView(BRect(30, 30, 60, 60), "cover", B_FOLLOW_NONE, B_WILL_DRAW);
	cover->SetViewColor(255, 0, 255);
	fPanel->AddChild(cover);
	Show();
	fWindow->Lock();
	fWindow->UpdateIfNeeded();
	fDraws = 0;
	fList->ScrollTo(0, 30);
	fWindow->UpdateIfNeeded();
	// The list is 100 pixels high, so ten rows are visible and all are drawn again.
	EXPECT_GE(fDraws, 10) << "copying would have moved the cover's pixels too";
	EXPECT_EQ(fWindow->PixelAt(BPoint(45, 45)), (rgb_color { 255, 0, 255, 255 }));
	BPoint below = InWindow(fList, BPoint(50, fList->Bounds().top + 80));
	// 30 scrolled plus 80 is 110, where row 11 starts.
	EXPECT_EQ(fWindow->PixelAt(below), fRows[11]->Colour());
	fWindow->Unlock();
}
