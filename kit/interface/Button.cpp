/*
 * Turns mouse and key input into an invocation and draws the button to match. A press sets the
 * control's value and starts tracking, moves switch the value as the pointer leaves or re-enters,
 * and the release clears both before it may invoke. Keys invoke directly, without the pressed
 * state. Being the default button is recorded both here and in the window, and attaching,
 * detaching and MakeDefault keep the two in step.
 */
#include "Button.h"

#include <Window.h>
#include <algorithm>
#include <cmath>

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW),
	fDefault(false)
{
}

BButton::~BButton()
{
}

void
BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// MakeDefault may have been called before the button had a window.
	if (fDefault && Window()->DefaultButton() != this)
		Window()->SetDefaultButton(this);
}

void
BButton::DetachedFromWindow()
{
	// Withdraws only if the window still names this button, so another default is left alone.
	// fDefault stays set, and attaching again reclaims the role.
	if (fDefault && Window() != nullptr && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(nullptr);
	BControl::DetachedFromWindow();
}

void
BButton::MakeDefault(bool isDefault)
{
	if (isDefault == fDefault)
		return;
	// Stored before the window is told: should SetDefaultButton call MakeDefault back with the
	// same value, the check above ends it.
	fDefault = isDefault;
	if (Window() != nullptr) {
		if (isDefault && Window()->DefaultButton() != this)
			Window()->SetDefaultButton(this);
		else if (!isDefault && Window()->DefaultButton() == this)
			Window()->SetDefaultButton(nullptr);
	}
	Invalidate();
}

void
BButton::_DrawFrame(BRect rect, bool pressed)
{
	rgb_color panel = ViewColor();
	rgb_color face = pressed ? tint_color(panel, B_DARKEN_2_TINT) : tint_color(panel, 0.85f);
	// A pressed button swaps light and dark edges, which makes it look sunken.
	rgb_color shine =
		pressed ? tint_color(panel, B_DARKEN_3_TINT) : tint_color(panel, B_LIGHTEN_MAX_TINT);
	rgb_color shadow =
		pressed ? tint_color(panel, B_LIGHTEN_1_TINT) : tint_color(panel, B_DARKEN_2_TINT);
	rgb_color border =
		IsEnabled() ? tint_color(panel, B_DARKEN_4_TINT) : tint_color(panel, B_DARKEN_2_TINT);

	SetHighColor(border);
	StrokeRect(rect);
	rect.InsetBy(1, 1);
	SetHighColor(face);
	FillRect(rect);
	// A disabled button stays flat, without the bevel.
	if (!IsEnabled())
		return;
	SetHighColor(shine);
	StrokeLine(rect.LeftBottom(), rect.LeftTop());
	StrokeLine(rect.LeftTop(), rect.RightTop());
	SetHighColor(shadow);
	StrokeLine(BPoint(rect.left + 1, rect.bottom), rect.RightBottom());
	StrokeLine(rect.RightBottom(), BPoint(rect.right, rect.top + 1));
}

void
BButton::Draw(BRect)
{
	// Kept for LabelColor and put back at the end, since the drawing below changes the high
	// colour.
	rgb_color high = HighColor();
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	FillRect(bounds, B_SOLID_LOW);

	BRect rect = bounds;
	if (fDefault) {
		// The default button wears a heavier ring, so the user sees what Enter does.
		SetHighColor(tint_color(ViewColor(), IsEnabled() ? B_DARKEN_MAX_TINT : B_DARKEN_2_TINT));
		StrokeRect(rect);
		// The two rings take 2 pixels from each side, which is the extra 4 that GetPreferredSize
		// adds.
		rect.InsetBy(1, 1);
		StrokeRect(rect);
		rect.InsetBy(1, 1);
	}
	bool pressed = Value() == B_CONTROL_ON;
	_DrawFrame(rect, pressed);

	float width = StringWidth(Label());
	// Width() is one less than the pixel count, hence the + 1: a 75 pixel button with text 41 wide
	// starts it at 17.
	float x = floorf(rect.left + (rect.Width() + 1 - width) / 2);
	float baseline = CenteredBaseline(rect);
	SetHighColor(LabelColor(high));
	SetLowColor(
		pressed ? tint_color(ViewColor(), B_DARKEN_2_TINT) : tint_color(ViewColor(), 0.85f));
	DrawString(Label(), BPoint(x, baseline));

	font_height height;
	GetFontHeight(&height);
	DrawFocusMark(BRect(x, baseline, x + width, baseline + ceilf(height.descent)));
	SetHighColor(high);
}

void
BButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetValue(B_CONTROL_ON);
	SetTracking(true);
	// Keeps moves and the release coming here while the pointer is outside the button.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void
BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (IsTracking())
		SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void
BButton::MouseUp(BPoint where)
{
	// Without a tracked press, as after a click on a disabled button, the release means nothing.
	if (!IsTracking())
		return;
	SetTracking(false);
	SetValue(B_CONTROL_OFF);
	// Released outside, the press is taken back.
	if (Bounds().Contains(where))
		Invoke();
}

void
BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
BButton::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float textHeight = ceilf(fontHeight.ascent + fontHeight.descent);
	float extra = fDefault ? 4 : 0;
	// A label 40 wide gives the minimum of 75, or 79 as default; one 70 wide gives 90 or 94.
	if (width != nullptr)
		*width = std::max(75.0f, ceilf(StringWidth(Label())) + 20) + extra;
	if (height != nullptr)
		*height = textHeight + 11 + extra;
}
