/*
 * Drives a BOutlineListView with clicks, keys and direct calls, and compares the rows it shows
 * with the rows it keeps. A small outline of three groups is built before each test, and the
 * expectations are largely strings of row texts in order: Texts for the shown rows, FullTexts for
 * all rows, collapsed ones included. The two orders number rows differently, so an index has
 * meaning only together with the list it counts. Input is posted to the window, so Sync has to run
 * before its effect is read. Rows built with the fDeleted counter reveal who destroys them and
 * when.
 */
#include "ListFixture.h"

#include <OutlineListView.h>
#include <ScrollView.h>
#include <cstring>

namespace {

typedef std::vector<int32> Rows;

// Compares bytes, so "Offline" comes before "Online" and "bob" before "bob-group". The casts are
// unchecked: each row compared has to be a BStringItem.
int
by_text(const BListItem* a, const BListItem* b)
{
	return std::strcmp(
		static_cast<const BStringItem*>(a)->Text(), static_cast<const BStringItem*>(b)->Text());
}

} // namespace

class OutlineListViewTest : public ListFixture {
protected:
	// Groups as the contact list has them: "Online" over three rows, "Offline" over two,
	// "Waiting" with none.
	void
	SetUp() override
	{
		ListFixture::SetUp();
		fList = MakeOutline(new BOutlineListView(BRect(10, 10, 200, 220), "outline"));
	}

	// Fills the list with eight rows and hangs it in the panel inside a scroll view. fOnline,
	// fOffline and fWaiting are pointed at the new rows, so a second call on another list drops
	// the fixture's hold on the earlier ones.
	BOutlineListView*
	MakeOutline(BOutlineListView* list)
	{
		fOnline = new CountingItem("Online", 0, &fDeleted);
		fOffline = new CountingItem("Offline", 0, &fDeleted);
		fWaiting = new CountingItem("Waiting", 0, &fDeleted);
		list->AddItem(fOnline);
		list->AddItem(fOffline);
		list->AddItem(fWaiting);
		// AddUnder puts each row after those already in the group, so the names keep this unsorted
		// order, which gives the sorting test something to do.
		for (const char* name : { "carol", "alice", "bob" })
			list->AddUnder(new CountingItem(name, 0, &fDeleted), fOnline);
		for (const char* name : { "erin", "dave" })
			list->AddUnder(new CountingItem(name, 0, &fDeleted), fOffline);
		fPanel->AddChild(new BScrollView("scroll", list, B_FOLLOW_ALL, 0, false, true));
		return list;
	}

	void
	TearDown() override
	{
		// The rows go before the base class tears down. Removing a group destroys the rows under
		// it but hands the group itself back, so this loop deletes just what RemoveItem returns.
		if (fWindow->Lock()) {
			// The cast picks the overload taking an index over the one taking a row pointer.
			while (!fList->FullListIsEmpty())
				delete fList->RemoveItem(int32(0));
			fWindow->Unlock();
		}
		ListFixture::TearDown();
	}

	static std::string
	FullTexts(BOutlineListView* list)
	{
		std::string texts;
		for (int32 i = 0; i < list->FullListCountItems(); i++) {
			if (!texts.empty())
				texts += " ";
			texts += static_cast<BStringItem*>(list->FullListItemAt(i))->Text();
		}
		return texts;
	}

	// A click on a row's expander triangle.
	void
	ClickLatch(BListItem* item)
	{
		// The lock covers only the reading of the frame; the window's thread needs it to handle
		// the click. The x of 6 hits the expander of a top-level row only, as each level moves it
		// 10 to the right.
		fWindow->Lock();
		BRect frame = fList->ItemFrame(fList->IndexOf(item));
		fWindow->Unlock();
		PostClick(fList, BPoint(6, floorf((frame.top + frame.bottom) / 2)), 0);
		Sync(fWindow);
	}

	BOutlineListView* fList = nullptr;
	CountingItem* fOnline = nullptr;
	CountingItem* fOffline = nullptr;
	CountingItem* fWaiting = nullptr;
	int fDeleted = 0;
};

