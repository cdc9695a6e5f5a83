/*
 * Draws a row of tabs over a box and shows the selected tab's view in a container inside that box.
 * fTabs holds the tabs in display order; fSelection and fFocus are indices into it, with -1 for
 * none, so code that changes the list has to adjust both. Clicks and keys end in Select, which
 * swaps the views and moves the focus index along. No tab positions are stored: TabFrame works
 * them out afresh for drawing and for hit testing, so the two agree.
 */
#include "TabView.h"

#include <Font.h>
#include <Message.h>
#include <Window.h>
#include <algorithm>
#include <cmath>

namespace {

// The first tab starts this far in; labels have this much room on each side.
const float kTabsInset = 6;
const float kLabelPadding = 12;
const float kUsualTabWidth = 90;
const float kFixedTabWidth = 100;
// Between the box's edge and the container inside it.
const float kBoxBorder = 3;

} // namespace

BTabView::BTabView(
	BRect frame, const char* name, button_width width, uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
	fContainer(nullptr),
	fTabWidth(width),
	fSelection(-1),
	fFocus(-1)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	font_height height;
	GetFontHeight(&height);
	// Has to be set before the container is made, because _ContainerFrame reads it. Font heights
	// adding up to 12.3 give 13 + 8 = 21.
	fTabHeight = ceilf(height.ascent + height.descent + height.leading) + 8;
	fContainer = new BView(_ContainerFrame(), "view container", B_FOLLOW_ALL, 0);
	fContainer->SetViewColor(ViewColor());
	AddChild(fContainer);
}

BTabView::~BTabView()
{
	// The views are children of the container and go with it; the tabs are ours.
	for (BTab* tab : fTabs)
		delete tab;
}

void
BTabView::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(ViewColor());
	}
}

BRect
BTabView::_ContainerFrame() const
{
	BRect bounds = Bounds();
	// The box's top line lies on the last row of the tabs, hence the - 1. With a tab height of 24
	// the line is at 23 and the container starts at 26, three pixels on, the same distance as at
	// the left edge.
	return BRect(bounds.left + kBoxBorder, bounds.top + fTabHeight + kBoxBorder - 1,
		bounds.right - kBoxBorder, bounds.bottom - kBoxBorder);
}

// #pragma mark - tabs


void
BTabView::AddTab(BView* target, BTab* tab)
{
	if (tab == nullptr)
		tab = new BTab();
	// Without a target the tab keeps the view it came with, which is not moved or resized here.
	if (target != nullptr) {
		BRect inside = fContainer->Bounds();
		target->MoveTo(0, 0);
		target->ResizeTo(inside.Width(), inside.Height());
		tab->SetView(target);
	}
	fTabs.push_back(tab);
	if (tab->View() != nullptr && tab->View()->Parent() == nullptr)
		fContainer->AddChild(tab->View());
	if (fSelection < 0)
		Select(0);
	else
		tab->Deselect();
	Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, fTabHeight));
}

BTab*
BTabView::RemoveTab(int32 index)
{
	if (index < 0 || index >= CountTabs())
		return nullptr;
	BTab* tab = fTabs[index];
	tab->Deselect();
	if (tab->View() != nullptr)
		tab->View()->RemoveSelf();
	fTabs.erase(fTabs.begin() + index);
	if (fSelection == index) {
		// Cleared first, because Select ignores the index that is already selected, and the next
		// tab has just slid into that place. Removing the last of three tabs picks min(2, 1) = 1.
		// A disabled neighbour is refused, and then no tab is selected.
		fSelection = -1;
		if (CountTabs() > 0)
			Select(std::min(index, CountTabs() - 1));
	} else if (fSelection > index)
		fSelection--;
	if (fFocus >= CountTabs())
		fFocus = CountTabs() - 1;
	Invalidate();
	return tab;
}

BTab*
BTabView::TabAt(int32 index) const
{
	if (index < 0 || index >= CountTabs())
		return nullptr;
	return fTabs[index];
}

int32
BTabView::CountTabs() const
{
	return static_cast<int32>(fTabs.size());
}

BView*
BTabView::ViewForTab(int32 index) const
{
	BTab* tab = TabAt(index);
	return tab != nullptr ? tab->View() : nullptr;
}

void
BTabView::Select(int32 index)
{
	BTab* tab = TabAt(index);
	// Callers pass indices unchecked and rely on this test: MouseDown may hit a disabled tab, and
	// KeyDown passes fFocus, which can be -1.
	if (tab == nullptr || index == fSelection || !tab->IsEnabled())
		return;
	if (BTab* old = TabAt(fSelection))
		old->Deselect();
	tab->Select(fContainer);
	fSelection = index;
	if (fFocus >= 0)
		SetFocusTab(index, true);
	else
		fFocus = index;
	Invalidate();
}

int32
BTabView::Selection() const
{
	return fSelection;
}

void
BTabView::SetFocusTab(int32 index, bool focus)
{
	if (index < 0 || index >= CountTabs())
		return;
	if (focus) {
		if (BTab* old = TabAt(fFocus))
			old->MakeFocus(false);
		fFocus = index;
		// The tab is told it has the focus only while the tab view has the keyboard. Otherwise
		// just the index moves, and MakeFocus tells the tab later.
		fTabs[index]->MakeFocus(IsFocus());
	} else if (index == fFocus)
		fTabs[index]->MakeFocus(false);
	Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, fTabHeight));
}

int32
BTabView::FocusTab() const
{
	return fFocus;
}

void
BTabView::SetTabWidth(button_width width)
{
	fTabWidth = width;
	Invalidate();
}

