/*
 * Draws the check box's mark and picks the value a click leads to; everything else is left to
 * ToggleControl. The mark is painted from the outside in: a bevel, a darker frame, the well, then
 * the cross when the box is on.
 */
#include "CheckBox.h"

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	ToggleControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox()
{
}

int32
BCheckBox::ClickedValue() const
{
	// Any value other than B_CONTROL_ON turns on, not just B_CONTROL_OFF.
	return Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON;
}

void
BCheckBox::DrawMark(BRect box, rgb_color panel, bool pressed)
{
	// Sunken: dark top and left, light bottom and right, a white well inside.
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	StrokeLine(box.LeftBottom(), box.LeftTop());
	StrokeLine(box.LeftTop(), box.RightTop());
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	// Drawn after the dark edges, so the two corners they share end up light.
	StrokeLine(box.LeftBottom(), box.RightBottom());
	StrokeLine(box.RightBottom(), box.RightTop());
	BRect well = box.InsetByCopy(1, 1);
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeRect(well);
	well.InsetBy(1, 1);
	SetHighColor(WellColor(panel, pressed));
	FillRect(well);

	if (Value() == B_CONTROL_ON) {
		BRect mark = well.InsetByCopy(1, 1);
		SetHighColor(IsEnabled() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
								 : tint_color(panel, B_DARKEN_2_TINT));
		// Pen size is view state that outlasts this call, so it is set back to 1 afterwards to
		// keep the next bevel thin.
		SetPenSize(2);
		StrokeLine(mark.LeftTop(), mark.RightBottom());
		StrokeLine(mark.LeftBottom(), mark.RightTop());
		SetPenSize(1);
	}
}
