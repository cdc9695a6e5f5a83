/*
 * Drives a BListView with posted clicks, keys, drags and wheel turns, and with direct calls, then
 * checks selection, scrolling, row measuring, drawing and the messages sent. Most tests build the
 * list with MakeList, call Show, post input, and call Sync before they read what it did. Direct
 * calls on a list in the window are mostly made with the window locked, and the lock is released
 * before Sync so that the window's thread can work. The rows belong to the tests: TearDown deletes
 * those still in the list, and a test that removes a row deletes it itself.
 */
#include "ListFixture.h"

#include <Button.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <cstdio>
#include <cstring>

namespace {

const uint32 kSelected = 'lsel';
const uint32 kInvoked = 'linv';

// Compared with ==, so the order of the indices counts as well as which ones are there.
typedef std::vector<int32> Rows;

} // namespace

class ListViewTest : public ListFixture {
protected:
	// A list of rows "r0" .. "r<count-1>" in a scroll view filling the panel.
	BListView*
	MakeList(list_view_type type, int32 count)
	{
		BListView* list = new BListView(BRect(10, 10, 200, 200), "list", type, B_FOLLOW_ALL);
		for (int32 i = 0; i < count; i++) {
			// The longest int, -2147483648, takes 11 characters; with the "r" and the terminating
			// zero that is 13, so 16 bytes hold any row number.
			char text[16];
			std::snprintf(text, sizeof(text), "r%d", (int)i);
			list->AddItem(new CountingItem(text));
		}
		list->SetSelectionMessage(new BMessage(kSelected));
		list->SetInvocationMessage(new BMessage(kInvoked));
		// The messages go to the recorder instead of the window, where the tests can count them
		// and read their rows.
		list->SetTarget(fRecorder);
		fScroll = new BScrollView("scroll", list, B_FOLLOW_ALL, 0, true, true);
		// From here the view tree owns the scroll view and the list in it; fScroll is only a way
		// to reach it.
		fPanel->AddChild(fScroll);
		return list;
	}

	// Runs before the fixture's own TearDown because the list must still be there to give up its
	// rows. A test that never called MakeList finds no view named "list" and skips this part.
	void
	TearDown() override
	{
		if (fWindow->Lock()) {
			// The list never owns its rows.
			if (BListView* list = dynamic_cast<BListView*>(fWindow->FindView("list"))) {
				// Out of the list first: it looks at its rows while it lets them go.
				BList rows;
				for (int32 i = 0; i < list->CountItems(); i++)
					rows.AddItem(list->ItemAt(i));
				list->MakeEmpty();
				for (int32 i = 0; i < rows.CountItems(); i++)
					delete static_cast<BListItem*>(rows.ItemAt(i));
			}
			fWindow->Unlock();
		}
		ListFixture::TearDown();
	}

	BScrollView* fScroll = nullptr;
};

TEST_F(ListViewTest, ShiftAndCommandClicksBuildAMultipleSelection)
{
	BListView* list = MakeList(B_MULTIPLE_SELECTION_LIST, 10);
	Show();

	// The steps build on each other: row 3 is missing from the third result because it was in the
	// second. The Shift click on 6 runs backwards from 8, giving 6 to 8, and drops 2, 4 and 5;
	// with Command held as well, the old rows stay.
	struct Step {
		int32 row;
		int32 modifiers;
		Rows selected;
		const char* why;
	} steps[] = {
		{ 2, 0, { 2 }, "a plain click selects one row" },
		{ 5, B_SHIFT_KEY, { 2, 3, 4, 5 }, "Shift selects from the last plain click" },
		{ 3, B_COMMAND_KEY, { 2, 4, 5 }, "Command takes one row out" },
		{ 8, B_COMMAND_KEY, { 2, 4, 5, 8 }, "Command adds one row" },
		{ 6, B_SHIFT_KEY, { 6, 7, 8 }, "Shift starts from the last Command click" },
		{ 4, B_SHIFT_KEY | B_COMMAND_KEY, { 4, 5, 6, 7, 8 }, "both keys add the range" },
		{ 1, 0, { 1 }, "a plain click replaces the selection" },
	};

	for (const Step& step : steps) {
		ClickRow(list, step.row, step.modifiers);
		Sync(fWindow);
		EXPECT_EQ(Selection(list), step.selected) << step.why;
	}

	// Each change sent the selection message, carrying the rows selected then.
	SyncRecorder();
	// Every step changes the selection, so seven steps make seven messages.
	EXPECT_EQ(fRecorder->Count(kSelected), std::size(steps));
	BMessage message;
	// Relies on WaitFor handing over the messages in the order they were sent, one for each call.
	for (const Step& step : steps) {
		ASSERT_TRUE(fRecorder->WaitFor(kSelected, &message));
		EXPECT_EQ(Indices(message), step.selected) << step.why;
		// Starts as null so that a message without the field fails the comparison below.
		void* source = nullptr;
		message.FindPointer("source", &source);
		EXPECT_EQ(source, static_cast<void*>(list));
	}
}

