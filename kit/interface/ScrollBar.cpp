/*
 * Draws a scroll bar, turns mouse input into a value and scrolls a target view to match. Arrow,
 * track and thumb rects are computed afresh from the bounds, range, value and proportion, so
 * drawing and hit testing agree. Clicks, drags and callers go through SetValue(), which limits the
 * value and passes it to ValueChanged(). SetRange() may also move the value. Bar and target point
 * at each other, and SetTarget() keeps the two links in step.
 */
#include "ScrollBar.h"

#include <Message.h>
#include <Window.h>
#include <algorithm>
#include <cmath>

static const float kMinThumbLength = 14;

BScrollBar::BScrollBar(
	BRect frame, const char* name, BView* target, float min, float max, orientation direction) :
	BView(frame, name,
		direction == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
								: B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
		B_WILL_DRAW | B_FRAME_EVENTS),
	fTarget(nullptr),
	fOrientation(direction),
	fMin(min),
	fMax(std::max(min, max)),
	fValue(min),
	fProportion(0),
	fSmallStep(1),
	fLargeStep(10),
	fPressed(kNothing),
	fDragOffset(0)
{
	// Draw() paints the track, thumb and arrows itself, so a background erase first would only
	// cause flicker.
	SetViewColor(B_TRANSPARENT_COLOR);
	// fTarget starts as null so that this call sees a change and sets the link in the target.
	SetTarget(target);
}

BScrollBar::~BScrollBar()
{
	// Clears the target's pointer to this bar before the bar goes away. The cast is needed because
	// a bare nullptr fits both overloads.
	SetTarget((BView*)nullptr);
}

void
BScrollBar::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void
BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		// The wheel over the bar itself moves it; a plain wheel moves a horizontal bar too.
		float deltaX = 0, deltaY = 0;
		message->FindFloat("be:wheel_delta_x", &deltaX);
		message->FindFloat("be:wheel_delta_y", &deltaY);
		float delta = fOrientation == B_VERTICAL ? deltaY : (deltaX != 0 ? deltaX : deltaY);
		ScrollWithMouseWheelDelta(this, delta);
		return;
	}
	BView::MessageReceived(message);
}

void
BScrollBar::SetTarget(BView* target)
{
	if (target == fTarget)
		return;
	if (fTarget != nullptr) {
		BScrollBar*& link = fOrientation == B_VERTICAL ? fTarget->fVerticalScrollBar
													   : fTarget->fHorizontalScrollBar;
		// Another bar may have taken over the link since; only our own entry may be cleared.
		if (link == this)
			link = nullptr;
	}
	fTarget = target;
	if (fTarget != nullptr) {
		BScrollBar*& link = fOrientation == B_VERTICAL ? fTarget->fVerticalScrollBar
													   : fTarget->fHorizontalScrollBar;
		link = this;
	}
}

void
BScrollBar::SetTarget(const char* targetName)
{
	// Names are looked up in the window, so the call has no effect before the bar is attached.
	if (targetName == nullptr || Window() == nullptr)
		return;
	SetTarget(Window()->FindView(targetName));
}

void
BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	// Starts from the current origin so that scrolling along one axis leaves the other where it
	// is.
	BPoint origin = fTarget->Bounds().LeftTop();
	if (fOrientation == B_VERTICAL)
		origin.y = newValue;
	else
		origin.x = newValue;
	fTarget->ScrollTo(origin);
}

void
BScrollBar::SetValue(float value)
{
	// Values are limited, then rounded to whole positions: in a range of 0 to 100, 120 becomes 100
	// and 33.4 becomes 33.
	value = roundf(std::clamp(value, fMin, fMax));
	if (value == fValue)
		return;
	// Stored before ValueChanged() runs, so if the target reports the same value back, the test
	// above ends the round trip.
	fValue = value;
	Invalidate();
	ValueChanged(fValue);
}

void
BScrollBar::SetProportion(float proportion)
{
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	fProportion = proportion;
	Invalidate();
}

void
BScrollBar::SetRange(float min, float max)
{
	if (max < min)
		max = min;
	if (min == fMin && max == fMax)
		return;
	fMin = min;
	fMax = max;
	Invalidate();
	// A narrower range pulls the value, and so the target, back inside it.
	float clamped = roundf(std::clamp(fValue, fMin, fMax));
	if (clamped != fValue) {
		fValue = clamped;
		ValueChanged(fValue);
	}
}

void
BScrollBar::GetRange(float* min, float* max) const
{
	if (min != nullptr)
		*min = fMin;
	if (max != nullptr)
		*max = fMax;
}

void
BScrollBar::SetSteps(float smallStep, float largeStep)
{
	// A negative step would make the arrows and track clicks move the wrong way, so it becomes
	// zero.
	fSmallStep = std::max(0.0f, smallStep);
	fLargeStep = std::max(0.0f, largeStep);
}

void
BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != nullptr)
		*smallStep = fSmallStep;
	if (largeStep != nullptr)
		*largeStep = fLargeStep;
}

