#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

// Colours are four bytes in this order; stored colours (settings, attributes) rely on it.

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool
	operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}

	bool
	operator!=(const rgb_color& other) const
	{
		return !(*this == other);
	}
};

inline rgb_color
make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	return rgb_color { red, green, blue, alpha };
}

static_assert(sizeof(rgb_color) == 4);

// Pixel layouts of bitmaps. B_RGB32 and B_RGBA32 are B, G, R, A in memory (one native uint32
// 0xAARRGGBB on this little-endian machine); B_CMAP8 is one index into the system colour map.
enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001
};

// How drawing combines with what is there.
enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA
};

// The colour and indices that mean "nothing here": a view colour that leaves the parent's
// pixels, a bitmap pixel that B_OP_OVER leaves out.
const rgb_color B_TRANSPARENT_COLOR = { 0x77, 0x74, 0x77, 0x00 };
const rgb_color B_TRANSPARENT_32_BIT = { 0x77, 0x74, 0x77, 0x00 };
const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
const uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;

#endif // _GRAPHICS_DEFS_H
