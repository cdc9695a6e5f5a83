/*
 * Keeps the whole outline as one flat list, fFullList, in which a row's subtree is the run of
 * deeper-level rows right after it, while the base class's fList holds just the rows shown.
 * Adding, removing, expanding and sorting change fFullList or a row's expanded state and then call
 * _ShowRows, which works out anew which rows have subitems and which are visible, and rebuilds
 * fList when it differs. Removal, sorting and the "under" queries find their ranges with
 * _SubtreeEnd. A full-list index must therefore not be passed to a base class call, or the other
 * way round, without going through the item.
 */
#include "OutlineListView.h"

#include <Message.h>
#include <Window.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Room for the expander left of every row, and the step in from one level to the next.
const float kLatchWidth = 12;
const float kLevelIndent = 10;
const float kLatchSize = 8;

} // namespace

BOutlineListView::BOutlineListView(
	BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags) :
	BListView(frame, name, type, resizingMode, flags)
{
}

BOutlineListView::~BOutlineListView()
{
}

void
BOutlineListView::AttachedToWindow()
{
	BListView::AttachedToWindow();
	// Hidden rows are measured too, so expanding shows them at their size at once.
	for (int32 i = 0; i < FullListCountItems(); i++) {
		if (!FullListItemAt(i)->IsItemVisible())
			UpdateItem(FullListItemAt(i));
	}
}

void
BOutlineListView::SetFont(const BFont* font, uint32 mask)
{
	BListView::SetFont(font, mask);
	// While fDrawingItems is set the change goes to the base class alone, and the hidden rows are
	// not measured again.
	if (fDrawingItems)
		return;
	for (int32 i = 0; i < FullListCountItems(); i++) {
		if (!FullListItemAt(i)->IsItemVisible())
			UpdateItem(FullListItemAt(i));
	}
}

void
BOutlineListView::MouseDown(BPoint where)
{
	int32 index = IndexOf(where);
	BListItem* item = ItemAt(index);
	if (item != nullptr && item->fHasSubitems) {
		BRect latch = LatchRect(ItemFrame(index), static_cast<int32>(item->OutlineLevel()));
		// Grown by 2 on each side, the 8-wide latch fills the expander's column: at level 0 it
		// spans 2 to 10, so the click area spans 0 to 12. A hit returns before the base class sees
		// the click, so it does not select the row.
		if (latch.InsetByCopy(-2, -2).Contains(where)) {
			ExpandOrCollapse(item, !item->IsExpanded());
			return;
		}
	}
	BListView::MouseDown(where);
}

void
BOutlineListView::KeyDown(const char* bytes, int32 numBytes)
{
	// Left and Right end here even when they change nothing, such as with no row selected or Right
	// on a row already expanded; the base class gets the other keys.
	if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW)) {
		int32 index = CurrentSelection();
		BListItem* item = ItemAt(index);
		if (item == nullptr)
			return;
		if (bytes[0] == B_RIGHT_ARROW) {
			if (item->fHasSubitems && !item->IsExpanded())
				Expand(item);
		} else if (item->fHasSubitems && item->IsExpanded())
			Collapse(item);
		else if (BListItem* super = Superitem(item)) {
			// Superitem finds a full-list row but Select takes a shown index, hence the IndexOf. A
			// top row has no superitem and stays selected.
			Select(IndexOf(super));
			ScrollToSelection();
		}
		return;
	}
	BListView::KeyDown(bytes, numBytes);
}

// #pragma mark - adding and removing


bool
BOutlineListView::AddUnder(BListItem* item, BListItem* superitem)
{
	int32 superIndex = FullListIndexOf(superitem);
	if (item == nullptr || superIndex < 0 || FullListHasItem(item))
		return false;
	// The level is set from the superitem, whatever the item had. With levels 0, 1, 2, 0, adding
	// under the first row gives level 1 and inserts at index 3, after the whole existing subtree.
	item->SetOutlineLevel(superitem->OutlineLevel() + 1);
	if (!fFullList.AddItem(item, _SubtreeEnd(superIndex)))
		return false;
	UpdateItem(item);
	_ShowRows();
	return true;
}

bool
BOutlineListView::AddItem(BListItem* item)
{
	return AddItem(item, FullListCountItems());
}

