/*
 * Answers questions about the one main screen. Construction starts the display connection when the
 * id is valid, and the frame is then read from it on request. Colour lookups go through the shared
 * system colour table and do not depend on the screen object.
 */
#include "Screen.h"

#include <Display.h>
#include <Window.h>

const screen_id B_MAIN_SCREEN_ID = { 0 };

BScreen::BScreen(screen_id id) :
	fValid(id.id == B_MAIN_SCREEN_ID.id)
{
	if (fValid)
		BPrivate::display_start();
}

BScreen::BScreen(BWindow*) :
	fValid(true)
{
	BPrivate::display_start();
}

BScreen::~BScreen()
{
}

bool
BScreen::IsValid()
{
	return fValid;
}

status_t
BScreen::SetToNext()
{
	// There is no second screen to move to, so a loop over screens ends here.
	return B_ERROR;
}

BRect
BScreen::Frame()
{
	if (!fValid)
		return BRect();
	return BPrivate::display_screen_frame();
}

color_space
BScreen::ColorSpace()
{
	return fValid ? B_RGB32 : B_NO_COLOR_SPACE;
}

screen_id
BScreen::ID()
{
	return B_MAIN_SCREEN_ID;
}

const color_map*
BScreen::ColorMap()
{
	return system_colors();
}

uint8
BScreen::IndexForColor(rgb_color color)
{
	return IndexForColor(color.red, color.green, color.blue, color.alpha);
}

uint8
BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	// Transparent colours have their own index and must be caught before the table lookup, which
	// ignores alpha.
	if (alpha == 0 || rgb_color { red, green, blue, alpha } == B_TRANSPARENT_COLOR)
		return B_TRANSPARENT_MAGIC_CMAP8;
	// The top five bits of each channel form a 15-bit index: red 255, green 128, blue 0 gives
	// 31744 + 512 + 0 = 32256.
	return system_colors()->index_map[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)];
}

rgb_color
BScreen::ColorForIndex(uint8 index)
{
	return system_colors()->color_list[index];
}

uint8
BScreen::InvertIndex(uint8 index)
{
	return system_colors()->inversion_map[index];
}

status_t
BScreen::WaitForRetrace()
{
	return B_OK;
}

status_t
BScreen::WaitForRetrace(bigtime_t)
{
	return B_OK;
}
