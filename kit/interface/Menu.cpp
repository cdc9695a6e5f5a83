/*
 * Keeps a list of items it owns, gives each a frame in a row or a column, and turns pointer and
 * key messages into highlights and calls on a shared tracker session. A changed list or item ends
 * in InvalidateLayout, which lays out at once only when this thread holds the window's lock;
 * otherwise Draw or AttachedToWindow catches up. Items, their menu and their submenu point at each
 * other, so adding, removing and deleting must keep these links in step. A new mark goes through
 * _MarkChanged, which leaves one mark in radio mode and passes its label on.
 */
#include "Menu.h"

#include "MenuTracker.h"
#include "MenuWindow.h"

#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <SeparatorItem.h>
#include <Window.h>
#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::MenuTracker;

namespace {

// Room beside a column item's label: the mark on the left, the arrow and shortcut on the right.
const float kColumnLeft = 18;
const float kColumnRight = 10;
const float kArrowRoom = 18;
const float kShortcutGap = 16;
const float kRowPadding = 16;

bool
is_separator(const BMenuItem* item)
{
	return dynamic_cast<const BSeparatorItem*>(item) != nullptr;
}

} // namespace

BMenu::BMenu(const char* name, menu_layout layout) :
	BMenu(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW, layout, true)
{
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
	bool resizeToFit) :
	BView(frame, name, resizingMode, flags),
	fSuperitem(nullptr),
	fOwnerView(nullptr),
	fLayout(layout),
	fHighlighted(-1),
	fItemHeight(0),
	fEnabled(true),
	fRadioMode(false),
	fLabelFromMarked(false),
	fResizeToFit(resizeToFit),
	fLayoutValid(false),
	fLevel(-1)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
	// _ComputeLayout measures shortcuts and text height with be_plain_font, so the view has to
	// draw with it too or the text would not fit the item frames.
	SetFont(be_plain_font);
}

BMenu::~BMenu()
{
	// A submenu still shown by a closing window must leave it before it is deleted.
	for (BMenuItem* item : fItems)
		BPrivate::MenuWindow::DetachFromOldWindow(item->Submenu());
	std::vector<BMenuItem*> items;
	// The list is emptied before the items are deleted, so nothing that looks at this menu
	// meanwhile finds a deleted item in it.
	items.swap(fItems);
	for (BMenuItem* item : items) {
		item->_SetMenu(nullptr);
		delete item;
	}
	// The item that opens this menu can outlive it and must not keep a pointer to it.
	if (fSuperitem != nullptr && fSuperitem->fSubmenu == this)
		fSuperitem->fSubmenu = nullptr;
}

bool
BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool
BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An index equal to the count appends. An item that already has a menu is refused, as two
	// menus would both delete it.
	if (item == nullptr || item->fSuper != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->_SetMenu(this);
	// The highlight follows its item: with 2 highlighted, an insert at 1 makes it 3. With nothing
	// highlighted it is -1, below any valid index, and stays.
	if (fHighlighted >= index)
		fHighlighted++;
	// A marked newcomer takes the mark from the item that had it. This comes after the insert
	// because _MarkChanged looks for the mark in fItems.
	if (fRadioMode && item->IsMarked())
		_MarkChanged(item);
	InvalidateLayout();
	return true;
}

bool
BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool
BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// Both links are cut before the wrapper item is deleted, so the submenu stays with the
		// caller and can be added again.
		item->fSubmenu = nullptr;
		submenu->fSuperitem = nullptr;
		delete item;
		return false;
	}
	return true;
}

bool
BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

bool
BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

BMenuItem*
BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->_SetMenu(nullptr);
	item->fSelected = false;
	if (fHighlighted == index)
		fHighlighted = -1;
	else if (fHighlighted > index)
		fHighlighted--;
	InvalidateLayout();
	return item;
}

bool
BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// The same index each time, since the later items move down by one after each removal.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

bool
BMenu::RemoveItem(BMenu* submenu)
{
	int32 index = IndexOf(submenu);
	if (index < 0)
		return false;
	BMenuItem* item = RemoveItem(index);
	item->fSubmenu = nullptr;
	submenu->fSuperitem = nullptr;
	delete item;
	return true;
}

BMenuItem*
BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}

BMenu*
BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32
BMenu::CountItems() const
{
	return static_cast<int32>(fItems.size());
}