TEST_F(ListViewTest, ASingleSelectionListKeepsOneRowWhateverTheKeys)
{
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 6);
	Show();
	ClickRow(list, 1);
	ClickRow(list, 4, B_SHIFT_KEY);
	Sync(fWindow);
	EXPECT_EQ(Selection(list), Rows { 4 });
	ClickRow(list, 2, B_COMMAND_KEY);
	Sync(fWindow);
	EXPECT_EQ(Selection(list), Rows { 2 });

	fWindow->Lock();
	// A range, then an extending Select, on a list that holds one row: only row 5, the last one
	// asked for, may remain.
	list->Select(0, 3);
	list->Select(5, true);
	fWindow->Unlock();
	EXPECT_EQ(Selection(list), Rows { 5 });

	// A click below the last row clears the selection.
	fWindow->Lock();
	BRect last = list->ItemFrame(5);
	// The click must land under the last row but still inside the list, so there has to be room
	// for those 10 pixels.
	ASSERT_LT(last.bottom + 10, list->Bounds().bottom);
	fWindow->Unlock();
	PostClick(list, BPoint(20, last.bottom + 10), 0);
	Sync(fWindow);
	EXPECT_TRUE(Selection(list).empty());
}

TEST_F(ListViewTest, KeysMoveAndExtendTheSelectionAndEnterOrADoubleClickInvokes)
{
	BListView* list = MakeList(B_MULTIPLE_SELECTION_LIST, 40);
	// Gives Tab another control to move the keyboard to at the end of the test.
	fPanel->AddChild(new BButton(BRect(220, 10, 300, 34), "next", "Next", nullptr));
	fWindow->Lock();
	list->MakeFocus(true);
	EXPECT_TRUE(fScroll->IsBorderHighlighted()) << "the frame shows where the keyboard is";
	fWindow->Unlock();
	Show();

	// The key constants are single characters; Type takes a string, so each gets a terminating
	// zero.
	const char down[] = { B_DOWN_ARROW, 0 };
	const char up[] = { B_UP_ARROW, 0 };
	const char end[] = { B_END, 0 };
	const char home[] = { B_HOME, 0 };
	const char pageDown[] = { B_PAGE_DOWN, 0 };

	// Shift keeps one end and moves the other: from 1 the range grows to 3 and shrinks to 2. The
	// plain Up after { 1, 2 } then gives 1, one above the moving end, not 0, one above the fixed
	// end. Up on row 0 stays there.
	struct Step {
		const char* key;
		int32 modifiers;
		Rows selected;
	} steps[] = {
		{ down, 0, { 0 } },
		{ down, 0, { 1 } },
		{ down, B_SHIFT_KEY, { 1, 2 } },
		{ down, B_SHIFT_KEY, { 1, 2, 3 } },
		{ up, B_SHIFT_KEY, { 1, 2 } },
		{ up, 0, { 1 } },
		{ up, 0, { 0 } },
		{ up, 0, { 0 } },
		{ end, 0, { 39 } },
		{ home, B_SHIFT_KEY, {} },
	};

	for (size_t i = 0; i < std::size(steps); i++) {
		Type(fWindow, steps[i].key, steps[i].modifiers);
		Sync(fWindow);
		Rows expected = steps[i].selected;
		// Shift+Home after End reaches from row 39 back to row 0. All 40 rows are filled in here
		// rather than written out in the table. Comparing pointers is enough, as the step holds
		// the address of this very array.
		if (steps[i].key == home) {
			for (int32 row = 0; row < 40; row++)
				expected.push_back(row);
		}
		EXPECT_EQ(Selection(list), expected) << "step " << i;
	}

	// Home without Shift goes to the top; Page Down moves by what the view shows and scrolls it.
	Type(fWindow, home);
	Type(fWindow, pageDown);
	Sync(fWindow);
	fWindow->Lock();
	int32 selected = list->CurrentSelection();
	BRect frame = list->ItemFrame(selected);
	BRect bounds = list->Bounds();
	fWindow->Unlock();
	// How many rows make a page depends on the font's height, so any row from 6 to 19 will do.
	EXPECT_GT(selected, 5);
	EXPECT_LT(selected, 20);
	EXPECT_GE(frame.top, bounds.top);
	EXPECT_LE(frame.bottom, bounds.bottom) << "the selected row was scrolled into view";

	Type(fWindow, "\n");
	BMessage message;
	ASSERT_TRUE(fRecorder->WaitFor(kInvoked, &message));
	EXPECT_EQ(Indices(message), Rows { selected });

	// Page Down may have scrolled row 0 out of sight; Home brings it back for the double click.
	Type(fWindow, home);
	Sync(fWindow);
	ClickRow(list, 0, 0, 2);
	ASSERT_TRUE(fRecorder->WaitFor(kInvoked, &message));
	EXPECT_EQ(Indices(message), Rows { 0 });

	// Tab takes the keyboard, and the frame's mark, away.
	Type(fWindow, "\t");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_NE(fWindow->CurrentFocus(), list);
	EXPECT_FALSE(fScroll->IsBorderHighlighted());
	fWindow->Unlock();
}