float
BScrollBar::_Thickness() const
{
	BRect bounds = Bounds();
	// Edges are inclusive, hence the one added: a frame with a width of 14 covers 15 pixels. The
	// result is also the arrow's length, which makes the arrows square.
	return fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
}

BRect
BScrollBar::_ArrowRect(bool decrement) const
{
	BRect bounds = Bounds();
	float size = _Thickness();
	if (fOrientation == B_VERTICAL) {
		if (decrement)
			return BRect(bounds.left, bounds.top, bounds.right, bounds.top + size - 1);
		return BRect(bounds.left, bounds.bottom - size + 1, bounds.right, bounds.bottom);
	}
	if (decrement)
		return BRect(bounds.left, bounds.top, bounds.left + size - 1, bounds.bottom);
	return BRect(bounds.right - size + 1, bounds.top, bounds.right, bounds.bottom);
}

BRect
BScrollBar::_TrackRect() const
{
	// What the arrows leave over. A vertical bar with bounds (0,0,14,99) has arrows at 0 to 14 and
	// 85 to 99 and a track from 15 to 84. On a bar too short for both arrows the rect is invalid.
	BRect bounds = Bounds();
	float size = _Thickness();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, bounds.top + size, bounds.right, bounds.bottom - size);
	return BRect(bounds.left + size, bounds.top, bounds.right - size, bounds.bottom);
}

BRect
BScrollBar::_ThumbRect() const
{
	BRect track = _TrackRect();
	float length = fOrientation == B_VERTICAL ? track.Height() + 1 : track.Width() + 1;
	// An invalid rect means there is nothing to scroll or no room; it also keeps the division
	// below from having a zero range.
	if (fMax <= fMin || length <= 0)
		return BRect();
	// With a 70 pixel track, range 0 to 200, value 50 and proportion 0.25, the thumb is
	// floor(17.5) = 17 long. It starts floor(0.25 * 53) = 13 into the track. An unset proportion
	// of 0 gives a quarter of the track.
	float thumb = fProportion > 0 ? length * fProportion : length / 4;
	// The track's length is applied last, so on a very short track it wins over the minimum.
	thumb = std::min(length, std::max(kMinThumbLength, floorf(thumb)));
	float start = floorf((fValue - fMin) / (fMax - fMin) * (length - thumb));
	if (fOrientation == B_VERTICAL)
		return BRect(track.left, track.top + start, track.right, track.top + start + thumb - 1);
	return BRect(track.left + start, track.top, track.left + start + thumb - 1, track.bottom);
}

float
BScrollBar::_Along(BPoint point) const
{
	return fOrientation == B_VERTICAL ? point.y : point.x;
}

BScrollBar::Part
BScrollBar::_PartAt(BPoint where) const
{
	// The arrows are tested first, so they win where a short bar makes them overlap anything else.
	if (_ArrowRect(true).Contains(where))
		return kDecrementArrow;
	if (_ArrowRect(false).Contains(where))
		return kIncrementArrow;
	BRect thumb = _ThumbRect();
	if (!thumb.IsValid() || !_TrackRect().Contains(where))
		return kNothing;
	if (thumb.Contains(where))
		return kThumb;
	BPoint thumbStart = thumb.LeftTop();
	return _Along(where) < _Along(thumbStart) ? kTrackBefore : kTrackAfter;
}

void
BScrollBar::_DrawBevel(BRect rect, bool pressed)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
	StrokeRect(rect);
	rect.InsetBy(1, 1);
	SetHighColor(pressed ? tint_color(panel, B_DARKEN_1_TINT) : panel);
	FillRect(rect);
	SetHighColor(
		pressed ? tint_color(panel, B_DARKEN_2_TINT) : tint_color(panel, B_LIGHTEN_MAX_TINT));
	// The light edge runs up the left and along the top, the dark one along the bottom and right.
	// A pressed part swaps the shading to look sunken. The second pair starts one pixel in to
	// leave the corners to the first.
	StrokeLine(rect.LeftBottom(), rect.LeftTop());
	StrokeLine(rect.LeftTop(), rect.RightTop());
	SetHighColor(pressed ? panel : tint_color(panel, B_DARKEN_2_TINT));
	StrokeLine(BPoint(rect.left + 1, rect.bottom), rect.RightBottom());
	StrokeLine(rect.RightBottom(), BPoint(rect.right, rect.top + 1));
}

