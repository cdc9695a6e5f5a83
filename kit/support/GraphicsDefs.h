#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

// Colours are four bytes in this order; stored colours (settings, attributes) rely on it.

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}

	bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

inline rgb_color
make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	return rgb_color{red, green, blue, alpha};
}

static_assert(sizeof(rgb_color) == 4);

#endif // _GRAPHICS_DEFS_H
