/*
 * Keeps rows in a flat pointer list and derives cached row tops and a cached greatest width from
 * it, both rebuilt when next needed. Changes to the rows go through RowsChanged(), which marks the
 * caches stale, refits the scroll bars and redraws from the first changed row down. Mouse and
 * keyboard input becomes a row index, which Select() or Deselect() passes to _SetSelected(); if a
 * row's state really changed, _SendSelection() calls the hook and sends the message. The anchor
 * and cursor are plain indexes, so adding or removing rows has to adjust or clear them. Rows are
 * measured only while the list is in a window.
 */
#include "ListView.h"

#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>
#include <algorithm>
#include <cmath>

namespace {

// Whole, non-negative heights keep row edges on pixels and the tops in ascending order, which the
// binary search in _IndexAtY() depends on.
float
row_height(const BListItem* item)
{
	return std::max(0.0f, ceilf(item->Height()));
}

} // namespace

// fTops starts with a single 0, the total height of no rows, so _Layout() finds an empty list
// already laid out.
BListView::BListView(
	BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags) :
	// Frame events always: the scroll bars follow the list's size.
	BView(frame, name, resizingMode, flags | B_FRAME_EVENTS),
	BInvoker(),
	fListType(type),
	fSelectMessage(nullptr),
	fScrollView(nullptr),
	fTops(1, 0.0f),
	fValidTops(0),
	fWidest(0),
	fWidestValid(true),
	fAnchor(-1),
	fCursor(-1),
	fTracking(false),
	fTrackModifiers(0),
	fDrawingItems(false)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	// Rows that draw text blend its edges with the low colour, so it has to match the background.
	SetLowColor(ViewColor());
}

// Frees only the selection message; the invocation message belongs to the BInvoker part.
BListView::~BListView()
{
	delete fSelectMessage;
}

// #pragma mark - hooks


void
BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	// Falls back to the window only if no target was set before the list was attached.
	if (!Messenger().IsValid())
		SetTarget(Window());
	// Rows added earlier were skipped by UpdateItem(), which needs a window, so they get their
	// size here.
	for (int32 i = 0; i < CountItems(); i++)
		UpdateItem(ItemAt(i));
	RowsChanged(0);
}

void
BListView::AllAttached()
{
	BView::AllAttached();
	// The scroll bars of a scroll view are attached after the list they scroll.
	_FixupScrollBars();
}

void
BListView::Draw(BRect updateRect)
{
	int32 count = CountItems();
	if (count == 0)
		return;
	// _IndexAtY() answers -1 for a negative position, so an update area starting above the content
	// is cut to 0.
	float top = std::max(0.0f, updateRect.top);
	if (top >= _TotalHeight())
		return;
	int32 first = _IndexAtY(top);
	// Tells SetFont() that a font change now comes from a row drawing itself.
	fDrawingItems = true;
	for (int32 i = first; i < count && fTops[i] <= updateRect.bottom; i++) {
		BListItem* item = ItemAt(i);
		// A row without height has a frame whose bottom lies above its top, so there is nothing to
		// draw.
		if (row_height(item) <= 0)
			continue;
		DrawItem(item, ItemFrame(i), false);
	}
	fDrawingItems = false;
}

void
BListView::DrawItem(BListItem* item, BRect itemRect, bool complete)
{
	itemRect.left += ItemIndent(item);
	item->DrawItem(this, itemRect, complete);
}

// _Widest() adds this to each row's width, so an override also changes the horizontal scroll
// range. RowsChanged() must be told when indents change.
float
BListView::ItemIndent(const BListItem*) const
{
	return 0;
}