bool
BOutlineListView::AddItem(BListItem* item, int32 fullListIndex)
{
	// The item keeps its own outline level, so its position decides what it lies under, and deeper
	// rows that follow it become its subitems. A row already present is refused, since lookups by
	// pointer find a single position.
	if (item == nullptr || FullListHasItem(item) || !fFullList.AddItem(item, fullListIndex))
		return false;
	UpdateItem(item);
	_ShowRows();
	return true;
}

bool
BOutlineListView::AddList(BList* list)
{
	return AddList(list, FullListCountItems());
}

bool
BOutlineListView::AddList(BList* list, int32 fullListIndex)
{
	if (list == nullptr || fullListIndex < 0 || fullListIndex > FullListCountItems())
		return false;
	// Every item is checked before the first one is inserted, so a null or already present item
	// leaves the outline as it was.
	for (int32 i = 0; i < list->CountItems(); i++) {
		BListItem* item = static_cast<BListItem*>(list->ItemAt(i));
		if (item == nullptr || FullListHasItem(item))
			return false;
	}
	for (int32 i = 0; i < list->CountItems(); i++) {
		BListItem* item = static_cast<BListItem*>(list->ItemAt(i));
		fFullList.AddItem(item, fullListIndex + i);
		UpdateItem(item);
	}
	_ShowRows();
	return true;
}

bool
BOutlineListView::RemoveItem(BListItem* item)
{
	int32 index = FullListIndexOf(item);
	return index >= 0 && RemoveItem(index) != nullptr;
}

BListItem*
BOutlineListView::RemoveItem(int32 fullListIndex)
{
	bool selectionChanged = false;
	// _RemoveSubtree has already updated the rows shown; the second _ShowRows is there to send the
	// selection change, after the rows under the item are gone.
	BListItem* item = _RemoveSubtree(fullListIndex, &selectionChanged);
	if (item != nullptr)
		_ShowRows(selectionChanged);
	return item;
}

bool
BOutlineListView::RemoveItems(int32 fullListIndex, int32 count)
{
	if (fullListIndex < 0 || count < 0 || fullListIndex + count > FullListCountItems())
		return false;
	// One flag collects the change over all the removals, so the selection is sent once at the end
	// and not in the middle of the batch.
	bool selectionChanged = false;
	// Each removal takes the rows under it along, so the next row to remove slides here.
	for (int32 i = 0; i < count && fullListIndex < FullListCountItems(); i++)
		_RemoveSubtree(fullListIndex, &selectionChanged);
	_ShowRows(selectionChanged);
	return true;
}

BListItem*
BOutlineListView::_RemoveSubtree(int32 fullListIndex, bool* selectionChanged)
{
	BListItem* item = FullListItemAt(fullListIndex);
	if (item == nullptr)
		return nullptr;
	int32 end = _SubtreeEnd(fullListIndex);
	// Rows are deselected while they are still in the list, and the caller learns through the flag
	// that it has a selection change to send.
	for (int32 i = fullListIndex; i < end; i++) {
		BListItem* row = FullListItemAt(i);
		if (row->IsSelected()) {
			row->Deselect();
			*selectionChanged = true;
		}
	}
	std::vector<BListItem*> under;
	for (int32 i = fullListIndex + 1; i < end; i++)
		under.push_back(FullListItemAt(i));
	fFullList.RemoveItems(fullListIndex, end - fullListIndex);
	// Off the shown rows before they are deleted.
	_ShowRows(false);
	for (BListItem* row : under)
		delete row;
	// _ShowRows no longer reaches this row, so its state is reset here: it goes back to the caller
	// visible and without an expander, ready to be added again.
	item->fVisible = true;
	item->fHasSubitems = false;
	return item;
}

void
BOutlineListView::MakeEmpty()
{
	// Both lists are cleared directly, without _ShowRows. The full list holds plain pointers, so
	// emptying it deletes no rows.
	fFullList.MakeEmpty();
	BListView::MakeEmpty();
}

// #pragma mark - the full list


BListItem*
BOutlineListView::FullListItemAt(int32 fullListIndex) const
{
	return static_cast<BListItem*>(fFullList.ItemAt(fullListIndex));
}

int32
BOutlineListView::FullListIndexOf(BPoint point) const
{
	BListItem* item = ItemAt(IndexOf(point));
	return item != nullptr ? FullListIndexOf(item) : -1;
}

int32
BOutlineListView::FullListIndexOf(BListItem* item) const
{
	return item != nullptr ? fFullList.IndexOf(item) : -1;
}

