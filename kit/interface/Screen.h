/*
 * Declares a light handle for asking about the screen's size, colour space and palette.
 */
#ifndef _SCREEN_H
#define _SCREEN_H

// A screen of the desktop; only the main screen is known.

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;

struct screen_id {
	int32 id;
};

// The extern declaration gives the constant one shared definition; a plain const at namespace
// scope would be private to each source file.
extern const screen_id B_MAIN_SCREEN_ID;

class BScreen {
public:
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	BScreen(BWindow* window);
	~BScreen();

	bool IsValid();
	status_t SetToNext();

	BRect Frame();
	color_space ColorSpace();
	screen_id ID();

	const color_map* ColorMap();
	uint8 IndexForColor(rgb_color color);
	uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ColorForIndex(uint8 index);
	uint8 InvertIndex(uint8 index);

	status_t WaitForRetrace();
	status_t WaitForRetrace(bigtime_t timeout);

private:
	// Set once by the constructor; Frame() and ColorSpace() return their invalid values when it is
	// false.
	bool fValid;
};

#endif // _SCREEN_H