TEST_F(ListViewTest, ScrollBarsFollowTheRowsInBothDirections)
{
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 30);
	Show();

	fWindow->Lock();
	BScrollBar* vertical = list->ScrollBar(B_VERTICAL);
	BScrollBar* horizontal = list->ScrollBar(B_HORIZONTAL);
	ASSERT_NE(vertical, nullptr);
	ASSERT_NE(horizontal, nullptr);
	float rows = list->ItemAt(0)->Height() * 30;
	// A BRect's height is bottom minus top, one less than the pixels it covers: 0 to 189 has
	// height 189 but shows 190.
	float visible = list->Bounds().Height() + 1;
	float min, max;
	vertical->GetRange(&min, &max);
	// At the largest value the last row ends at the bottom edge. With rows 16 high and 190 pixels
	// showing, 30 rows take 480, so the maximum is 290 and the proportion 190 / 480, about 0.4.
	EXPECT_FLOAT_EQ(max, rows - visible);
	EXPECT_NEAR(vertical->Proportion(), visible / rows, 0.001);
	horizontal->GetRange(&min, &max);
	EXPECT_FLOAT_EQ(max, 0) << "short rows need no sideways scrolling";

	// A wide row makes room sideways; removing it takes the room away again.
	CountingItem* wide = new CountingItem(std::string(120, 'W').c_str());
	list->AddItem(wide);
	horizontal->GetRange(&min, &max);
	float width = list->Bounds().Width() + 1;
	// Rounded up so that the last fraction of a pixel can be reached: an overhang of 824.3 gives a
	// range of 825.
	EXPECT_FLOAT_EQ(max, ceilf(wide->Width() - width));
	EXPECT_NEAR(horizontal->Proportion(), width / wide->Width(), 0.001);
	horizontal->SetValue(max);
	EXPECT_FLOAT_EQ(list->Bounds().left, max);
	list->RemoveItem(wide);
	// Out of the list, the row is beyond TearDown's reach and has to be deleted here.
	delete wide;
	horizontal->GetRange(&min, &max);
	EXPECT_FLOAT_EQ(max, 0);
	EXPECT_FLOAT_EQ(list->Bounds().left, 0);

	// Scrolled to the bottom, removing rows pulls the view back up to the last one.
	vertical->GetRange(&min, &max);
	vertical->SetValue(max);
	EXPECT_FLOAT_EQ(list->Bounds().top, max);
	// Counts down so that removing a row does not shift the ones still to go. Rows 0 to 9 remain
	// and fit in the view, hence the maximum of 0.
	for (int32 i = 29; i >= 10; i--)
		delete list->RemoveItem(i);
	vertical->GetRange(&min, &max);
	EXPECT_FLOAT_EQ(max, 0);
	EXPECT_FLOAT_EQ(list->Bounds().top, 0);

	// A selected row at the bottom of a longer list scrolls into view.
	for (int32 i = 10; i < 30; i++)
		list->AddItem(new CountingItem("more"));
	list->Select(25);
	list->ScrollToSelection();
	BRect frame = list->ItemFrame(25);
	EXPECT_LE(frame.bottom, list->Bounds().bottom);
	EXPECT_GE(frame.top, list->Bounds().top);
	// The other way round from SetValue above: here the list scrolls and the bar must follow.
	EXPECT_FLOAT_EQ(vertical->Value(), list->Bounds().top);
	fWindow->Unlock();
}