void
BTabView::SetTabHeight(float height)
{
	if (height <= 0 || height == fTabHeight)
		return;
	fTabHeight = height;
	// The container's resizing mode answers to changes of this view's size, not of the tab height,
	// so it is placed by hand.
	BRect frame = _ContainerFrame();
	fContainer->MoveTo(frame.LeftTop());
	fContainer->ResizeTo(frame.Width(), frame.Height());
	Invalidate();
}

float
BTabView::_TabWidth(int32 index) const
{
	// The index is used unchecked below; TabFrame has tested it before calling.
	switch (fTabWidth) {
		case B_WIDTH_FIXED:
			return kFixedTabWidth;
		case B_WIDTH_FROM_WIDEST: {
			float widest = 0;
			for (BTab* tab : fTabs)
				widest = std::max(widest, StringWidth(tab->Label()));
			return ceilf(widest + 2 * kLabelPadding);
		}
		case B_WIDTH_FROM_LABEL:
			return ceilf(StringWidth(fTabs[index]->Label()) + 2 * kLabelPadding);
		case B_WIDTH_AS_USUAL:
			break;
	}
	// A label 50 wide needs 74 and gets 90; one 80 wide gets 104.
	return std::max(kUsualTabWidth, ceilf(StringWidth(fTabs[index]->Label()) + 2 * kLabelPadding));
}

BRect
BTabView::TabFrame(int32 index) const
{
	if (index < 0 || index >= CountTabs())
		return BRect();
	float left = Bounds().left + kTabsInset;
	for (int32 i = 0; i < index; i++)
		left += _TabWidth(i);
	// Frames include their last pixel: with bounds starting at 0, fixed-width tabs 0 and 1 span 6
	// to 105 and 106 to 205.
	return BRect(left, Bounds().top, left + _TabWidth(index) - 1, Bounds().top + fTabHeight - 1);
}

int32
BTabView::_TabAt(BPoint where) const
{
	for (int32 i = 0; i < CountTabs(); i++) {
		if (TabFrame(i).Contains(where))
			return i;
	}
	return -1;
}

// #pragma mark - hooks


void
BTabView::Draw(BRect)
{
	DrawBox(DrawTabs());
}

BRect
BTabView::DrawTabs()
{
	// Stays invalid when no tab is selected, which tells DrawBox to leave the top line whole.
	BRect selected;
	for (int32 i = 0; i < CountTabs(); i++) {
		BRect frame = TabFrame(i);
		if (i == fSelection) {
			selected = frame;
			continue;
		}
		fTabs[i]->DrawTab(this, frame, i == 0 ? B_TAB_FIRST : B_TAB_ANY, true);
	}
	// The front tab over its neighbours.
	if (BTab* tab = TabAt(fSelection))
		tab->DrawTab(this, selected, B_TAB_FRONT, true);
	if (IsFocus() && fFocus >= 0 && (Window() == nullptr || Window()->IsActive()))
		fTabs[fFocus]->DrawFocusMark(this, TabFrame(fFocus));
	return selected;
}

void
BTabView::DrawBox(BRect selectedTabFrame)
{
	BRect bounds = Bounds();
	BRect box(bounds.left, bounds.top + fTabHeight - 1, bounds.right, bounds.bottom);
	rgb_color panel = ViewColor();
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	StrokeLine(box.LeftTop(), box.LeftBottom());
	StrokeLine(box.LeftTop(), box.RightTop());
	SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
	StrokeLine(box.RightTop(), box.RightBottom());
	StrokeLine(box.LeftBottom(), box.RightBottom());
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	StrokeLine(BPoint(box.right - 1, box.top + 1), BPoint(box.right - 1, box.bottom - 1));
	StrokeLine(BPoint(box.left + 1, box.bottom - 1), BPoint(box.right - 1, box.bottom - 1));
	// The front tab opens into the box: no line under it.
	if (selectedTabFrame.IsValid()) {
		SetHighColor(panel);
		// Stopping one pixel short at either side keeps the light line under the frame's outermost
		// columns.
		StrokeLine(BPoint(selectedTabFrame.left + 1, box.top),
			BPoint(selectedTabFrame.right - 1, box.top));
	}
}

void
BTabView::MouseDown(BPoint where)
{
	int32 index = _TabAt(where);
	if (index >= 0)
		Select(index);
}

void
BTabView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && CountTabs() > 0) {
		int32 step = 0;
		switch (bytes[0]) {
			case B_LEFT_ARROW:
				step = -1;
				break;
			case B_RIGHT_ARROW:
				step = 1;
				break;
			case B_SPACE:
			case B_RETURN:
				Select(fFocus);
				return;
			default:
				break;
		}
		if (step != 0) {
			// Past disabled tabs, stopping at either end.
			int32 from = fSelection >= 0 ? fSelection : 0;
			// With tab 0 selected and tab 1 disabled, Right passes 1 and selects 2. If no enabled
			// tab lies that way, the selection stays.
			for (int32 i = from + step; i >= 0 && i < CountTabs(); i += step) {
				if (fTabs[i]->IsEnabled()) {
					Select(i);
					break;
				}
			}
			// Arrow keys end here even when the selection did not change; other keys go on to
			// BView.
			return;
		}
	}
	BView::KeyDown(bytes, numBytes);
}

void
BTabView::MakeFocus(bool focus)
{
	// Told after the window moved the focus away, so IsFocus() is already false then.
	BView::MakeFocus(focus);
	if (BTab* tab = TabAt(fFocus))
		tab->MakeFocus(focus);
	Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, fTabHeight));
}

void
BTabView::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	// The focus mark shows only in the active window.
	if (IsFocus())
		Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, fTabHeight));
}

void
BTabView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	Invalidate();
}
