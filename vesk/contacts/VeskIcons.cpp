#include "VeskIcons.h"

#include "IconArt.h"
#include "StatusTable.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <array>

namespace {

using IconArt::Art;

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

static_assert(IconArt::valid(kArt[STATUS_ICON_ONLINE]));
static_assert(IconArt::valid(kArt[STATUS_ICON_OFFLINE]));
static_assert(IconArt::valid(kArt[STATUS_ICON_INVISIBLE]));
static_assert(IconArt::valid(kArt[STATUS_ICON_AWAY]));
static_assert(IconArt::valid(kArt[STATUS_ICON_NA]));
static_assert(IconArt::valid(kArt[STATUS_ICON_OCCUPIED]));
static_assert(IconArt::valid(kArt[STATUS_ICON_DND]));
static_assert(IconArt::valid(kArt[STATUS_ICON_FREE_FOR_CHAT]));

using Pixels = std::array<IconArt::Pixels, STATUS_ICON_COUNT>;

constexpr Pixels
make_pixels()
{
	Pixels pixels {};
	for (int icon = 0; icon < STATUS_ICON_COUNT; icon++)
		pixels[icon] = IconArt::pixels_of(kArt[icon]);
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
