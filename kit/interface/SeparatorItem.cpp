/*
 * Implements a menu item that shows as an etched line and cannot be enabled. It reports a fixed
 * height to the menu and paints itself through the menu's drawing calls.
 */
#include "SeparatorItem.h"

#include <Menu.h>
#include <cmath>

BSeparatorItem::BSeparatorItem() :
	BMenuItem("", NULL)
{
	// Calls the base version by name, because this class's own SetEnabled() ignores its argument.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void
BSeparatorItem::SetEnabled(bool)
{
	// Never chosen, so never enabled.
}

void
BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != NULL)
		*width = 0;
	if (height != NULL)
		*height = 8;
}

void
BSeparatorItem::Draw()
{
	BMenu* menu = Menu();
	if (menu == NULL)
		return;
	BRect frame = Frame();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	menu->SetHighColor(background);
	menu->FillRect(frame);
	// A frame from 20 to 28 puts the dark line on row 24 and the light one on row 25, which gives
	// the etched look.
	float y = std::floor((frame.top + frame.bottom) / 2);
	menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	menu->StrokeLine(BPoint(frame.left + 1, y), BPoint(frame.right - 1, y));
	menu->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
	menu->StrokeLine(BPoint(frame.left + 1, y + 1), BPoint(frame.right - 1, y + 1));
}

bool
BSeparatorItem::_IsSeparator() const
{
	return true;
}