void
BListView::MouseDown(BPoint where)
{
	if ((Flags() & B_NAVIGABLE) != 0 && !IsFocus())
		MakeFocus(true);
	// Without a current message the press counts as a plain single click.
	int32 clicks = 1;
	int32 modifiers = 0;
	if (BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr) {
		message->FindInt32("clicks", &clicks);
		message->FindInt32("modifiers", &modifiers);
	}
	int32 index = IndexOf(where);
	uint32 keys = static_cast<uint32>(modifiers) & (B_SHIFT_KEY | B_COMMAND_KEY);
	// The first click of a double click selects the row; the second finds it selected and invokes,
	// without selecting again or starting a drag.
	if (index >= 0 && clicks >= 2 && keys == 0 && IsItemSelected(index)) {
		Invoke();
		return;
	}
	_SelectByClick(index, keys);
	fTracking = true;
	fTrackModifiers = keys;
	// Keeps pointer events coming while the button is held, even outside the view, so a drag can
	// go past the edges.
	SetMouseEventMask(B_POINTER_EVENTS, B_NO_POINTER_HISTORY);
}

void
BListView::_SelectByClick(int32 index, uint32 keys)
{
	// A click on empty space clears the selection, but with Shift or Command held it leaves it
	// alone.
	if (index < 0) {
		if (keys == 0)
			DeselectAll();
		return;
	}
	if (!ItemAt(index)->IsEnabled())
		return;
	if (fListType == B_SINGLE_SELECTION_LIST || keys == 0) {
		Select(index);
		return;
	}
	if ((keys & B_SHIFT_KEY) != 0) {
		int32 anchor = fAnchor >= 0 && fAnchor < CountItems() ? fAnchor : index;
		// Select() sets the anchor to the top of the range and the cursor to its bottom, so both
		// are put back below. With the anchor at 5 and a click on 2 it leaves 2 and 5, and the
		// next lines restore 5 and 2.
		Select(std::min(anchor, index), std::max(anchor, index), (keys & B_COMMAND_KEY) != 0);
		// The range grows and shrinks from the same row on the next Shift click.
		fAnchor = anchor;
		fCursor = index;
		return;
	}
	// Command alone adds or removes the one row.
	if (IsItemSelected(index))
		Deselect(index);
	else
		Select(index, true);
	// The anchor moves here even when the row was just deselected, so a later Shift click starts
	// from this row.
	fAnchor = fCursor = index;
}

void
BListView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	uint32 buttons = 0;
	if (BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr) {
		int32 value = 0;
		if (message->FindInt32("buttons", &value) == B_OK)
			buttons = static_cast<uint32>(value);
	}
	// Ends a drag whose button is already up, even if no MouseUp() came.
	if (buttons == 0) {
		fTracking = false;
		return;
	}
	int32 count = CountItems();
	// A Command press toggles one row only; dragging on from it selects nothing.
	if (count == 0 || (fTrackModifiers & B_COMMAND_KEY) != 0)
		return;
	// Dragging past the top or bottom edge selects one row further each move, scrolling along.
	_Layout();
	BRect bounds = Bounds();
	// Stops one pixel outside the visible area, which is enough to hit the neighbouring row
	// however far away the pointer is.
	float y = std::clamp(where.y, bounds.top - 1, bounds.bottom + 1);
	// Keeps the position inside the rows, so a drag into the empty space below selects the last
	// one.
	y = std::clamp(y, 0.0f, std::max(0.0f, _TotalHeight() - 1));
	int32 index = _IndexAtY(y);
	// Staying on the cursor's row must not select again, or each small movement would repeat the
	// work.
	if (index < 0 || index == fCursor || !ItemAt(index)->IsEnabled())
		return;
	if (fListType == B_SINGLE_SELECTION_LIST)
		Select(index);
	else {
		// As with a Shift click, the anchor stays put while the cursor follows the pointer, so
		// dragging back shrinks the range.
		int32 anchor = fAnchor >= 0 ? fAnchor : index;
		Select(std::min(anchor, index), std::max(anchor, index));
		fAnchor = anchor;
		fCursor = index;
	}
	_ScrollToItem(index);
}

void
BListView::MouseUp(BPoint)
{
	fTracking = false;
}