TEST_F(ListViewTest, EveryRowIsMeasuredWithTheListsFontAndAgainWhenItChanges)
{
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 5);
	Show();

	fWindow->Lock();
	CountingItem* first = static_cast<CountingItem*>(list->ItemAt(0));
	// Once, when the list came into the window.
	for (int32 i = 0; i < list->CountItems(); i++)
		EXPECT_EQ(static_cast<CountingItem*>(list->ItemAt(i))->fUpdates, 1);
	float small = first->Height();
	BFont font;
	// Works on a copy of the list's font, so only the size differs; the rows hear of it when
	// SetFont puts it back.
	list->GetFont(&font);
	font.SetSize(24);
	list->SetFont(&font);
	for (int32 i = 0; i < list->CountItems(); i++) {
		CountingItem* item = static_cast<CountingItem*>(list->ItemAt(i));
		EXPECT_EQ(item->fUpdates, 2);
		EXPECT_FLOAT_EQ(item->fFontSize, 24);
	}
	EXPECT_GT(first->Height(), small + 8);
	// Rows lie one under the other at their new height.
	EXPECT_FLOAT_EQ(list->ItemFrame(3).top, 3 * first->Height());
	// One pixel below the top of row 3: with rows 30 high that is 91, and row 3 begins at 90.
	EXPECT_EQ(list->IndexOf(BPoint(5, 3 * first->Height() + 1)), 3);

	// A row added now is measured at once with the new font.
	CountingItem* added = new CountingItem("late");
	list->AddItem(added, 0);
	EXPECT_EQ(added->fUpdates, 1);
	EXPECT_FLOAT_EQ(added->fFontSize, 24);
	fWindow->Unlock();
}

TEST_F(ListViewTest, TheSelectedRowIsDrawnHighlightedAndOthersInTheViewColour)
{
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 5);
	Show();
	ClickRow(list, 2);
	Sync(fWindow);

	fWindow->Lock();
	// Draws what is still waiting to be drawn, so that the pixels read below are up to date.
	fWindow->UpdateIfNeeded();
	BRect selected = list->ItemFrame(2);
	BRect other = list->ItemFrame(3);
	// Near the right end of the row, well clear of its short text at the left, so the pixel shows
	// the background alone.
	BPoint inSelected = InWindow(list, BPoint(selected.right - 4, selected.top + 1));
	BPoint inOther = InWindow(list, BPoint(other.right - 4, other.top + 1));
	rgb_color highlight = tint_color(list->ViewColor(), B_HIGHLIGHT_BACKGROUND_TINT);
	rgb_color background = list->ViewColor();
	EXPECT_EQ(fWindow->PixelAt(inSelected), highlight);
	EXPECT_EQ(fWindow->PixelAt(inOther), background);

	// Deselected, the row goes back to the view colour.
	list->DeselectAll();
	// Deselecting only asks for a redraw; the pixel changes once that is done.
	fWindow->UpdateIfNeeded();
	EXPECT_EQ(fWindow->PixelAt(inSelected), background);
	fWindow->Unlock();
}

namespace {

// The sort passes pointers to the list's item pointers, as qsort does, hence the extra
// dereference. Swapping the arguments to strcmp turns the order round, so "c" comes before "b".
int
by_text_descending(const void* a, const void* b)
{
	const BStringItem* first = *static_cast<BStringItem* const*>(a);
	const BStringItem* second = *static_cast<BStringItem* const*>(b);
	return std::strcmp(second->Text(), first->Text());
}

// Returning false lets DoForEach go on to the next row; true would end the walk and leave the
// count short.
bool
count_rows(BListItem*, void* count)
{
	(*static_cast<int*>(count))++;
	return false;
}

bool
stop_at_selected(BListItem* item)
{
	return item->IsSelected();
}

} // namespace

