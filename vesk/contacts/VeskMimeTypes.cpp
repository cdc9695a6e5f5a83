#include "VeskMimeTypes.h"

#include "IconArt.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <MimeType.h>
#include <Trace.h>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const BPrivate::TraceArea trace("Mime:\t");

const char* const kTypes[MIME_ICON_COUNT] = {
	"application/x-vnd.Vesk",
	"text/x-email",
	"application/x-vnd.Be-bookmark",
	"text/x-cd_tracks",
	"application/x-person",
};

// A type of the desktop's own with the same kind of icon, for a type the desktop does not know
// and whose application, if any, shows none.
const char* const kFallbackTypes[MIME_ICON_COUNT] = {
	"application/x-executable",
	"message/rfc822",
	"text/html",
	"audio/x-vorbis+ogg",
	"text/vcard",
};

using IconArt::Art;

// The program's own icon of each type, for a desktop whose icon theme has none of them (a bare
// hicolor): drawn rather than blank, so that a row still shows what kind of event it holds.
constexpr Art kOwnArt[MIME_ICON_COUNT] = {
	// the application: a green flower with a yellow heart
	Art { "................", ".....kkkkkk.....", "...kkGGGGGGkk...", "..kGGGGGGGGGGk..",
		"..kGGGGkkGGGGk..", ".kGGGGkYYkGGGGk.", ".kGGGkYYYYkGGGk.", ".kGGkYYYYYYkGGk.",
		".kGGkYYYYYYkGGk.", ".kGGGkYYYYkGGGk.", ".kGGGGkYYkGGGGk.", "..kGGGGkkGGGGk..",
		"..kgGGGGGGGGgk..", "...kkggggggkk...", ".....kkkkkk.....", "................" },
	// a message: a white envelope with its flap
	Art { "................", "................", "................", ".kkkkkkkkkkkkkk.",
		".kkwwwwwwwwwwkk.", ".kwkwwwwwwwwkwk.", ".kwwkwwwwwwkwwk.", ".kwwwkwwwwkwwwk.",
		".kwwwwkwwkwwwwk.", ".kwwwkwkkwkwwwk.", ".kwwkwwwwwwkwwk.", ".kwkwwwwwwwwkwk.",
		".kkwwwwwwwwwwkk.", ".kkkkkkkkkkkkkk.", "................", "................" },
	// a bookmark: a blue globe with white meridians and parallels
	Art { "................", ".....kkkkkk.....", "...kkBwBBwBkk...", "..kBBwBBBBwBBk..",
		"..kwwwwwwwwwwk..", ".kBBwBBBBBBwBBk.", ".kBwBBBBBBBBwBk.", ".kwwwwwwwwwwwwk.",
		".kBwBBBBBBBBwBk.", ".kBBwBBBBBBwBbk.", "..kwwwwwwwwwwk..", "..kBBwBBBBwBbk..",
		"...kkBwBBwbkk...", ".....kkkkkk.....", "................", "................" },
	// CD tracks: a silver disc with its hole
	Art { "................", ".....kkkkkk.....", "...kksssssskk...", "..ksswwssssssk..",
		"..kswwsssssssk..", ".ksswssssssssdk.", ".kssssskkssssdk.", ".kssssk..ksssdk.",
		".kssssk..ksssdk.", ".kssssskkssssdk.", ".kssssssssssddk.", "..kssssssssddk..",
		"..kdssssssdddk..", "...kkddddddkk...", ".....kkkkkk.....", "................" },
	// a person: head and shoulders
	Art { "................", "......kkkk......", ".....kOOOOk.....", "....kOOOOOOk....",
		"....kOOOOOOk....", "....kOOOOOOk....", ".....kOOOOk.....", "......kkkk......",
		"....kkkkkkkk....", "...kBBBBBBBBk...", "..kBBBBBBBBBBk..", "..kBBBBBBBBBBk..",
		"..kBBBBBBBBBBk..", "..kkkkkkkkkkkk..", "................", "................" },
};

static_assert(IconArt::valid(kOwnArt[MIME_ICON_APP]));
static_assert(IconArt::valid(kOwnArt[MIME_ICON_EMAIL]));
static_assert(IconArt::valid(kOwnArt[MIME_ICON_BOOKMARK]));
static_assert(IconArt::valid(kOwnArt[MIME_ICON_CD_TRACKS]));
static_assert(IconArt::valid(kOwnArt[MIME_ICON_PERSON]));

BBitmap* sIcons[MIME_ICON_COUNT];
// Contact rows and history rows may first be made on different threads.
std::once_flag sFilled;

} // namespace

VeskMimeTypes::VeskMimeTypes()
{
	std::call_once(sFilled, &VeskMimeTypes::_Fill);
}

void
VeskMimeTypes::_Fill()
{
	for (int32 index = 0; index < MIME_ICON_COUNT; index++) {
		char application[B_MIME_TYPE_LENGTH] = "";
		BMimeType type(kTypes[index]);
		if (type.GetPreferredApp(application, B_OPEN) != B_OK)
			application[0] = '\0';
		trace("preferred app = %s\n", application);

		BBitmap* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
		sIcons[index] = icon;
		if (icon->Bits() == nullptr) {
			trace("BBitmap no data\n");
			continue;
		}
		memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());

		char description[B_MIME_TYPE_LENGTH] = "";
		BMimeType opener(application);
		if (opener.GetShortDescription(description) != B_OK)
			description[0] = '\0';
		// The application's icon, else the type's own, else one of its kind.
		if (opener.GetIcon(icon, B_MINI_ICON) != B_OK && type.GetIcon(icon, B_MINI_ICON) != B_OK
			&& BMimeType(kFallbackTypes[index]).GetIcon(icon, B_MINI_ICON) != B_OK) {
			trace("no icon for %s\n", kTypes[index]);
			IconArt::Pixels own = IconArt::pixels_of(kOwnArt[index]);
			icon->SetBits(own.data(), IconArt::kBytes, 0, B_CMAP8);
		}
	}
}

BBitmap*
VeskMimeTypes::GetBitmap(mime_icon_t index)
{
	if (index < 0 || index >= MIME_ICON_COUNT)
		return nullptr;
	std::call_once(sFilled, &VeskMimeTypes::_Fill);
	return sIcons[index];
}