void
BListView::KeyDown(const char* bytes, int32 numBytes)
{
	// The keys handled here are all single bytes; a longer sequence is a multi-byte character.
	if (numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 modifiers = 0;
	if (BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr)
		message->FindInt32("modifiers", &modifiers);
	bool extend = (modifiers & B_SHIFT_KEY) != 0 && fListType == B_MULTIPLE_SELECTION_LIST;
	int32 count = CountItems();
	// After the cursor was cleared, by a sort for example, movement starts from the first selected
	// row. With no selection either, Up starts at the last row and Down at the first.
	int32 cursor = fCursor >= 0 && fCursor < count ? fCursor : CurrentSelection();
	switch (bytes[0]) {
		case B_UP_ARROW:
			_MoveCursor(cursor < 0 ? count - 1 : cursor - 1, extend);
			break;
		case B_DOWN_ARROW:
			_MoveCursor(cursor < 0 ? 0 : cursor + 1, extend);
			break;
		case B_HOME:
			_MoveCursor(0, extend);
			break;
		case B_END:
			_MoveCursor(count - 1, extend);
			break;
		case B_PAGE_UP:
		case B_PAGE_DOWN: {
			if (count == 0)
				break;
			_Layout();
			// Pages move by distance, not by a number of rows: from a row top at 100 with a bounds
			// height of 199, Page Down looks for the row at 299.
			float page = Bounds().Height();
			float from = cursor >= 0 ? fTops[cursor] : 0;
			float to = bytes[0] == B_PAGE_UP ? from - page : from + page;
			int32 index = _IndexAtY(std::clamp(to, 0.0f, _TotalHeight() - 1));
			_MoveCursor(index, extend);
			break;
		}
		case B_RETURN:
		case B_SPACE:
			if (CurrentSelection() >= 0)
				Invoke();
			break;
		default:
			BView::KeyDown(bytes, numBytes);
			break;
	}
}

void
BListView::_MoveCursor(int32 index, bool extend)
{
	int32 count = CountItems();
	if (count == 0)
		return;
	// Stops at the ends instead of wrapping: Up on row 0 asks for -1 and gets 0.
	index = std::clamp(index, int32(0), count - 1);
	// The same anchor rule as a Shift click: after Shift and Down from 3 to 4, Shift and Up goes
	// back to 3 alone.
	if (extend) {
		int32 anchor = fAnchor >= 0 && fAnchor < count ? fAnchor : index;
		Select(std::min(anchor, index), std::max(anchor, index));
		fAnchor = anchor;
		fCursor = index;
	} else
		Select(index);
	_ScrollToItem(index);
}

void
BListView::MakeFocus(bool focus)
{
	// No early return when the focus seems unchanged: the window has already moved the focus
	// when it tells the view it lost it.
	BView::MakeFocus(focus);
	// The frame around a scrolled list shows where the keyboard is.
	BScrollView* scrollView =
		fScrollView != nullptr ? fScrollView : dynamic_cast<BScrollView*>(Parent());
	// Only a scroll view that directly holds the list is highlighted, so a remembered one that is
	// no longer the parent is left alone.
	if (scrollView != nullptr && scrollView == Parent())
		scrollView->SetBorderHighlighted(focus);
}

void
BListView::FrameResized(float width, float height)
{
	// Row tops do not depend on the view's size, but the scroll ranges do.
	BView::FrameResized(width, height);
	_FixupScrollBars();
}

void
BListView::TargetedByScrollView(BScrollView* scrollView)
{
	fScrollView = scrollView;
	BView::TargetedByScrollView(scrollView);
}

void
BListView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	// A row drawing itself in a face of its own changes the font only for its drawing; measuring
	// every row again then would invalidate the list from inside its Draw, for ever.
	if (Window() == nullptr || fDrawingItems)
		return;
	for (int32 i = 0; i < CountItems(); i++)
		UpdateItem(ItemAt(i));
	RowsChanged(0);
}