TEST_F(ListViewTest, RowsAreAddedRemovedFoundAndSortedByIndexAndByItem)
{
	// Not in a window: the model works without one.
	BListView list(BRect(0, 0, 100, 100), "model", B_MULTIPLE_SELECTION_LIST);
	// Rows on the stack will do, since the list never deletes them.
	BStringItem a("a"), b("b"), c("c"), d("d"), e("e");
	EXPECT_TRUE(list.AddItem(&b));
	EXPECT_TRUE(list.AddItem(&a, 0));
	EXPECT_FALSE(list.AddItem(&c, 5)) << "past the end";
	EXPECT_FALSE(list.AddItem(nullptr));
	BList more;
	more.AddItem(&c);
	more.AddItem(&d);
	EXPECT_TRUE(list.AddList(&more));
	// Puts the same two rows in a second time at the front, "c d a b c d", and takes those two
	// places out again, leaving "a b c d".
	EXPECT_TRUE(list.AddList(&more, 0) && list.RemoveItems(0, 2));
	EXPECT_TRUE(list.AddItem(&e, 2));
	EXPECT_EQ(Texts(&list), "a b e c d");
	EXPECT_EQ(list.CountItems(), 5);
	EXPECT_EQ(list.IndexOf(&e), 2);
	EXPECT_EQ(list.ItemAt(4), &d);
	EXPECT_EQ(list.ItemAt(5), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);

	// Selects b, e and c. Taking out e and then a leaves b and c selected at 0 and 1, and after
	// the descending sort the same two rows are at 2 and 1.
	list.Select(1, 3);
	EXPECT_EQ(list.CurrentSelection(0), 1);
	EXPECT_EQ(list.CurrentSelection(2), 3);
	// The argument counts through the selected rows, not all rows; past the last one the answer is
	// -1.
	EXPECT_EQ(list.CurrentSelection(3), -1);
	// A removed row leaves the selection; the rows after it move up.
	EXPECT_EQ(list.RemoveItem(2), &e);
	EXPECT_FALSE(e.IsSelected());
	EXPECT_TRUE(list.RemoveItem(&a));
	EXPECT_FALSE(list.RemoveItem(&a)) << "no longer there";
	EXPECT_EQ(list.RemoveItem(7), nullptr);
	EXPECT_EQ(Texts(&list), "b c d");
	EXPECT_EQ(list.CurrentSelection(0), 0);
	EXPECT_EQ(list.CurrentSelection(1), 1);

	list.SortItems(by_text_descending);
	EXPECT_EQ(Texts(&list), "d c b");
	EXPECT_TRUE(list.IsItemSelected(1)) << "the selection goes with its rows";
	EXPECT_TRUE(list.IsItemSelected(2));

	int count = 0;
	list.DoForEach(count_rows, &count);
	EXPECT_EQ(count, 3);
	list.DoForEach(stop_at_selected);

	// The rows are declared after the list and so destroyed before it; emptied here, the list
	// holds no pointers to them by then.
	list.MakeEmpty();
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.CurrentSelection(), -1);
	EXPECT_FALSE(c.IsSelected());
}

namespace {

// Draws its text in italics, as the history rows do, setting the owner's font and back.
class ItalicItem : public CountingItem {
public:
	ItalicItem(const char* text) :
		CountingItem(text)
	{
	}

	// Changes the font of the list itself in the middle of drawing. If the list took that for a
	// font change of its own, it would measure its rows and ask for a redraw, which would change
	// the font again, without end.
	void
	DrawItem(BView* owner, BRect frame, bool complete) override
	{
		BFont font;
		owner->GetFont(&font);
		BFont italic(font);
		italic.SetFace(B_ITALIC_FACE);
		owner->SetFont(&italic);
		CountingItem::DrawItem(owner, frame, complete);
		owner->SetFont(&font);
		fDraws++;
	}

	int fDraws = 0;
};

} // namespace

