#include "VeskIcons.h"

#include "StatusTable.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <array>

namespace {

// Each icon is drawn as text, one letter per pixel, so that it can be read and changed here. The
// letters name colours of the kit's map: index 32 + 36 r + 6 g + b is the colour cube entry with
// components r, g, b in 0..5 (0, 51, ... 255); 0..31 are a grey ramp.
constexpr uint8
cube(int red, int green, int blue)
{
	return uint8(32 + 36 * red + 6 * green + blue);
}

// The letter of a pixel and its colour index; a letter not listed here stops the build.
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

using Art = std::array<const char*, VeskIcons::kIconSize>;

constexpr bool
valid(const Art& art)
{
	for (const char* row : art) {
		int length = 0;
		for (; row[length] != '\0'; length++) {
			if (colour_index(row[length]) < 0)
				return false;
		}
		if (length != VeskIcons::kIconSize)
			return false;
	}
	return true;
}

// In the order of status_icon_t. The discs share one shape, lit from the top left, so that the
// colour and the mark in the middle tell the statuses apart; do not disturb is an octagon, the
// road sign, and invisible only an outline.
constexpr Art kArt[STATUS_ICON_COUNT] = {
	// online: a green disc
	Art { "................", ".....kkkkkk.....", "...kkGGGGGGkk...", "..kGGwwGGGGGGk..",
		"..kGwwGGGGGGGk..", ".kGGwGGGGGGGGgk.", ".kGGGGGGGGGGGgk.", ".kGGGGGGGGGGGgk.",
		".kGGGGGGGGGGGgk.", ".kGGGGGGGGGGggk.", ".kGGGGGGGGGGggk.", "..kGGGGGGGGggk..",
		"..kgGGGGGGgggk..", "...kkggggggkk...", ".....kkkkkk.....", "................" },
	// offline: a red disc
	Art { "................", ".....kkkkkk.....", "...kkRRRRRRkk...", "..kRRwwRRRRRRk..",
		"..kRwwRRRRRRRk..", ".kRRwRRRRRRRRrk.", ".kRRRRRRRRRRRrk.", ".kRRRRRRRRRRRrk.",
		".kRRRRRRRRRRRrk.", ".kRRRRRRRRRRrrk.", ".kRRRRRRRRRRrrk.", "..kRRRRRRRRrrk..",
		"..krRRRRRRrrrk..", "...kkrrrrrrkk...", ".....kkkkkk.....", "................" },
	// invisible: the outline of a disc, dashed, with nothing inside
	Art { "................", ".....ll..ll.....", "...lLL....LLl...", "..lL........Ll..",
		"..L..........L..", ".l............l.", ".lL..........Ll.", "................",
		"................", ".lL..........Ll.", ".l............l.", "..L..........L..",
		"..lL........Ll..", "...lLL....LLl...", ".....ll..ll.....", "................" },
	// away: a yellow disc with the hands of a clock
	Art { "................", ".....kkkkkk.....", "...kkYYYYYYkk...", "..kYYwwYYYYYYk..",
		"..kYwwYkkYYYYk..", ".kYYwYYkkYYYYyk.", ".kYYYYYkkYYYYyk.", ".kYYYYYkkYYYYyk.",
		".kYYYYYkkkkkYyk.", ".kYYYYYkkkkkyyk.", ".kYYYYYYYYYYyyk.", "..kYYYYYYYYyyk..",
		"..kyYYYYYYyyyk..", "...kkyyyyyykk...", ".....kkkkkk.....", "................" },
	// not available: a blue disc with white clock hands
	Art { "................", ".....kkkkkk.....", "...kkBBBBBBkk...", "..kBBLLBBBBBBk..",
		"..kBLLBwwBBBBk..", ".kBBLBBwwBBBBbk.", ".kBBBBBwwBBBBbk.", ".kBBBBBwwBBBBbk.",
		".kBBBBBwwwwwBbk.", ".kBBBBBwwwwwbbk.", ".kBBBBBBBBBBbbk.", "..kBBBBBBBBbbk..",
		"..kbBBBBBBbbbk..", "...kkbbbbbbkk...", ".....kkkkkk.....", "................" },
	// occupied: an orange disc with a white bar
	Art { "................", ".....kkkkkk.....", "...kkOOOOOOkk...", "..kOOwwOOOOOOk..",
		"..kOwwOOOOOOOk..", ".kOOwOOOOOOOOok.", ".kOOOOOOOOOOOok.", ".kOOwwwwwwwwOok.",
		".kOOwwwwwwwwOok.", ".kOOOOOOOOOOook.", ".kOOOOOOOOOOook.", "..kOOOOOOOOook..",
		"..koOOOOOOoook..", "...kkooooookk...", ".....kkkkkk.....", "................" },
	// do not disturb: a red octagon with a white bar
	Art { "................", "....kkkkkkkk....", "...kRRRRRRRRk...", "..kRRRRRRRRRRk..",
		".kRRRRRRRRRRRRk.", ".kRRRRRRRRRRRRk.", ".kRRRRRRRRRRRRk.", ".kRwwwwwwwwwwRk.",
		".kRwwwwwwwwwwRk.", ".kRRRRRRRRRRRRk.", ".kRRRRRRRRRRRRk.", ".kRRRRRRRRRRRRk.",
		"..kRRRRRRRRRRk..", "...kRRRRRRRRk...", "....kkkkkkkk....", "................" },
	// free for chat: a sky-blue disc with a speech balloon
	Art { "................", ".....kkkkkk.....", "...kkCCCCCCkk...", "..kCCCCCCCCCCk..",
		"..kCCwwwwwwCCk..", ".kCCwwwwwwwwCck.", ".kCwwcwwcwwcwck.", ".kCwwcwwcwwcwck.",
		".kCCwwwwwwwwCck.", ".kCCCwwwwwwCcck.", ".kCCCwwCCCCCcck.", "..kCwCCCCCCcck..",
		"..kcCCCCCCccck..", "...kkcccccckk...", ".....kkkkkk.....", "................" },
};

static_assert(valid(kArt[STATUS_ICON_ONLINE]));
static_assert(valid(kArt[STATUS_ICON_OFFLINE]));
static_assert(valid(kArt[STATUS_ICON_INVISIBLE]));
static_assert(valid(kArt[STATUS_ICON_AWAY]));
static_assert(valid(kArt[STATUS_ICON_NA]));
static_assert(valid(kArt[STATUS_ICON_OCCUPIED]));
static_assert(valid(kArt[STATUS_ICON_DND]));
static_assert(valid(kArt[STATUS_ICON_FREE_FOR_CHAT]));

using Pixels = std::array<std::array<uint8, VeskIcons::kIconBytes>, STATUS_ICON_COUNT>;

constexpr Pixels
make_pixels()
{
	Pixels pixels {};
	for (int icon = 0; icon < STATUS_ICON_COUNT; icon++) {
		for (int y = 0; y < VeskIcons::kIconSize; y++) {
			for (int x = 0; x < VeskIcons::kIconSize; x++)
				pixels[icon][y * VeskIcons::kIconSize + x] = uint8(colour_index(kArt[icon][y][x]));
		}
	}
	return pixels;
}

constexpr Pixels kPixels = make_pixels();

} // namespace

