#ifndef ICON_ART_H
#define ICON_ART_H

// The program's own 16 x 16 icons are drawn as text, one letter per pixel, so that they can be
// read and changed where they are defined. The letters name colours of the kit's 8-bit map:
// index 32 + 36 r + 6 g + b is the colour cube entry with components r, g, b in 0..5 (0, 51, ...
// 255); 0..31 are a grey ramp; B_TRANSPARENT_MAGIC_CMAP8 lets the background through.

#include <GraphicsDefs.h>
#include <SupportDefs.h>
#include <array>

namespace IconArt {

constexpr int32 kSize = 16;
constexpr int32 kBytes = kSize * kSize;

using Art = std::array<const char*, kSize>;
using Pixels = std::array<uint8, kBytes>;

constexpr uint8
cube(int red, int green, int blue)
{
	return uint8(32 + 36 * red + 6 * green + blue);
}

// The letter of a pixel and its colour index; -1 for a letter not listed here, which valid()
// turns into a failed build.
constexpr int
colour_index(char letter)
{
	switch (letter) {
		case '.':
			return B_TRANSPARENT_MAGIC_CMAP8;
		case 'k':
			return 0; // black outline
		case 'w':
			return 31; // white
		case 's':
			return 24; // silver
		case 'd':
			return 14; // dark grey
		case 'G':
			return cube(1, 5, 1); // green
		case 'g':
			return cube(0, 3, 0); // dark green
		case 'R':
			return cube(5, 1, 0); // red
		case 'r':
			return cube(3, 0, 0); // dark red
		case 'L':
			return cube(3, 4, 5); // pale blue
		case 'l':
			return cube(1, 2, 4); // mid blue
		case 'Y':
			return cube(5, 5, 0); // yellow
		case 'y':
			return cube(4, 3, 0); // ochre
		case 'B':
			return cube(1, 2, 5); // blue
		case 'b':
			return cube(0, 1, 3); // dark blue
		case 'O':
			return cube(5, 3, 0); // orange
		case 'o':
			return cube(4, 2, 0); // brown
		case 'C':
			return cube(0, 4, 5); // sky
		case 'c':
			return cube(0, 2, 3); // teal
		default:
			return -1;
	}
}

// Every row kSize letters long, every letter a colour.
constexpr bool
valid(const Art& art)
{
	for (const char* row : art) {
		int length = 0;
		for (; row[length] != '\0'; length++) {
			if (colour_index(row[length]) < 0)
				return false;
		}
		if (length != kSize)
			return false;
	}
	return true;
}

constexpr Pixels
pixels_of(const Art& art)
{
	Pixels pixels {};
	for (int y = 0; y < kSize; y++) {
		for (int x = 0; x < kSize; x++)
			pixels[y * kSize + x] = uint8(colour_index(art[y][x]));
	}
	return pixels;
}

} // namespace IconArt

#endif // ICON_ART_H