// Never asks for less than the present width. The height is one below the pixel count, as BRect
// sizes are: rows 60 pixels high in total give 59.
void
BListView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = std::max(_Widest(), Bounds().Width());
	if (height != nullptr)
		*height = std::max(0.0f, _TotalHeight() - 1);
}

// #pragma mark - rows


bool
BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool
BListView::AddItem(BListItem* item, int32 index)
{
	if (item == nullptr || index < 0 || index > CountItems() || !fList.AddItem(item, index))
		return false;
	// Rows at or below the insertion point move down one, and the anchor and cursor go with them:
	// anchor 3 becomes 4 when a row is inserted at 3.
	if (fAnchor >= index)
		fAnchor++;
	if (fCursor >= index)
		fCursor++;
	UpdateItem(item);
	// A new row can only raise the maximum, so a valid width needs no full scan, and RowsChanged()
	// is told to keep it. A stale one is rebuilt later anyway.
	if (fWidestValid)
		fWidest = std::max(fWidest, ItemIndent(item) + item->Width());
	RowsChanged(index, false);
	// A row may arrive already selected; in a single-selection list it displaces the earlier
	// selection. This has to follow RowsChanged(), because deselecting rows uses their new frames.
	if (item->IsSelected()) {
		if (fListType == B_SINGLE_SELECTION_LIST)
			DeselectExcept(index, index);
		_SendSelection();
	}
	return true;
}

bool
BListView::AddList(BList* list)
{
	return AddList(list, CountItems());
}

bool
BListView::AddList(BList* list, int32 index)
{
	if (list == nullptr || index < 0 || index > CountItems())
		return false;
	// Checks the whole list before inserting anything, so a null entry makes the call fail with no
	// rows added.
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (list->ItemAt(i) == nullptr)
			return false;
	}
	bool selected = false;
	for (int32 i = 0; i < list->CountItems(); i++) {
		BListItem* item = static_cast<BListItem*>(list->ItemAt(i));
		fList.AddItem(item, index + i);
		UpdateItem(item);
		selected = selected || item->IsSelected();
	}
	int32 added = list->CountItems();
	if (fAnchor >= index)
		fAnchor += added;
	if (fCursor >= index)
		fCursor += added;
	RowsChanged(index);
	if (selected) {
		// Several rows may now be selected; the topmost one stays, whether it was new or already
		// here.
		if (fListType == B_SINGLE_SELECTION_LIST) {
			int32 first = CurrentSelection();
			DeselectExcept(first, first);
		}
		_SendSelection();
	}
	return true;
}

bool
BListView::RemoveItem(BListItem* item)
{
	int32 index = IndexOf(item);
	return index >= 0 && RemoveItem(index) != nullptr;
}

BListItem*
BListView::RemoveItem(int32 index)
{
	BListItem* item = ItemAt(index);
	if (item == nullptr)
		return nullptr;
	// Read before Deselect() clears it, as it decides whether the selection is reported below.
	bool wasSelected = item->IsSelected();
	// The row leaves the selection with the list.
	item->Deselect();
	fList.RemoveItem(index);
	// Removing the anchor's own row clears it, and removing a row above shifts it: anchor 5
	// becomes 4 when row 2 goes. The cursor follows the same rule.
	if (fAnchor == index)
		fAnchor = -1;
	else if (fAnchor > index)
		fAnchor--;
	if (fCursor == index)
		fCursor = -1;
	else if (fCursor > index)
		fCursor--;
	RowsChanged(index);
	if (wasSelected)
		_SendSelection();
	return item;
}

bool
BListView::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	bool wasSelected = false;
	for (int32 i = 0; i < count; i++) {
		BListItem* item = ItemAt(index + i);
		wasSelected = wasSelected || item->IsSelected();
		item->Deselect();
	}
	fList.RemoveItems(index, count);
	fAnchor = fCursor = -1;
	RowsChanged(index);
	if (wasSelected)
		_SendSelection();
	return true;
}