status_icon_t
VeskIcons::IconFor(int32 status)
{
	switch (status) {
		case STATUS_ONLINE:
		case STATUS_AVAILABLE:
			return STATUS_ICON_ONLINE;
		case STATUS_INVISIBLE:
			return STATUS_ICON_INVISIBLE;
		case STATUS_AWAY:
			return STATUS_ICON_AWAY;
		case STATUS_NA:
			return STATUS_ICON_NA;
		case STATUS_OCCUPIED:
			return STATUS_ICON_OCCUPIED;
		case STATUS_DND:
			return STATUS_ICON_DND;
		case STATUS_FREE_FOR_CHAT:
			return STATUS_ICON_FREE_FOR_CHAT;
		default:
			return STATUS_ICON_OFFLINE;
	}
}

const uint8*
VeskIcons::Bits(status_icon_t icon)
{
	if (icon < 0 || icon >= STATUS_ICON_COUNT)
		icon = STATUS_ICON_OFFLINE;
	return kPixels[icon].data();
}

BBitmap*
VeskIcons::GetBitmap(int32 status)
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, kIconSize - 1, kIconSize - 1), B_CMAP8);
	bitmap->SetBits(Bits(IconFor(status)), kIconBytes, 0, B_CMAP8);
	return bitmap;
}