TEST_F(ListViewTest, ARowDrawingInItsOwnFaceIsNotMeasuredAgainNorRedrawnForEver)
{
	// Starts empty because the only row has to be an ItalicItem.
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 0);
	ItalicItem* item = new ItalicItem("slanted");
	fWindow->Lock();
	list->AddItem(item);
	// Out of the keyboard's way: a window given the keyboard hands it to its first control,
	// whose focus mark is a draw of its own whenever the activation arrives.
	list->SetFlags(list->Flags() & ~B_NAVIGABLE);
	fWindow->Unlock();
	Show();
	fWindow->Lock();
	fWindow->UpdateIfNeeded();
	// The number of draws up to here may vary, so it is remembered and only checked not to grow.
	int draws = item->fDraws;
	EXPECT_GE(draws, 1);
	EXPECT_EQ(item->fUpdates, 1);
	EXPECT_FALSE(fWindow->NeedsUpdate()) << "drawing the row left the list to draw again";
	fWindow->Unlock();
	// Unlocked, the window can carry out any redraw still queued, which would show up in the count
	// below.
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(item->fDraws, draws);

	// The list's own font change still measures the row again.
	BFont font;
	list->GetFont(&font);
	font.SetFace(B_ITALIC_FACE);
	// The same change of face as in DrawItem, but made outside a draw, so this time it counts.
	list->SetFont(&font);
	EXPECT_EQ(item->fUpdates, 2);
	fWindow->Unlock();
}

TEST_F(ListViewTest, DraggingPastTheBottomSelectsOneRowFurtherEachMoveAndScrolls)
{
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 40);
	Show();
	fWindow->Lock();
	// The row at the bottom edge, which may be only partly visible.
	int32 lastShown = list->IndexOf(BPoint(5, list->Bounds().bottom));
	// Worked out once, in window coordinates, so the pointer stays put while the list scrolls
	// beneath it.
	BPoint below = InWindow(list, BPoint(20, list->Bounds().bottom + 30));
	BRect first = list->ItemFrame(5);
	fWindow->Unlock();

	BMessage down(B_MOUSE_DOWN);
	down.AddPoint("where", InWindow(list, BPoint(20, first.top + 2)));
	down.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
	down.AddInt32("modifiers", 0);
	down.AddInt32("clicks", 1);
	fWindow->PostMessage(&down);
	// If the bottom row is partly hidden, the first move selects it and the next two go further:
	// from 11 to 13. If it shows in full, the first move already goes one past it, ending at 14.
	for (int i = 0; i < 3; i++) {
		BMessage moved(B_MOUSE_MOVED);
		moved.AddPoint("where", below);
		moved.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
		moved.AddInt32("modifiers", 0);
		fWindow->PostMessage(&moved);
		// Waits after each move so that the three are handled one at a time.
		Sync(fWindow);
	}
	PostMouse(fWindow, B_MOUSE_UP, below);
	Sync(fWindow);

	// The row half shown at the bottom first, then one more for each move.
	Rows selected = Selection(list);
	// Stops the test if nothing is selected, since the lines below read the first entry.
	ASSERT_EQ(selected.size(), 1u);
	EXPECT_GE(selected[0], lastShown + 2);
	EXPECT_LE(selected[0], lastShown + 3);
	fWindow->Lock();
	BRect frame = list->ItemFrame(selected[0]);
	EXPECT_LE(frame.bottom, list->Bounds().bottom) << "scrolled along with the selection";
	EXPECT_GT(list->Bounds().top, 0);
	fWindow->Unlock();
}

TEST_F(ListViewTest, TheWheelScrollsTheListThreeRowsANotch)
{
	BListView* list = MakeList(B_SINGLE_SELECTION_LIST, 60);
	Show();
	// The wheel message carries no position, so the pointer is first moved over the list that is
	// to scroll.
	PostMouse(fWindow, B_MOUSE_MOVED, InWindow(list, CentreOf(list)));
	BMessage wheel(B_MOUSE_WHEEL_CHANGED);
	wheel.AddFloat("be:wheel_delta_x", 0);
	wheel.AddFloat("be:wheel_delta_y", 1);
	wheel.AddInt32("modifiers", 0);
	fWindow->PostMessage(&wheel);
	Sync(fWindow);
	fWindow->Lock();
	// The small step is one row.
	EXPECT_FLOAT_EQ(list->Bounds().top, 3 * list->ItemAt(0)->Height());
	// With rows 16 high, three rows put the top at 48, exactly where row 3 begins.
	EXPECT_EQ(list->IndexOf(BPoint(0, list->Bounds().top)), 3);
	fWindow->Unlock();
}