void
BListView::MakeEmpty()
{
	if (CountItems() == 0)
		return;
	bool wasSelected = CurrentSelection() >= 0;
	// Clears the flags while the rows are still reachable; AddItem() honours them, so a reused row
	// would otherwise bring its old selection along.
	for (int32 i = 0; i < CountItems(); i++)
		ItemAt(i)->Deselect();
	fList.MakeEmpty();
	fAnchor = fCursor = -1;
	RowsChanged(0);
	if (wasSelected)
		_SendSelection();
}

// Outside a window the row keeps the size it has.
void
BListView::UpdateItem(BListItem* item)
{
	if (Window() == nullptr || item == nullptr)
		return;
	BFont font;
	GetFont(&font);
	item->Update(this, &font);
}

void
BListView::RowsChanged(int32 index, bool widthsChanged)
{
	// The top of row index depends only on the rows above it, so it stays valid. After a change to
	// row 4, tops 0 to 4 hold and those from 5 on are computed again.
	fValidTops = std::min(fValidTops, std::max(int32(0), index));
	if (widthsChanged)
		fWidestValid = false;
	// Comes before Bounds() is read, because refitting can scroll the view.
	_FixupScrollBars();
	if (Window() == nullptr)
		return;
	_Layout();
	BRect bounds = Bounds();
	// After the last row was removed, index equals the row count and the entry used is the total
	// height, so the area it left is cleared too.
	float top = index < CountItems() ? fTops[std::max(int32(0), index)] : fTops[CountItems()];
	if (top <= bounds.bottom)
		Invalidate(BRect(bounds.left, std::max(top, bounds.top), bounds.right, bounds.bottom));
}

// Extends the tops from the last valid entry instead of starting over. Heights of 15.2 and 20 give
// tops of 0, 16 and 36, the last being the total.
void
BListView::_Layout() const
{
	int32 count = CountItems();
	// The size is checked as well: removing the last row leaves enough valid tops but one entry
	// too many.
	if (fValidTops >= count && int32(fTops.size()) == count + 1)
		return;
	fTops.resize(count + 1);
	int32 from = std::min(fValidTops, count);
	for (int32 i = from; i < count; i++)
		fTops[i + 1] = fTops[i] + row_height(static_cast<BListItem*>(fList.ItemAt(i)));
	fValidTops = count;
}

float
BListView::_TotalHeight() const
{
	_Layout();
	return fTops[CountItems()];
}

// Scans all rows only when the cached width was marked stale; an empty list gives 0.
float
BListView::_Widest() const
{
	if (!fWidestValid) {
		fWidest = 0;
		for (int32 i = 0; i < CountItems(); i++) {
			BListItem* item = ItemAt(i);
			fWidest = std::max(fWidest, ItemIndent(item) + item->Width());
		}
		fWidestValid = true;
	}
	return fWidest;
}

int32
BListView::_IndexAtY(float y) const
{
	_Layout();
	int32 count = CountItems();
	// The upper limit guarantees that the search below finds a larger top, so the result is always
	// a real row.
	if (count == 0 || y < 0 || y >= fTops[count])
		return -1;
	// The last row whose top is at or above y; rows of no height are never hit.
	auto end = fTops.begin() + count + 1;
	// With tops 0, 16 and 36, y = 16 finds entry 2 and gives row 1. With 0, 16, 16 and 36 it gives
	// row 2, passing over the empty row 1.
	auto after = std::upper_bound(fTops.begin(), end, y);
	return static_cast<int32>(after - fTops.begin()) - 1;
}