BListItem*
BOutlineListView::FullListFirstItem() const
{
	return static_cast<BListItem*>(fFullList.FirstItem());
}

BListItem*
BOutlineListView::FullListLastItem() const
{
	return static_cast<BListItem*>(fFullList.LastItem());
}

bool
BOutlineListView::FullListHasItem(BListItem* item) const
{
	return item != nullptr && fFullList.HasItem(item);
}

int32
BOutlineListView::FullListCountItems() const
{
	return fFullList.CountItems();
}

int32
BOutlineListView::FullListCurrentSelection(int32 index) const
{
	if (index < 0)
		return -1;
	for (int32 i = 0; i < FullListCountItems(); i++) {
		// The count goes down only at selected rows, because && skips the decrement elsewhere.
		// With rows 1, 4 and 6 selected, index 1 drops to 0 at row 1 and returns 4.
		if (FullListItemAt(i)->IsSelected() && index-- == 0)
			return i;
	}
	return -1;
}

bool
BOutlineListView::FullListIsEmpty() const
{
	return fFullList.IsEmpty();
}

void
BOutlineListView::FullListDoForEach(bool (*func)(BListItem* item))
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < FullListCountItems(); i++) {
		// A callback that returns true ends the walk.
		if (func(FullListItemAt(i)))
			break;
	}
}

void
BOutlineListView::FullListDoForEach(bool (*func)(BListItem* item, void* arg), void* arg)
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < FullListCountItems(); i++) {
		if (func(FullListItemAt(i), arg))
			break;
	}
}

BListItem*
BOutlineListView::Superitem(const BListItem* item)
{
	int32 index = FullListIndexOf(const_cast<BListItem*>(item));
	if (index < 0)
		return nullptr;
	// Levels may skip a step, so the test is for any lower level and not for exactly one less:
	// with levels 0, 2, 1, both later rows have the first as superitem.
	uint32 level = item->OutlineLevel();
	for (int32 i = index - 1; i >= 0; i--) {
		if (FullListItemAt(i)->OutlineLevel() < level)
			return FullListItemAt(i);
	}
	return nullptr;
}

// The index just past the rows under the row at fullListIndex.
int32
BOutlineListView::_SubtreeEnd(int32 fullListIndex) const
{
	BListItem* item = FullListItemAt(fullListIndex);
	if (item == nullptr)
		return fullListIndex;
	// For levels 0, 1, 2, 1, 0 the subtree of row 0 ends at 4 and that of row 1 at 3. A row with
	// nothing under it gives its own index plus one.
	int32 end = fullListIndex + 1;
	while (end < FullListCountItems() && FullListItemAt(end)->OutlineLevel() > item->OutlineLevel())
		end++;
	return end;
}

void
BOutlineListView::_UnderRange(BListItem* superitem, int32* start, int32* end) const
{
	// The range is half open and leaves out the superitem itself. NULL stands for the whole
	// outline; an item not in the outline gives an empty range, so callers loop over nothing.
	if (superitem == nullptr) {
		*start = 0;
		*end = FullListCountItems();
		return;
	}
	int32 index = FullListIndexOf(superitem);
	if (index < 0) {
		*start = *end = 0;
		return;
	}
	*start = index + 1;
	*end = _SubtreeEnd(index);
}

// #pragma mark - expanding


void
BOutlineListView::Expand(BListItem* item)
{
	ExpandOrCollapse(item, true);
}

void
BOutlineListView::Collapse(BListItem* item)
{
	ExpandOrCollapse(item, false);
}

void
BOutlineListView::ExpandOrCollapse(BListItem* item, bool expand)
{
	if (!FullListHasItem(item) || item->IsExpanded() == expand)
		return;
	// The row keeps its subitems, so _ShowRows will not count it among the turned rows and it has
	// to be invalidated here. A row hidden by a collapsed one can change state too; that shows
	// once it is visible again.
	item->SetExpanded(expand);
	// The row's own expander turns.
	InvalidateItem(IndexOf(item));
	_ShowRows();
}

bool
BOutlineListView::IsExpanded(int32 fullListIndex)
{
	BListItem* item = FullListItemAt(fullListIndex);
	return item != nullptr && item->IsExpanded();
}