TEST_F(OutlineListViewTest, ClickingTheExpanderCollapsesAndExpandsAGroup)
{
	Show();
	fWindow->Lock();
	// Indexes at the start: Online 0, its contacts 1 to 3, Offline 4, its contacts 5 and 6,
	// Waiting 7.
	EXPECT_EQ(Texts(fList), "Online carol alice bob Offline erin dave Waiting");
	EXPECT_EQ(fList->CountItems(), 8);
	EXPECT_EQ(fList->Superitem(fList->ItemAt(2)), fOnline);
	EXPECT_EQ(fList->Superitem(fOffline), nullptr);
	EXPECT_EQ(fList->ItemAt(1)->OutlineLevel(), 1u) << "AddUnder puts a row one level down";
	fList->Select(2);
	fWindow->Unlock();

	ClickLatch(fOnline);
	fWindow->Lock();
	EXPECT_EQ(Texts(fList), "Online Offline erin dave Waiting");
	EXPECT_EQ(fList->FullListCountItems(), 8) << "collapsed rows stay in the full list";
	// IsExpanded counts in the full list, where Offline is still 4 although it is now shown at 1.
	EXPECT_FALSE(fList->IsExpanded(0));
	EXPECT_TRUE(fList->IsExpanded(4));
	EXPECT_FALSE(fList->FullListItemAt(1)->IsItemVisible());
	EXPECT_EQ(fList->CurrentSelection(), -1) << "a hidden row does not stay selected";
	EXPECT_EQ(fList->IndexOf(fOffline), 1);
	EXPECT_EQ(fList->FullListIndexOf(fOffline), 4);
	// The full-list index of the row under a point counts the hidden rows.
	BRect offline = fList->ItemFrame(1);
	EXPECT_EQ(fList->FullListIndexOf(BPoint(30, offline.top + 1)), 4);
	fWindow->Unlock();

	// The expander does not select; a click on the row does.
	EXPECT_TRUE(Selection(fList).empty());
	ClickRow(fList, 1);
	Sync(fWindow);
	EXPECT_EQ(Selection(fList), Rows { 1 });
	fWindow->Lock();
	EXPECT_EQ(fList->FullListCurrentSelection(), 4);
	fWindow->Unlock();

	ClickLatch(fOnline);
	fWindow->Lock();
	EXPECT_EQ(Texts(fList), "Online carol alice bob Offline erin dave Waiting");
	EXPECT_EQ(fList->CurrentSelection(), 4) << "the selection moved down with its row";
	fWindow->Unlock();
}

TEST_F(OutlineListViewTest, LeftAndRightArrowsCollapseAndExpandTheSelectedGroup)
{
	// Keys go to the focused view, so the list needs the focus before any are typed.
	fWindow->Lock();
	fList->MakeFocus(true);
	fWindow->Unlock();
	Show();
	ClickRow(fList, 4);
	// Each arrow is one character, ended with a zero to make the string that Type takes.
	const char left[] = { B_LEFT_ARROW, 0 };
	const char right[] = { B_RIGHT_ARROW, 0 };
	const char down[] = { B_DOWN_ARROW, 0 };
	const char up[] = { B_UP_ARROW, 0 };
	Type(fWindow, left);
	Sync(fWindow);
	EXPECT_EQ(Texts(fList), "Online carol alice bob Offline Waiting");
	Type(fWindow, down);
	Sync(fWindow);
	EXPECT_EQ(Selection(fList), Rows { 5 }) << "down skips the hidden rows";
	// Up returns from Waiting (5) to Offline (4), and right then expands it. The keys are handled
	// in order, so one Sync after both is enough.
	Type(fWindow, up);
	Type(fWindow, right);
	Sync(fWindow);
	EXPECT_EQ(Texts(fList), "Online carol alice bob Offline erin dave Waiting");
	// Left on a row under a group goes up to the group.
	ClickRow(fList, 6);
	Type(fWindow, left);
	Sync(fWindow);
	EXPECT_EQ(Selection(fList), Rows { 4 });
}

