#include "RadioButton.h"

#include <algorithm>
#include <cmath>

static const float kDotSize = 12;
static const float kLabelGap = 6;


BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW),
	fPressedInside(false)
{
}


BRadioButton::~BRadioButton()
{
}


void
BRadioButton::SetValue(int32 value)
{
	if (value != B_CONTROL_OFF)
		value = B_CONTROL_ON;
	if (value == Value())
		return;
	BControl::SetValue(value);
	if (value != B_CONTROL_ON || Parent() == nullptr)
		return;
	for (int32 i = 0; BView* sibling = Parent()->ChildAt(i); i++) {
		BRadioButton* other = dynamic_cast<BRadioButton*>(sibling);
		if (other != nullptr && other != this && other->Value() == B_CONTROL_ON)
			other->SetValue(B_CONTROL_OFF);
	}
}


BRect
BRadioButton::_DotRect() const
{
	BRect bounds = Bounds();
	float top = floorf(bounds.top + (bounds.Height() + 1 - kDotSize) / 2);
	return BRect(bounds.left + 1, top, bounds.left + kDotSize, top + kDotSize - 1);
}


void
BRadioButton::Draw(BRect)
{
	rgb_color high = HighColor();
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	FillRect(bounds, B_SOLID_LOW);

	rgb_color panel = ViewColor();
	BRect dot = _DotRect();
	bool pressed = IsTracking() && fPressedInside;
	rgb_color well = IsEnabled() ? (pressed ? tint_color(panel, B_DARKEN_1_TINT)
											: ui_color(B_DOCUMENT_BACKGROUND_COLOR))
								 : panel;
	SetHighColor(well);
	FillEllipse(dot);
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeEllipse(dot);

	if (Value() == B_CONTROL_ON) {
		SetHighColor(IsEnabled() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
								 : tint_color(panel, B_DARKEN_2_TINT));
		FillEllipse(dot.InsetByCopy(3, 3));
	}

	float x = dot.right + kLabelGap;
	float baseline = CenteredBaseline(bounds);
	SetHighColor(LabelColor(high));
	DrawString(Label(), BPoint(x, baseline));

	font_height height;
	GetFontHeight(&height);
	DrawFocusMark(BRect(x, baseline, x + StringWidth(Label()), baseline + ceilf(height.descent)));
	SetHighColor(high);
}


void
BRadioButton::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	fPressedInside = Bounds().Contains(where);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}


void
BRadioButton::MouseMoved(BPoint where, uint32, const BMessage*)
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
BRadioButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	Invalidate();
	if (!Bounds().Contains(where))
		return;
	SetValue(B_CONTROL_ON);
	Invoke();
}


void
BRadioButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		SetValue(B_CONTROL_ON);
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}


void
BRadioButton::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float textHeight = ceilf(fontHeight.ascent + fontHeight.descent);
	if (width != nullptr)
		*width = kDotSize + kLabelGap + ceilf(StringWidth(Label())) + 3;
	if (height != nullptr)
		*height = std::max(kDotSize, textHeight) + 3;
}
