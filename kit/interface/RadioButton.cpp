/*
 * Draws a round mark and keeps one button on per parent: SetValue turns the siblings off, and
 * ClickedValue is always on, so a click cannot turn a button off.
 */
#include "RadioButton.h"

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	ToggleControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton()
{
}

void
BRadioButton::SetValue(int32 value)
{
	// Any value other than off counts as on.
	if (value != B_CONTROL_OFF)
		value = B_CONTROL_ON;
	if (value == Value())
		return;
	BControl::SetValue(value);
	if (value != B_CONTROL_ON || Parent() == nullptr)
		return;
	// Turning a sibling off calls this method again, but with the off value it returns before this
	// loop, so the calls do not go back and forth.
	for (int32 i = 0; BView* sibling = Parent()->ChildAt(i); i++) {
		BRadioButton* other = dynamic_cast<BRadioButton*>(sibling);
		if (other != nullptr && other != this && other->Value() == B_CONTROL_ON)
			other->SetValue(B_CONTROL_OFF);
	}
}

int32
BRadioButton::ClickedValue() const
{
	return B_CONTROL_ON;
}

void
BRadioButton::DrawMark(BRect dot, rgb_color panel, bool pressed)
{
	SetHighColor(WellColor(panel, pressed));
	FillEllipse(dot);
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeEllipse(dot);

	if (Value() == B_CONTROL_ON) {
		SetHighColor(IsEnabled() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
								 : tint_color(panel, B_DARKEN_2_TINT));
		FillEllipse(dot.InsetByCopy(3, 3));
	}
}