int32
BMenu::IndexOf(BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : static_cast<int32>(found - fItems.begin());
}

int32
BMenu::IndexOf(BMenu* submenu) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return i;
	}
	return -1;
}

BMenuItem*
BMenu::FindItem(uint32 command) const
{
	// Depth first: an item is tested before its own submenu, and that submenu before the next
	// item, so the first match in reading order wins.
	for (BMenuItem* item : fItems) {
		if (item->Message() != nullptr && item->Message()->what == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem*
BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (!is_separator(item) && std::strcmp(item->Label(), label) == 0)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem*
BMenu::FindMarked()
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

int32
BMenu::FindMarkedIndex()
{
	return IndexOf(FindMarked());
}

status_t
BMenu::SetTargetForItems(BHandler* target)
{
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t
BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(messenger);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

void
BMenu::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	if (_CanTouch())
		Invalidate();
	if (fSuperitem != nullptr && fSuperitem->fSuper != nullptr)
		fSuperitem->fSuper->_ItemChanged(fSuperitem);
	_InvalidateOwner();
}

bool
BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// A submenu is as enabled as the menu it is in.
	BMenu* super = Supermenu();
	return super == nullptr || super->IsEnabled();
}

void
BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	if (on) {
		// Only one may stay marked: the first.
		BMenuItem* marked = FindMarked();
		for (BMenuItem* item : fItems) {
			if (item != marked)
				item->fMarked = false;
		}
	}
}

bool
BMenu::IsRadioMode() const
{
	return fRadioMode;
}

void
BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	// One label can stand for only one mark, so this brings radio mode with it. Turning it off
	// again leaves radio mode on.
	if (on)
		SetRadioMode(true);
	_MarkChanged(FindMarked());
}

bool
BMenu::IsLabelFromMarked()
{
	return fLabelFromMarked;
}

BMenu*
BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

BMenuItem*
BMenu::Superitem() const
{
	return fSuperitem;
}

menu_layout
BMenu::Layout() const
{
	return fLayout;
}

void
BMenu::Draw(BRect updateRect)
{
	// Item frames come from the layout, and a change made without the window's lock leaves them
	// out of date until here.
	if (!fLayoutValid)
		_Layout();
	for (BMenuItem* item : fItems) {
		if (item->Frame().Intersects(updateRect))
			item->Draw();
	}
	// The classic raised edge: light above and left, dark below and right.
	BRect bounds = Bounds();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	SetHighColor(tint_color(background, B_LIGHTEN_MAX_TINT));
	StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
	StrokeLine(bounds.RightTop());
	SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	StrokeLine(bounds.RightTop() + BPoint(0, 1), bounds.RightBottom());
	StrokeLine(bounds.LeftBottom() + BPoint(1, 0));
	if (fLayout == B_ITEMS_IN_COLUMN) {
		SetHighColor(tint_color(background, B_DARKEN_4_TINT));
		StrokeRect(bounds);
	}
}

void
BMenu::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case BPrivate::kMsgMenuPointer:
			_PointerMessage(message);
			break;
		case BPrivate::kMsgMenuKey:
			_KeyMessage(message);
			break;
		default:
			BView::MessageReceived(message);
			break;
	}
}

void
BMenu::AttachedToWindow()
{
	if (!fLayoutValid)
		_Layout();
	BView::AttachedToWindow();
}

void
BMenu::GetPreferredSize(float* width, float* height)
{
	// This does not resize the view, though it does set the items' frames. BRect widths are right
	// minus left, the same measure ResizeTo takes.
	BRect frame = _ComputeLayout();
	if (width != nullptr)
		*width = frame.Width();
	if (height != nullptr)
		*height = frame.Height();
}

void
BMenu::InvalidateLayout()
{
	fLayoutValid = false;
	// A menu shown by another thread's window lays itself out when it next draws.
	if (_CanTouch()) {
		_Layout();
		Invalidate();
	}
}

bool
BMenu::IsResizeToFit() const
{
	return fResizeToFit;
}

BMenuItem*
BMenu::_ItemAt(BPoint where) const
{
	for (BMenuItem* item : fItems) {
		if (item->Frame().Contains(where))
			return item;
	}
	return nullptr;
}

int32
BMenu::_HighlightedIndex() const
{
	return fHighlighted;
}