void
BOutlineListView::_ShowRows(bool selectionChanged)
{
	std::vector<BListItem*> shown;
	shown.reserve(FullListCountItems());
	// Rows deeper than a collapsed row are hidden until a row at its level or above comes.
	uint32 hideBelow = UINT32_MAX;
	int32 count = FullListCountItems();
	// Rows that gained or lost their expander.
	std::vector<BListItem*> turned;
	for (int32 i = 0; i < count; i++) {
		BListItem* item = FullListItemAt(i);
		// Past the last row this is null, so the last row never has subitems.
		BListItem* next = FullListItemAt(i + 1);
		bool hasSubitems = next != nullptr && next->OutlineLevel() > item->OutlineLevel();
		if (hasSubitems != item->fHasSubitems) {
			item->fHasSubitems = hasSubitems;
			turned.push_back(item);
		}
		if (item->OutlineLevel() > hideBelow) {
			item->fVisible = false;
			// A hidden row cannot stay selected: nothing would show it.
			if (item->IsSelected()) {
				item->Deselect();
				selectionChanged = true;
			}
			// Skipping the rest keeps hideBelow as the collapsed row set it, so an expanded row
			// inside a collapsed one does not bring its own subitems back. With levels 0
			// (collapsed), 1, 2, 0, the middle two are hidden and the last is shown.
			continue;
		}
		hideBelow = item->IsExpanded() ? UINT32_MAX : item->OutlineLevel();
		item->fVisible = true;
		shown.push_back(item);
	}

	// The anchor and cursor are indices of shown rows, which the rebuild shifts. Their items are
	// remembered first so both can be looked up again afterwards.
	BListItem* anchor = ItemAt(fAnchor);
	BListItem* cursor = ItemAt(fCursor);
	int32 oldCount = CountItems();
	// Counts the leading rows that stay the same, so RowsChanged learns where the change begins:
	// going from A, B, C, D to A, B, D gives 2.
	int32 first = 0;
	while (first < oldCount && first < int32(shown.size()) && ItemAt(first) == shown[first])
		first++;
	bool same = first == oldCount && first == int32(shown.size());
	if (!same) {
		fList.MakeEmpty();
		for (BListItem* item : shown)
			fList.AddItem(item);
		fAnchor = IndexOf(anchor);
		fCursor = IndexOf(cursor);
		RowsChanged(first);
	}
	// Done after the rebuild, so IndexOf gives the rows' new positions.
	for (BListItem* item : turned)
		InvalidateItem(IndexOf(item));
	// Sent last, once the shown rows and indices agree with the full list again.
	if (selectionChanged)
		_SendSelection();
}

// #pragma mark - sorting


namespace {

// A row with its subtree as the half-open range [start, end) of the full list; sorting moves it as
// one unit.
struct Block {
	BListItem* head;
	int32 start;
	int32 end;
};

} // namespace

void
BOutlineListView::SortItemsUnder(BListItem* superitem, bool oneLevelOnly, Compare compare)
{
	if (compare == nullptr || (superitem != nullptr && !FullListHasItem(superitem)))
		return;
	int32 start;
	int32 end;
	_UnderRange(superitem, &start, &end);
	_SortRange(start, end, oneLevelOnly, compare);
	_ShowRows();
	// The rows shown may be the same ones in a new order.
	RowsChanged(0, false);
}

void
BOutlineListView::FullListSortItems(Compare compare)
{
	SortItemsUnder(nullptr, false, compare);
}

// Sorts the rows of [start, end) that are at the range's top level, each with the rows under it.
void
BOutlineListView::_SortRange(int32 start, int32 end, bool oneLevelOnly, Compare compare)
{
	if (end - start < 1)
		return;
	std::vector<Block> blocks;
	for (int32 i = start; i < end;) {
		int32 blockEnd = std::min(_SubtreeEnd(i), end);
		blocks.push_back(Block { FullListItemAt(i), i, blockEnd });
		i = blockEnd;
	}
	// Stable, so rows that compare equal keep their order from one sort to the next.
	std::stable_sort(blocks.begin(), blocks.end(),
		[compare](const Block& a, const Block& b) { return compare(a.head, b.head) < 0; });
	// The new order is built aside because the blocks refer to rows by their old index, which
	// replacing in place would overwrite. Rows B, B1, A at levels 0, 1, 0 make blocks [0, 2) and
	// [2, 3) and come out as A, B, B1.
	std::vector<BListItem*> sorted;
	sorted.reserve(end - start);
	for (const Block& block : blocks) {
		for (int32 i = block.start; i < block.end; i++)
			sorted.push_back(FullListItemAt(i));
	}
	for (int32 i = 0; i < int32(sorted.size()); i++)
		fFullList.ReplaceItem(start + i, sorted[i]);
	if (oneLevelOnly)
		return;
	// The blocks' indices are out of date after the replacement, so the subtrees are found anew. A
	// row without subitems gives an empty range, which ends the recursion.
	for (int32 i = start; i < end;) {
		int32 blockEnd = _SubtreeEnd(i);
		_SortRange(i + 1, blockEnd, false, compare);
		i = blockEnd;
	}
}

