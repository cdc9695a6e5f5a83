#include "CheckBox.h"

#include <algorithm>
#include <cmath>

static const float kBoxSize = 12;
static const float kLabelGap = 6;


BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW),
	fPressedInside(false)
{
}


BCheckBox::~BCheckBox()
{
}


BRect
BCheckBox::_BoxRect() const
{
	BRect bounds = Bounds();
	float top = floorf(bounds.top + (bounds.Height() + 1 - kBoxSize) / 2);
	return BRect(bounds.left + 1, top, bounds.left + kBoxSize, top + kBoxSize - 1);
}


void
BCheckBox::Draw(BRect)
{
	rgb_color high = HighColor();
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	FillRect(bounds, B_SOLID_LOW);

	rgb_color panel = ViewColor();
	BRect box = _BoxRect();
	bool pressed = IsTracking() && fPressedInside;
	// Sunken: dark top and left, light bottom and right, a white well inside.
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	StrokeLine(box.LeftBottom(), box.LeftTop());
	StrokeLine(box.LeftTop(), box.RightTop());
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	StrokeLine(box.LeftBottom(), box.RightBottom());
	StrokeLine(box.RightBottom(), box.RightTop());
	BRect well = box.InsetByCopy(1, 1);
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeRect(well);
	well.InsetBy(1, 1);
	rgb_color wellColor = IsEnabled() ? (pressed ? tint_color(panel, B_DARKEN_1_TINT)
												 : ui_color(B_DOCUMENT_BACKGROUND_COLOR))
									  : panel;
	SetHighColor(wellColor);
	FillRect(well);

	if (Value() == B_CONTROL_ON) {
		BRect mark = well.InsetByCopy(1, 1);
		SetHighColor(IsEnabled() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
								 : tint_color(panel, B_DARKEN_2_TINT));
		SetPenSize(2);
		StrokeLine(mark.LeftTop(), mark.RightBottom());
		StrokeLine(mark.LeftBottom(), mark.RightTop());
		SetPenSize(1);
	}

	float x = box.right + kLabelGap;
	float baseline = CenteredBaseline(bounds);
	SetHighColor(LabelColor(high));
	DrawString(Label(), BPoint(x, baseline));

	font_height height;
	GetFontHeight(&height);
	DrawFocusMark(BRect(x, baseline, x + StringWidth(Label()), baseline + ceilf(height.descent)));
	SetHighColor(high);
}


void
BCheckBox::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	fPressedInside = Bounds().Contains(where);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}


void
BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*)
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
BCheckBox::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	Invalidate();
	if (!Bounds().Contains(where))
		return;
	SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
	Invoke();
}


void
BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}


void
BCheckBox::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float textHeight = ceilf(fontHeight.ascent + fontHeight.descent);
	if (width != nullptr)
		*width = kBoxSize + kLabelGap + ceilf(StringWidth(Label())) + 3;
	if (height != nullptr)
		*height = std::max(kBoxSize, textHeight) + 3;
}