void
BMenu::_Highlight(int32 index)
{
	if (index == fHighlighted)
		return;
	// The old item is turned off first, so at most one is lit. An index out of range, such as -1,
	// ends with nothing highlighted.
	if (BMenuItem* old = ItemAt(fHighlighted))
		old->Highlight(false);
	fHighlighted = ItemAt(index) != nullptr ? index : -1;
	if (BMenuItem* item = ItemAt(fHighlighted))
		item->Highlight(true);
}

void
BMenu::_Layout()
{
	BRect frame = _ComputeLayout();
	fLayoutValid = true;
	if (!fResizeToFit || Window() == nullptr)
		return;
	if (fLayout == B_ITEMS_IN_ROW) {
		// A bar keeps its width (it follows its window) and takes the height its font needs.
		if (Bounds().Height() != frame.Height())
			ResizeTo(Bounds().Width(), frame.Height());
	} else if (Bounds() != frame)
		ResizeTo(frame.Width(), frame.Height());
}

// Sets each item's frame in the menu's coordinates and returns the frame the whole menu needs.
// BRect edges are inclusive, which is why 1 is taken off right and bottom edges below. Any layout
// other than a row is laid out as a column.
BRect
BMenu::_ComputeLayout()
{
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float textHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
	fItemHeight = textHeight + 5;
	if (fLayout == B_ITEMS_IN_ROW) {
		// Contents 30 and 40 wide give frames from 1 to 46 and from 47 to 102; x ends at 103, the
		// right edge of the bar.
		float x = 1;
		for (BMenuItem* item : fItems) {
			float width, height;
			item->GetContentSize(&width, &height);
			item->fBounds = BRect(x, 1, x + width + kRowPadding - 1, fItemHeight);
			x += width + kRowPadding;
		}
		return BRect(0, 0, std::max(x, 20.0f), fItemHeight + 1);
	}

	float labels = 0, shortcuts = 0;
	bool submenus = false;
	for (BMenuItem* item : fItems) {
		float width, height;
		item->GetContentSize(&width, &height);
		labels = std::max(labels, width);
		std::string shortcut = item->_ShortcutLabel();
		if (!shortcut.empty())
			shortcuts =
				std::max(shortcuts, std::ceil(be_plain_font->StringWidth(shortcut.c_str())));
		if (item->Submenu() != nullptr)
			submenus = true;
	}
	// Labels up to 80 wide and shortcuts up to 20, without submenus, give 18 + 80 + 16 + 20 + 10 =
	// 144, so items run from 2 to 141 and the menu from 0 to 143.
	float width = kColumnLeft + labels + (shortcuts > 0 ? kShortcutGap + shortcuts : 0)
		+ (submenus ? kArrowRoom : 0) + kColumnRight;
	width = std::max(width, 60.0f);
	// With rows 19 high, two items run from 2 to 20 and from 21 to 39; y ends at 40, for a bottom
	// edge of 41. An empty menu gets 5.
	float y = 2;
	for (BMenuItem* item : fItems) {
		float height = fItemHeight;
		if (is_separator(item))
			item->GetContentSize(nullptr, &height);
		item->fBounds = BRect(2, y, width - 3, y + height - 1);
		y += height;
	}
	return BRect(0, 0, width - 1, std::max(y + 2, 6.0f) - 1);
}

void
BMenu::_ItemChanged(BMenuItem* item)
{
	(void)item;
	// One item's new text can widen the whole column or shift its neighbours, so everything is
	// laid out again.
	InvalidateLayout();
	if (item == FindMarked())
		_InvalidateOwner();
}

void
BMenu::_MarkChanged(BMenuItem* item)
{
	// fMarked is cleared directly, so unmarking the others does not bring them back into this
	// method.
	if (fRadioMode && item != nullptr && item->fMarked) {
		for (BMenuItem* other : fItems) {
			if (other != item && other->fMarked) {
				other->fMarked = false;
				if (_CanTouch())
					Invalidate(other->Frame());
			}
		}
	}
	if (item != nullptr && _CanTouch())
		Invalidate(item->Frame());
	// The mark is looked up again rather than taken from item, which may be null or may have just
	// lost its mark.
	if (fLabelFromMarked && fSuperitem != nullptr) {
		if (BMenuItem* marked = FindMarked())
			fSuperitem->SetLabel(marked->Label());
	}
	_InvalidateOwner();
}