TEST_F(OutlineListViewTest, CollapsingAnInnerGroupKeepsItHiddenWhenItsParentExpands)
{
	fWindow->Lock();
	BListItem* friends = new CountingItem("friends", 0, &fDeleted);
	// The new group lands after bob at level 1, and zoe goes to level 2 below it, making ten rows
	// in all.
	fList->AddUnder(friends, fOnline);
	fList->AddUnder(new CountingItem("zoe", 0, &fDeleted), friends);
	EXPECT_EQ(Texts(fList), "Online carol alice bob friends zoe Offline erin dave Waiting");
	fList->Collapse(friends);
	// Both groups are now collapsed. Expanding the outer one must bring back friends but not zoe,
	// because friends keeps its own collapsed state.
	fList->Collapse(fOnline);
	EXPECT_EQ(Texts(fList), "Online Offline erin dave Waiting");
	fList->Expand(fOnline);
	EXPECT_EQ(Texts(fList), "Online carol alice bob friends Offline erin dave Waiting");
	// Rows added under a collapsed group are kept but not shown.
	fList->AddUnder(new CountingItem("yann", 0, &fDeleted), friends);
	// Shown are the eleven rows less zoe and yann. Under Online, one level gives carol, alice, bob
	// and friends (4); all levels add zoe and yann (6), whether shown or not.
	EXPECT_EQ(fList->CountItems(), 9);
	EXPECT_EQ(fList->FullListCountItems(), 11);
	EXPECT_EQ(fList->CountItemsUnder(fOnline, true), 4);
	EXPECT_EQ(fList->CountItemsUnder(fOnline, false), 6);
	EXPECT_EQ(fList->ItemUnderAt(fOnline, true, 3), friends);
	// Index 1 under friends is yann, found although the group is collapsed.
	EXPECT_EQ(fList->ItemUnderAt(friends, false, 1)->OutlineLevel(), 2u);
	fWindow->Unlock();
}

TEST_F(OutlineListViewTest, SortingUnderARowOrdersItsRowsAndCarriesTheirSubrows)
{
	fWindow->Lock();
	BListItem* group = new CountingItem("bob-group", 0, &fDeleted);
	fList->AddUnder(group, fOnline);
	for (const char* name : { "z", "x", "y" })
		fList->AddUnder(new CountingItem(name, 0, &fDeleted), group);
	fWindow->Unlock();

	// The cases build on each other: each sorts the order the one before it left, so they cannot
	// be moved or run alone. With oneLevelOnly, z x y travel with bob-group but keep their order;
	// without it they become x y z. A null row sorts the top level, and Waiting, having no rows,
	// changes nothing.
	struct Case {
		BListItem* under;
		bool oneLevelOnly;
		const char* order;
	} cases[] = {
		{ fOffline, true, "Online carol alice bob bob-group z x y Offline dave erin Waiting" },
		{ fOnline, true, "Online alice bob bob-group z x y carol Offline dave erin Waiting" },
		{ fOnline, false, "Online alice bob bob-group x y z carol Offline dave erin Waiting" },
		{ nullptr, true, "Offline dave erin Online alice bob bob-group x y z carol Waiting" },
		{ fWaiting, false, "Offline dave erin Online alice bob bob-group x y z carol Waiting" },
	};

	for (const Case& test : cases) {
		fWindow->Lock();
		fList->SortItemsUnder(test.under, test.oneLevelOnly, by_text);
		EXPECT_EQ(FullTexts(fList), test.order);
		// No group is collapsed at this point, so the shown rows and the full list must read the
		// same.
		EXPECT_EQ(Texts(fList), test.order) << "the rows shown follow";
		fWindow->Unlock();
	}

	// A collapsed group is sorted too, and shows its new order when expanded.
	fWindow->Lock();
	fList->Collapse(fOffline);
	// Negating the comparison reverses the order, so dave erin becomes erin dave while neither is
	// visible.
	fList->SortItemsUnder(
		fOffline, true, [](const BListItem* a, const BListItem* b) { return -by_text(a, b); });
	fList->Expand(fOffline);
	EXPECT_EQ(Texts(fList), "Offline erin dave Online alice bob bob-group x y z carol Waiting");
	fWindow->Unlock();
}

