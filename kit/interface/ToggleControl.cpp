/*
 * Draws a mark with a label beside it and turns presses and keys into clicks, leaving the mark's
 * look and the next value to subclasses. MouseDown starts tracking, MouseMoved repaints when the
 * pointer crosses the bounds, and MouseUp clicks only if released inside. Space and Enter end in
 * the same _Click.
 */
#include "ToggleControl.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

static const float kMarkSize = 12;
static const float kLabelGap = 6;

ToggleControl::ToggleControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW),
	fPressedInside(false)
{
}

ToggleControl::~ToggleControl()
{
}

float
ToggleControl::_MarkSize() const
{
	BFont font;
	GetFont(&font);
	return std::max(kMarkSize, floorf(font.Size()));
}

BRect
ToggleControl::_MarkRect() const
{
	BRect bounds = Bounds();
	float size = _MarkSize();
	// Centres the mark vertically: in 20 pixels a mark of 12 starts at 4 and ends at 15.
	float top = floorf(bounds.top + (bounds.Height() + 1 - size) / 2);
	return BRect(bounds.left + 1, top, bounds.left + size, top + size - 1);
}

rgb_color
ToggleControl::WellColor(rgb_color panel, bool pressed) const
{
	if (!IsEnabled())
		return panel;
	return pressed ? tint_color(panel, B_DARKEN_1_TINT) : ui_color(B_DOCUMENT_BACKGROUND_COLOR);
}

void
ToggleControl::Draw(BRect)
{
	// Kept so the last line can restore it; otherwise the next Draw would derive the label's
	// colour from an already changed one.
	rgb_color high = HighColor();
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	FillRect(bounds, B_SOLID_LOW);

	BRect mark = _MarkRect();
	DrawMark(mark, ViewColor(), IsTracking() && fPressedInside);

	// The gap grows with the mark: at size 18 it is 6 * 18 / 12 = 9.
	float x = mark.right + floorf(kLabelGap * _MarkSize() / kMarkSize);
	float baseline = CenteredBaseline(bounds);
	SetHighColor(LabelColor(high));
	DrawString(Label(), BPoint(x, baseline));

	font_height height;
	GetFontHeight(&height);
	DrawFocusMark(BRect(x, baseline, x + StringWidth(Label()), baseline + ceilf(height.descent)));
	SetHighColor(high);
}

void
ToggleControl::_Click()
{
	// The value is set before invoking, so whoever receives the message finds the new one.
	SetValue(ClickedValue());
	Invoke();
}

void
ToggleControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	fPressedInside = Bounds().Contains(where);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void
ToggleControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	if (inside != fPressedInside) {
		fPressedInside = inside;
		Invalidate();
	}
}

void
ToggleControl::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// Tracking ends before the click, so the mark is no longer drawn pressed. A release outside
	// the bounds cancels.
	SetTracking(false);
	Invalidate();
	if (!Bounds().Contains(where))
		return;
	_Click();
}

void
ToggleControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		_Click();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
ToggleControl::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float textHeight = ceilf(fontHeight.ascent + fontHeight.descent);
	if (width != nullptr)
		*width = _MarkSize() + floorf(kLabelGap * _MarkSize() / kMarkSize)
			+ ceilf(StringWidth(Label())) + 3;
	if (height != nullptr)
		*height = std::max(_MarkSize(), textHeight) + 3;
}

} // namespace BPrivate