int32
BMenu::_NextSelectable(int32 from, int32 step) const
{
	int32 count = CountItems();
	if (count == 0)
		return -1;
	int32 index = from;
	// One try per item, so a menu with nothing selectable still ends. From no highlight, down
	// starts at the first item and up at the last. Adding count keeps the remainder positive:
	// going up from 0 among 3 items, (0 - 1 + 3) % 3 is 2.
	for (int32 tries = 0; tries < count; tries++) {
		if (index < 0)
			index = step > 0 ? 0 : count - 1;
		else
			index = (index + step + count) % count;
		if (fItems[index]->_IsSelectable())
			return index;
	}
	return -1;
}

bool
BMenu::_CanTouch() const
{
	return Window() != nullptr && Window()->IsLocked();
}

void
BMenu::_SetOwnerView(BView* owner)
{
	fOwnerView = owner;
}

void
BMenu::_InvalidateOwner()
{
	// The owner redraws now when its window is ours to touch; otherwise it hears when the menu
	// closes.
	BView* owner = fOwnerView;
	if (owner == nullptr && fSuperitem != nullptr && fSuperitem->Menu() != nullptr
		&& fSuperitem->Menu()->Layout() == B_ITEMS_IN_ROW)
		owner = fSuperitem->Menu();
	if (owner != nullptr && owner->Window() != nullptr && owner->Window()->IsLocked())
		owner->Invalidate();
}

void
BMenu::_PointerMessage(BMessage* message)
{
	// A copy of the pointer keeps the session alive to the end of this method, even if a call
	// below makes the menu drop its own.
	std::shared_ptr<MenuTracker> tracker = fTracker;
	if (!tracker)
		return;
	int32 kind = message->GetInt32("kind", MenuTracker::kMoved);
	BPoint screen;
	message->FindPoint("screen", &screen);
	BPoint where = ConvertFromScreen(screen);
	BMenuItem* item = _ItemAt(where);
	// Handled before the test for no item, because a release off the items has to reach the
	// tracker too; it gets null unless the item can be chosen.
	if (kind == MenuTracker::kUp) {
		tracker->Release(fLevel, item != nullptr && item->_IsSelectable() ? item : nullptr, screen);
		return;
	}
	if (item == nullptr) {
		// Between items or on the edge: keep what is open.
		return;
	}
	// An item that cannot be chosen closes a submenu left open by its neighbour, which a point
	// between items does not.
	if (!item->_IsSelectable()) {
		_Highlight(-1);
		tracker->CloseAbove(fLevel);
		return;
	}
	_Highlight(IndexOf(item));
	tracker->Hover(fLevel, item, ConvertToScreen(item->Frame()), false);
}

void
BMenu::_KeyMessage(BMessage* message)
{
	std::shared_ptr<MenuTracker> tracker = fTracker;
	if (!tracker)
		return;
	const char* bytes = message->GetString("bytes", "");
	_HandleKey(tracker, bytes);
	tracker->KeyHandled();
}

void
BMenu::_HandleKey(const std::shared_ptr<MenuTracker>& tracker, const char* bytes)
{
	BMenuItem* current = ItemAt(fHighlighted);
	switch (bytes[0]) {
		case B_DOWN_ARROW:
		case B_UP_ARROW:
			_Highlight(_NextSelectable(fHighlighted, bytes[0] == B_DOWN_ARROW ? 1 : -1));
			tracker->CloseAbove(fLevel);
			break;
		case B_RIGHT_ARROW:
			// Right opens the highlighted item's submenu if it has one and otherwise steps along
			// the bar. Left closes just this level, and steps along the bar only from level 0.
			if (current != nullptr && current->Submenu() != nullptr && current->IsEnabled())
				tracker->Hover(fLevel, current, ConvertToScreen(current->Frame()), true);
			else
				tracker->StepBar(1);
			break;
		case B_LEFT_ARROW:
			if (fLevel > 0)
				tracker->CloseLevel(fLevel);
			else
				tracker->StepBar(-1);
			break;
		case B_ENTER:
		case B_SPACE:
			if (current == nullptr || !current->_IsSelectable())
				break;
			if (current->Submenu() != nullptr)
				tracker->Hover(fLevel, current, ConvertToScreen(current->Frame()), true);
			else
				tracker->Choose(current);
			break;
		case B_ESCAPE:
			if (fLevel > 0)
				tracker->CloseLevel(fLevel);
			else
				tracker->Dismiss();
			break;
		default:
			break;
	}
}