void
BListView::_FixupScrollBars()
{
	BRect bounds = Bounds();
	// Without a vertical bar the list scrolls itself back when its rows no longer reach the bottom
	// of the view.
	if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
		float total = _TotalHeight();
		// Bounds are one less than the pixel count. A bounds height of 199 shows 200 pixels, so
		// 500 pixels of rows give a range of 0 to 300 and a proportion of 0.4.
		float visible = bounds.Height() + 1;
		if (total <= visible) {
			bar->SetRange(0, 0);
			bar->SetProportion(1);
		} else {
			bar->SetRange(0, total - visible);
			bar->SetProportion(visible / total);
		}
		// A small step is the height of the first row; a large one is the visible height less that
		// step, so some context stays in view. An empty list steps by 20.
		float step = CountItems() > 0 ? std::max(1.0f, row_height(FirstItem())) : 20;
		bar->SetSteps(step, std::max(step, visible - step));
	} else if (bounds.top > 0 && bounds.bottom >= _TotalHeight())
		ScrollTo(bounds.left, std::max(0.0f, _TotalHeight() - bounds.Height() - 1));

	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
		float widest = _Widest();
		float visible = bounds.Width() + 1;
		if (widest <= visible) {
			bar->SetRange(0, 0);
			bar->SetProportion(1);
		} else {
			bar->SetRange(0, ceilf(widest - visible));
			bar->SetProportion(visible / widest);
		}
		bar->SetSteps(10, std::max(10.0f, visible / 2));
	}
}

// #pragma mark - messages


void
BListView::SetSelectionMessage(BMessage* message)
{
	// Setting the same message again must not delete it, or the list would keep a pointer to freed
	// memory.
	if (message == fSelectMessage)
		return;
	delete fSelectMessage;
	fSelectMessage = message;
}

void
BListView::SetInvocationMessage(BMessage* message)
{
	SetMessage(message);
}

BMessage*
BListView::SelectionMessage() const
{
	return fSelectMessage;
}

uint32
BListView::SelectionCommand() const
{
	return fSelectMessage != nullptr ? fSelectMessage->what : 0;
}

BMessage*
BListView::InvocationMessage() const
{
	return Message();
}

uint32
BListView::InvocationCommand() const
{
	return Command();
}

void
BListView::SetListType(list_view_type type)
{
	if (type == fListType)
		return;
	fListType = type;
	if (type == B_SINGLE_SELECTION_LIST) {
		int32 first = CurrentSelection();
		// Acts only if a second row is selected, so a switch that drops nothing reports nothing.
		if (first >= 0 && CurrentSelection(1) >= 0) {
			DeselectExcept(first, first);
		}
	}
}

list_view_type
BListView::ListType() const
{
	return fListType;
}

status_t
BListView::Invoke(BMessage* message)
{
	// The caller's message takes the place of the stored one for this call only. With neither
	// there is nothing to send.
	if (message == nullptr)
		message = InvocationMessage();
	if (message == nullptr)
		return B_BAD_VALUE;
	return _Send(message);
}

status_t
BListView::_Send(BMessage* message)
{
	// Fields are added to a copy; otherwise the stored message would collect another set of them
	// with each send.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	// The list itself, not its invoker part at another address.
	copy.AddPointer("source", static_cast<BListView*>(this));
	for (int32 i = 0; i < CountItems(); i++) {
		if (ItemAt(i)->IsSelected())
			copy.AddInt32("index", i);
	}
	return Messenger().SendMessage(&copy, HandlerForReply(), Timeout());
}

void
BListView::_SendSelection()
{
	// The hook runs first, and also when no selection message is set.
	SelectionChanged();
	if (fSelectMessage != nullptr)
		_Send(fSelectMessage);
}

void
BListView::SelectionChanged()
{
}

// #pragma mark - access


BListItem*
BListView::ItemAt(int32 index) const
{
	// BList returns null for an index out of range, and callers here use that as their bounds
	// check.
	return static_cast<BListItem*>(fList.ItemAt(index));
}

BListItem*
BListView::FirstItem() const
{
	return static_cast<BListItem*>(fList.FirstItem());
}