TEST_F(OutlineListViewTest, RemovingARowTakesTheRowsUnderItAlong)
{
	fWindow->Lock();
	BListItem* carol = fList->ItemAt(1);
	fList->Select(2);
	fList->RemoveItem(carol);
	// A row without subrows is only detached by RemoveItem. It then belongs to the caller, and the
	// count reaches 1 through this delete.
	delete carol;
	EXPECT_EQ(fDeleted, 1);
	EXPECT_EQ(Texts(fList), "Online alice bob Offline erin dave Waiting");
	EXPECT_EQ(fList->CurrentSelection(), 1) << "alice stays selected, one row up";

	// The group row comes back to the caller; the rows under it are gone with it.
	EXPECT_EQ(fList->RemoveItem(int32(0)), fOnline);
	EXPECT_EQ(fDeleted, 3);
	EXPECT_EQ(Texts(fList), "Offline erin dave Waiting");
	EXPECT_EQ(fList->FullListCountItems(), 4);
	EXPECT_EQ(fList->CurrentSelection(), -1);
	EXPECT_EQ(fList->FullListIndexOf(fOnline), -1);
	delete fOnline;
	EXPECT_EQ(fDeleted, 4);

	// From a collapsed group too.
	fList->Collapse(fOffline);
	// Given a pointer, RemoveItem reports success instead of returning the row. The hidden erin
	// and dave are destroyed with it, taking the count from 4 to 6.
	EXPECT_TRUE(fList->RemoveItem(fOffline));
	EXPECT_EQ(fDeleted, 6);
	delete fOffline;
	EXPECT_EQ(FullTexts(fList), "Waiting");
	EXPECT_EQ(Texts(fList), "Waiting");
	fWindow->Unlock();
}

namespace {

// Replaces the list's click handling entirely, as the contact list does: a click on a group
// folds it, a click on a contact selects it and nothing else.
class FoldingList : public BOutlineListView {
public:
	FoldingList() :
		BOutlineListView(BRect(10, 10, 200, 220), "folding")
	{
	}

	void
	MouseDown(BPoint where) override
	{
		// The full-list index is used to find the item, and a click that hits no row is ignored.
		// Select counts shown rows, so the contact's index has to be looked up again with IndexOf.
		int32 index = FullListIndexOf(where);
		BListItem* item = FullListItemAt(index);
		if (item == nullptr)
			return;
		if (item->OutlineLevel() == 0) {
			if (item->IsExpanded())
				Collapse(item);
			else
				Expand(item);
			DeselectAll();
		} else
			Select(IndexOf(item));
	}
};

} // namespace

TEST_F(OutlineListViewTest, ASubclassThatReplacesMouseDownStillWorks)
{
	fWindow->Lock();
	// Takes the scroll view with the first list out of the panel, to make room for the new one at
	// the same place. The old list and its rows now belong to this test.
	fPanel->RemoveChild(fList->Parent());
	fWindow->Unlock();
	FoldingList* folding = new FoldingList;
	BOutlineListView* old = fList;
	// TearDown empties whatever fList points at, so from here it looks after the new list only.
	fList = MakeOutline(folding);
	Show();

	ClickRow(fList, 2);
	Sync(fWindow);
	EXPECT_EQ(Selection(fList), Rows { 2 });
	// Over the row's text, not its expander: the subclass decides.
	ClickRow(fList, 0);
	Sync(fWindow);
	EXPECT_EQ(Texts(fList), "Online Offline erin dave Waiting");
	EXPECT_TRUE(Selection(fList).empty());
	// A drag over the rows after the subclass's click selects nothing on its own.
	fWindow->Lock();
	// With Online folded, shown row 2 is erin, a contact that a drag could select.
	BRect frame = fList->ItemFrame(2);
	fWindow->Unlock();
	// A move with the primary button held. The base class never saw the press, since FoldingList
	// does not pass MouseDown on, so it has no drag to continue.
	BMessage moved(B_MOUSE_MOVED);
	moved.AddPoint("where", InWindow(fList, BPoint(40, frame.top + 2)));
	moved.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
	moved.AddInt32("modifiers", 0);
	fWindow->PostMessage(&moved);
	Sync(fWindow);
	EXPECT_TRUE(Selection(fList).empty());
	ClickRow(fList, 0);
	Sync(fWindow);
	EXPECT_EQ(Texts(fList), "Online carol alice bob Offline erin dave Waiting");

	fWindow->Lock();
	// The detached list is out of TearDown's reach. Its rows are freed first, then the scroll
	// view, which takes the list with it.
	while (!old->FullListIsEmpty())
		delete old->RemoveItem(int32(0));
	delete old->Parent();
	fWindow->Unlock();
}

