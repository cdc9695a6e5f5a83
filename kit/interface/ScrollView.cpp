/*
 * Builds a frame around a target view and lays out the target and up to two scroll bars inside it.
 * The outer frame is computed from the target's frame, and the constructor then divides that space
 * again, so the target keeps its size. The bars are tied to the target when created and scroll it
 * directly; this class only draws the border and the corner. The border colour follows the
 * highlight flag and the window's active state.
 */
#include "ScrollView.h"

#include <ScrollBar.h>
#include <Window.h>

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border) :
	BView(_FrameFor(target, horizontal, vertical, border), name, resizingMode,
		flags | B_WILL_DRAW | B_FRAME_EVENTS),
	fTarget(target),
	fHorizontal(nullptr),
	fVertical(nullptr),
	fBorder(border),
	fHighlighted(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BRect bounds = Bounds();
	float inset = _BorderSize(border);
	// Undoes the growth made by _FrameFor(). A target 99 wide and 49 high, with a fancy border and
	// a vertical bar, gives bounds of 118 by 53. Taking off the border and the bar leaves 2 to 101
	// across, which is 99 again.
	BRect targetFrame(inset, inset, bounds.right - inset, bounds.bottom - inset);
	if (vertical)
		targetFrame.right -= B_V_SCROLL_BAR_WIDTH + 1;
	if (horizontal)
		targetFrame.bottom -= B_H_SCROLL_BAR_HEIGHT + 1;

	if (fTarget != nullptr) {
		// The target fills what the border and the bars leave, and keeps filling it.
		fTarget->MoveTo(targetFrame.LeftTop());
		fTarget->SetResizingMode(B_FOLLOW_ALL);
		AddChild(fTarget);
	}
	if (vertical) {
		BRect frame(targetFrame.right + 1, targetFrame.top,
			targetFrame.right + 1 + B_V_SCROLL_BAR_WIDTH, targetFrame.bottom);
		// The range starts as 0 to 0, so the bar shows no thumb and greyed arrows until SetRange()
		// is called.
		fVertical = new BScrollBar(frame, "_VSB_", fTarget, 0, 0, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		BRect frame(targetFrame.left, targetFrame.bottom + 1, targetFrame.right,
			targetFrame.bottom + 1 + B_H_SCROLL_BAR_HEIGHT);
		fHorizontal = new BScrollBar(frame, "_HSB_", fTarget, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
}

// The target and the bars are children, so the base class deletes them with this view.
BScrollView::~BScrollView()
{
}

float
BScrollView::_BorderSize(border_style border)
{
	switch (border) {
		case B_FANCY_BORDER:
			return 2;
		case B_PLAIN_BORDER:
			return 1;
		case B_NO_BORDER:
			break;
	}
	return 0;
}

BRect
BScrollView::_FrameFor(BView* target, bool horizontal, bool vertical, border_style border)
{
	// Runs before the members are set up, hence a static method with all its input passed in.
	// Without a target a small default area stands in.
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 20, 20);
	float inset = _BorderSize(border);
	frame.InsetBy(-inset, -inset);
	// The bar constants are edge distances, so a bar covers one pixel more than its constant says.
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH + 1;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT + 1;
	return frame;
}

void
BScrollView::AttachedToWindow()
{
	// Blends in with the parent, which is not known until the view is attached.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

BScrollBar*
BScrollView::ScrollBar(orientation direction) const
{
	// Null when the view was built without that bar.
	return direction == B_VERTICAL ? fVertical : fHorizontal;
}

void
BScrollView::Draw(BRect)
{
	BRect bounds = Bounds();
	rgb_color panel = ViewColor();
	// The keyboard's mark shows only in the active window.
	bool highlighted = fHighlighted && (Window() == nullptr || Window()->IsActive());

	if (fVertical != nullptr && fHorizontal != nullptr) {
		// The corner between the two bars.
		BRect corner(fVertical->Frame().left, fHorizontal->Frame().top, fVertical->Frame().right,
			fHorizontal->Frame().bottom);
		SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		FillRect(corner);
	}

	switch (fBorder) {
		case B_FANCY_BORDER: {
			// Sunken: shadow above and left, highlight below and right, a dark ring inside.
			SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
			StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
			StrokeLine(bounds.LeftTop(), bounds.RightTop());
			SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
			// Starts one pixel in, so the corner keeps the shadow colour.
			StrokeLine(BPoint(bounds.left + 1, bounds.bottom), bounds.RightBottom());
			StrokeLine(bounds.RightBottom(), BPoint(bounds.right, bounds.top + 1));
			SetHighColor(highlighted ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
									 : tint_color(panel, B_DARKEN_3_TINT));
			StrokeRect(bounds.InsetByCopy(1, 1));
			break;
		}
		case B_PLAIN_BORDER:
			SetHighColor(highlighted ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
									 : tint_color(panel, B_DARKEN_2_TINT));
			StrokeRect(bounds);
			break;
		case B_NO_BORDER:
			break;
	}
}

void
BScrollView::FrameResized(float width, float height)
{
	Invalidate();
	BView::FrameResized(width, height);
}

void
BScrollView::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	// The highlight is drawn only in an active window, so just a highlighted border changes its
	// look here.
	if (fHighlighted && fBorder != B_NO_BORDER)
		Invalidate();
}

void
BScrollView::GetPreferredSize(float* width, float* height)
{
	BRect frame = _FrameFor(fTarget, fHorizontal != nullptr, fVertical != nullptr, fBorder);
	if (width != nullptr)
		*width = frame.Width();
	if (height != nullptr)
		*height = frame.Height();
}

void
BScrollView::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

void
BScrollView::SetBorderHighlighted(bool highlighted)
{
	if (highlighted == fHighlighted)
		return;
	fHighlighted = highlighted;
	// The flag is kept even without a border, so a border set later shows the right colour.
	if (fBorder != B_NO_BORDER)
		Invalidate();
}
