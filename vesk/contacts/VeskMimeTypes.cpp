#include "VeskMimeTypes.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <MimeType.h>
#include <Trace.h>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const BPrivate::TraceArea trace("Mime:\t");

// In the order of mime_icon_t, whose values index this table and sIcons alike.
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
		}
	}
}

BBitmap*
VeskMimeTypes::GetBitmap(mime_icon_t index)
{
	// Checked before the table is touched, so a bad index does not fill it.
	if (index < 0 || index >= MIME_ICON_COUNT)
		return nullptr;
	std::call_once(sFilled, &VeskMimeTypes::_Fill);
	return sIcons[index];
}