namespace {

// Remembers the frame each row was last drawn in.
class FrameItem : public BStringItem {
public:
	FrameItem(const char* text) :
		BStringItem(text)
	{
	}

	void
	DrawItem(BView* owner, BRect frame, bool complete) override
	{
		// The left edge of this frame carries the row's indentation, which is what the test
		// measures.
		fFrame = frame;
		BStringItem::DrawItem(owner, frame, complete);
	}

	BRect fFrame;
};

} // namespace

TEST_F(OutlineListViewTest, RowsAreIndentedByLevelAndGroupsWithRowsShowAnExpander)
{
	fWindow->Lock();
	FrameItem* top = new FrameItem("top");
	FrameItem* middle = new FrameItem("middle");
	FrameItem* bottom = new FrameItem("bottom");
	// Three nested rows at levels 0, 1 and 2, so that two indentation steps can be compared.
	fList->AddItem(top);
	fList->AddUnder(middle, top);
	fList->AddUnder(bottom, middle);
	fWindow->Unlock();
	Show();

	fWindow->Lock();
	// Forces any pending drawing now; fFrame and the pixels read below are only meaningful after
	// it.
	fWindow->UpdateIfNeeded();
	EXPECT_GT(top->fFrame.left, 0) << "room for the expander";
	EXPECT_FLOAT_EQ(
		middle->fFrame.left - top->fFrame.left, bottom->fFrame.left - middle->fFrame.left);
	EXPECT_GT(middle->fFrame.left, top->fFrame.left);

	// The expander's middle is dark on a group with rows and plain on one without.
	auto latchCentre = [&](BListItem* item) {
		BRect frame = fList->ItemFrame(fList->IndexOf(item));
		// Gives 5 for a top-level row, 15 for middle and 25 for bottom.
		float x = 10.0f * item->OutlineLevel() + 5;
		return fWindow->PixelAt(InWindow(fList, BPoint(x, floorf((frame.top + frame.bottom) / 2))));
	};
	rgb_color background = fList->ViewColor();
	EXPECT_NE(latchCentre(fOnline), background);
	EXPECT_NE(latchCentre(middle), background);
	EXPECT_EQ(latchCentre(fWaiting), background);
	EXPECT_EQ(latchCentre(bottom), background);

	// Collapsed, the triangle turns from pointing down to pointing right: its top edge (the
	// expander's top-left corner) becomes a left edge.
	BRect frame = fList->ItemFrame(0);
	// Top of an 8 pixel high expander centred in the row: for a row from 0 to 15 this is
	// floor(3.5), or 3.
	float latchTop = floorf((frame.top + frame.bottom - 8) / 2);
	auto isDark = [&](float x, float y) {
		return fWindow->PixelAt(InWindow(fList, BPoint(x, y))) != background;
	};
	// Two probes tell the shapes apart: one near the top right corner, covered only when pointing
	// down, and one at the left edge, covered only when pointing right.
	EXPECT_TRUE(isDark(9, latchTop + 2));
	EXPECT_FALSE(isDark(4, latchTop + 1));
	fList->Collapse(fOnline);
	// Collapsing only asks for a redraw, so it has to be carried out before the pixels are read
	// again. Row 0 does not move, and latchTop stays valid.
	fWindow->UpdateIfNeeded();
	EXPECT_FALSE(isDark(9, latchTop + 2));
	EXPECT_TRUE(isDark(4, latchTop + 1));
	fWindow->Unlock();
}