BListItem*
BListView::LastItem() const
{
	return static_cast<BListItem*>(fList.LastItem());
}

int32
BListView::IndexOf(BPoint point) const
{
	// Only the height counts, so a point beside a row's text still hits the row.
	return _IndexAtY(point.y);
}

int32
BListView::IndexOf(BListItem* item) const
{
	return fList.IndexOf(item);
}

bool
BListView::HasItem(BListItem* item) const
{
	return fList.HasItem(item);
}

int32
BListView::CountItems() const
{
	return fList.CountItems();
}

bool
BListView::IsEmpty() const
{
	return fList.IsEmpty();
}

void
BListView::DoForEach(bool (*func)(BListItem* item))
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < CountItems(); i++) {
		if (func(ItemAt(i)))
			break;
	}
}

void
BListView::DoForEach(bool (*func)(BListItem* item, void* arg), void* arg)
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < CountItems(); i++) {
		if (func(ItemAt(i), arg))
			break;
	}
}

const BListItem**
BListView::Items() const
{
	// This is the list's own array, not a copy, so the pointer must not be kept across changes to
	// the rows.
	return static_cast<const BListItem**>(fList.Items());
}

void
BListView::InvalidateItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return;
	Invalidate(ItemFrame(index));
}

void
BListView::ScrollToSelection()
{
	int32 index = CurrentSelection();
	if (index >= 0)
		_ScrollToItem(index);
}

void
BListView::_ScrollToItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return;
	BRect frame = ItemFrame(index);
	BRect bounds = Bounds();
	// The top edge is tested first, so a row taller than the view that starts above it is shown
	// from its top. With bounds of 100 to 199, a row from 220 to 239 scrolls to 239 - 99 = 140.
	if (frame.top < bounds.top)
		ScrollTo(bounds.left, frame.top);
	else if (frame.bottom > bounds.bottom)
		ScrollTo(bounds.left, std::max(0.0f, frame.bottom - bounds.Height()));
}

BRect
BListView::ItemFrame(int32 index)
{
	if (index < 0 || index >= CountItems())
		return BRect();
	_Layout();
	BRect bounds = Bounds();
	// From the content's left edge, so rows scroll sideways with the view.
	return BRect(0, fTops[index], std::max(bounds.right, 0.0f), fTops[index + 1] - 1);
}

// #pragma mark - selection


bool
BListView::_SetSelected(int32 index, bool selected)
{
	// Reports whether the state really changed and notifies nobody, so callers can change many
	// rows and send one message.
	BListItem* item = ItemAt(index);
	if (item == nullptr || item->IsSelected() == selected)
		return false;
	if (selected)
		item->Select();
	else
		item->Deselect();
	InvalidateItem(index);
	return true;
}

void
BListView::Select(int32 index, bool extend)
{
	// An index outside the list clears the selection, unless extend asks to keep it.
	if (index < 0 || index >= CountItems()) {
		if (!extend)
			DeselectAll();
		return;
	}
	bool changed = false;
	if (!extend || fListType == B_SINGLE_SELECTION_LIST) {
		// _SetSelected() stands left of the || so that it runs for each row; the other way round,
		// the first change would stop the rest.
		for (int32 i = 0; i < CountItems(); i++) {
			if (i != index)
				changed = _SetSelected(i, false) || changed;
		}
	}
	changed = _SetSelected(index, true) || changed;
	fAnchor = fCursor = index;
	if (changed)
		_SendSelection();
}