int32
BOutlineListView::CountItemsUnder(BListItem* superitem, bool oneLevelOnly) const
{
	int32 start;
	int32 end;
	_UnderRange(superitem, &start, &end);
	if (!oneLevelOnly)
		return end - start;
	int32 count = 0;
	// Stepping by subtree visits just the top rows of the range: levels 1, 2, 1 count as 2 here
	// and as 3 without oneLevelOnly.
	for (int32 i = start; i < end; i = _SubtreeEnd(i))
		count++;
	return count;
}

BListItem*
BOutlineListView::ItemUnderAt(BListItem* superitem, bool oneLevelOnly, int32 index) const
{
	int32 start;
	int32 end;
	_UnderRange(superitem, &start, &end);
	if (index < 0)
		return nullptr;
	if (!oneLevelOnly)
		return start + index < end ? FullListItemAt(start + index) : nullptr;
	for (int32 i = start; i < end; i = _SubtreeEnd(i)) {
		if (index-- == 0)
			return FullListItemAt(i);
	}
	return nullptr;
}

BListItem*
BOutlineListView::EachItemUnder(BListItem* superitem, bool oneLevelOnly,
	BListItem* (*eachFunc)(BListItem* item, void* arg), void* arg)
{
	if (eachFunc == nullptr)
		return nullptr;
	int32 start;
	int32 end;
	_UnderRange(superitem, &start, &end);
	// Rows are visited in outline order, hidden ones included, until the callback returns an item,
	// which becomes the result.
	for (int32 i = start; i < end; i = oneLevelOnly ? _SubtreeEnd(i) : i + 1) {
		if (BListItem* found = eachFunc(FullListItemAt(i), arg))
			return found;
	}
	return nullptr;
}

// #pragma mark - drawing


float
BOutlineListView::ItemIndent(const BListItem* item) const
{
	// Level 2 gives 12 + 10 * 2 = 32, which leaves the expander's column free to the left of the
	// content.
	return kLatchWidth + kLevelIndent * item->OutlineLevel();
}

BRect
BOutlineListView::LatchRect(BRect itemRect, int32 level) const
{
	float left = kLevelIndent * level + 2;
	// Centred in the row and rounded down to a whole pixel: a row from 0 to 17 gives 4.5, so the
	// latch runs from 4 to 12.
	float top = floorf((itemRect.top + itemRect.bottom - kLatchSize) / 2);
	return BRect(left, top, left + kLatchSize, top + kLatchSize);
}

void
BOutlineListView::DrawItem(BListItem* item, BRect itemRect, bool complete)
{
	// The base class draws first, so the expander lies on top of what it paints.
	BListView::DrawItem(item, itemRect, complete);
	if (item->fHasSubitems) {
		DrawLatch(
			itemRect, static_cast<int32>(item->OutlineLevel()), !item->IsExpanded(), false, false);
	}
}

void
BOutlineListView::DrawLatch(BRect itemRect, int32 level, bool collapsed, bool, bool)
{
	BRect latch = LatchRect(itemRect, level);
	rgb_color high = HighColor();
	SetHighColor(tint_color(ViewColor(), B_DARKEN_4_TINT));
	float middleX = floorf((latch.left + latch.right) / 2);
	float middleY = floorf((latch.top + latch.bottom) / 2);
	// Points right when collapsed and down when expanded. A latch from (2, 4) to (10, 12) gives
	// (4, 4), (9, 8), (4, 12) or (2, 6), (10, 6), (6, 11).
	if (collapsed) {
		FillTriangle(BPoint(latch.left + 2, latch.top), BPoint(latch.right - 1, middleY),
			BPoint(latch.left + 2, latch.bottom));
	} else {
		FillTriangle(BPoint(latch.left, latch.top + 2), BPoint(latch.right, latch.top + 2),
			BPoint(middleX, latch.bottom - 1));
	}
	SetHighColor(high);
}