void
BScrollBar::_DrawArrow(BRect rect, bool decrement, bool pressed)
{
	_DrawBevel(rect, pressed);
	bool enabled = fMax > fMin;
	// In a 15 pixel square the glyph spans 4 to 10. The up arrow has its tip at (7,5) and its base
	// on row 9 from 4 to 10.
	BRect glyph = rect.InsetByCopy(4, 4);
	BPoint points[3];
	float midX = floorf((glyph.left + glyph.right) / 2);
	float midY = floorf((glyph.top + glyph.bottom) / 2);
	if (fOrientation == B_VERTICAL) {
		if (decrement) {
			points[0] = BPoint(midX, glyph.top + 1);
			points[1] = BPoint(glyph.right, glyph.bottom - 1);
			points[2] = BPoint(glyph.left, glyph.bottom - 1);
		} else {
			points[0] = BPoint(midX, glyph.bottom - 1);
			points[1] = BPoint(glyph.left, glyph.top + 1);
			points[2] = BPoint(glyph.right, glyph.top + 1);
		}
	} else {
		if (decrement) {
			points[0] = BPoint(glyph.left + 1, midY);
			points[1] = BPoint(glyph.right - 1, glyph.top);
			points[2] = BPoint(glyph.right - 1, glyph.bottom);
		} else {
			points[0] = BPoint(glyph.right - 1, midY);
			points[1] = BPoint(glyph.left + 1, glyph.bottom);
			points[2] = BPoint(glyph.left + 1, glyph.top);
		}
	}
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	SetHighColor(
		enabled ? tint_color(panel, B_DARKEN_MAX_TINT) : tint_color(panel, B_DARKEN_2_TINT));
	FillPolygon(points, 3);
}

void
BScrollBar::Draw(BRect)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	// The track goes first because the thumb is painted over it.
	BRect track = _TrackRect();
	if (track.IsValid()) {
		SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
		FillRect(track);
		SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
		if (fOrientation == B_VERTICAL) {
			StrokeLine(track.LeftTop(), track.LeftBottom());
			StrokeLine(track.RightTop(), track.RightBottom());
		} else {
			StrokeLine(track.LeftTop(), track.RightTop());
			StrokeLine(track.LeftBottom(), track.RightBottom());
		}
	}

	BRect thumb = _ThumbRect();
	if (thumb.IsValid()) {
		_DrawBevel(thumb, fPressed == kThumb);
		// Grip lines across the middle of the thumb.
		SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
		float midX = floorf((thumb.left + thumb.right) / 2);
		float midY = floorf((thumb.top + thumb.bottom) / 2);
		// Draws three lines, at -2, 0 and 2 from the middle. A thumb of the minimum 14 pixels
		// measures 13 between its edges and still gets them; one squeezed by a short track may
		// not.
		for (int32 i = -2; i <= 2; i += 2) {
			if (fOrientation == B_VERTICAL && thumb.Height() > 12)
				StrokeLine(BPoint(thumb.left + 4, midY + i), BPoint(thumb.right - 4, midY + i));
			else if (fOrientation == B_HORIZONTAL && thumb.Width() > 12)
				StrokeLine(BPoint(midX + i, thumb.top + 4), BPoint(midX + i, thumb.bottom - 4));
		}
	}

	_DrawArrow(_ArrowRect(true), true, fPressed == kDecrementArrow);
	_DrawArrow(_ArrowRect(false), false, fPressed == kIncrementArrow);
}

void
BScrollBar::MouseDown(BPoint where)
{
	// The pressed part is kept until MouseUp(); it decides which part is drawn sunken and whether
	// mouse moves drag the thumb.
	fPressed = _PartAt(where);
	switch (fPressed) {
		case kDecrementArrow:
			SetValue(fValue - fSmallStep);
			break;
		case kIncrementArrow:
			SetValue(fValue + fSmallStep);
			break;
		case kTrackBefore:
			SetValue(fValue - fLargeStep);
			break;
		case kTrackAfter:
			SetValue(fValue + fLargeStep);
			break;
		case kThumb:
			// Remembers where in the thumb it was grabbed, so the thumb does not jump to the
			// pointer on the first move.
			fDragOffset = _Along(where) - _Along(_ThumbRect().LeftTop());
			break;
		case kNothing:
			return;
	}
	// Keeps pointer events coming when the mouse leaves the narrow bar during a drag.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void
BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fPressed != kThumb)
		return;
	BRect track = _TrackRect();
	BRect thumb = _ThumbRect();
	float length = fOrientation == B_VERTICAL ? track.Height() + 1 : track.Width() + 1;
	float thumbLength = fOrientation == B_VERTICAL ? thumb.Height() + 1 : thumb.Width() + 1;
	// The distance the thumb can travel. It is zero when the thumb fills the track, and dividing
	// by it must be avoided.
	float room = length - thumbLength;
	if (room <= 0)
		return;
	// Reverses the sum in _ThumbRect(). With a track starting at 15, 53 pixels of room, a grab
	// offset of 4 and the pointer at 45, start is 26. A range of 0 to 200 then gives 98.1, rounded
	// to 98. SetValue() catches pointers beyond either end.
	float start = _Along(where) - fDragOffset - _Along(track.LeftTop());
	SetValue(fMin + start / room * (fMax - fMin));
}

void
BScrollBar::MouseUp(BPoint)
{
	if (fPressed == kNothing)
		return;
	fPressed = kNothing;
	Invalidate();
}

void
BScrollBar::FrameResized(float width, float height)
{
	// The arrows, track and thumb all depend on the bounds, so the whole bar is redrawn.
	Invalidate();
	BView::FrameResized(width, height);
}