void
BListView::Select(int32 from, int32 to, bool extend)
{
	int32 count = CountItems();
	if (from > to)
		std::swap(from, to);
	from = std::max(from, int32(0));
	to = std::min(to, count - 1);
	if (from > to)
		return;
	// A range cannot be kept in a single-selection list, so its lower end on screen is selected.
	if (fListType == B_SINGLE_SELECTION_LIST) {
		Select(to);
		return;
	}
	bool changed = false;
	// Sets and clears in one pass, so rows already in the right state are not redrawn and the
	// change is reported once.
	for (int32 i = 0; i < count; i++) {
		if (i >= from && i <= to)
			changed = _SetSelected(i, true) || changed;
		else if (!extend)
			changed = _SetSelected(i, false) || changed;
	}
	// The range has lost its direction by now; callers that need it set both again afterwards.
	fAnchor = from;
	fCursor = to;
	if (changed)
		_SendSelection();
}

bool
BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item != nullptr && item->IsSelected();
}

int32
BListView::CurrentSelection(int32 index) const
{
	if (index < 0)
		return -1;
	for (int32 i = 0; i < CountItems(); i++) {
		// The countdown moves only on selected rows: with 2, 5 and 7 selected, index 1 passes 2
		// and returns 5.
		if (ItemAt(i)->IsSelected() && index-- == 0)
			return i;
	}
	return -1;
}

void
BListView::DeselectAll()
{
	// The range from -1 to -2 is empty, so no row is spared.
	DeselectExcept(-1, -2);
}

void
BListView::DeselectExcept(int32 exceptFrom, int32 exceptTo)
{
	bool changed = false;
	for (int32 i = 0; i < CountItems(); i++) {
		if (i < exceptFrom || i > exceptTo)
			changed = _SetSelected(i, false) || changed;
	}
	if (changed)
		_SendSelection();
}

void
BListView::Deselect(int32 index)
{
	if (_SetSelected(index, false))
		_SendSelection();
}

// #pragma mark - order


namespace {

// qsort is not stable and passes pointers to the row pointers; std::stable_sort keeps equal rows
// in their order, which a list re-sorted often (by status, say) shows as rows that stay put.
struct CompareRows {
	int (*compare)(const void*, const void*);

	bool
	operator()(BListItem* a, BListItem* b) const
	{
		// The addresses of the two parameters are the pointers to row pointers that compare
		// expects. It has to order rows consistently, as std::stable_sort requires.
		return compare(&a, &b) < 0;
	}
};

} // namespace

void
BListView::SortItems(int (*compare)(const void*, const void*))
{
	if (compare == nullptr || CountItems() < 2)
		return;
	// Sorts a copy and writes it back, so the list itself is untouched while compare runs.
	std::vector<BListItem*> rows(CountItems());
	for (int32 i = 0; i < CountItems(); i++)
		rows[i] = ItemAt(i);
	std::stable_sort(rows.begin(), rows.end(), CompareRows { compare });
	for (int32 i = 0; i < CountItems(); i++)
		fList.ReplaceItem(i, rows[i]);
	// The old indexes now name other rows. The selected flags travel with the rows, so no
	// selection message is sent.
	fAnchor = fCursor = -1;
	RowsChanged(0, false);
}

bool
BListView::SwapItems(int32 a, int32 b)
{
	if (!fList.SwapItems(a, b))
		return false;
	// Rows above the smaller index keep their tops, and the greatest width does not depend on
	// order.
	RowsChanged(std::min(a, b), false);
	return true;
}

bool
BListView::MoveItem(int32 from, int32 to)
{
	if (!fList.MoveItem(from, to))
		return false;
	RowsChanged(std::min(from, to), false);
	return true;
}

bool
BListView::ReplaceItem(int32 index, BListItem* item)
{
	BListItem* old = ItemAt(index);
	if (old == nullptr || item == nullptr)
		return false;
	// Only a difference at this position counts; swapping one selected row for another is not
	// reported.
	bool selectionChanged = old->IsSelected() != item->IsSelected();
	// The old row leaves unselected and is not returned, so the caller needs its own pointer to
	// delete it.
	old->Deselect();
	fList.ReplaceItem(index, item);
	UpdateItem(item);
	RowsChanged(index);
	if (selectionChanged)
		_SendSelection();
	return true;
}
