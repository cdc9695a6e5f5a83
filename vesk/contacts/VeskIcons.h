#ifndef VESK_ICONS_H
#define VESK_ICONS_H

// The eight 16 x 16 status icons built into the program, in the kit's 8-bit colour map (index 255
// is transparent). The contact list draws one before every contact and the Deskbar icon shows the
// user's own status with one.

#include <SupportDefs.h>

class BBitmap;

// The order the icons are stored in.
enum status_icon_t {
	STATUS_ICON_ONLINE = 0,
	STATUS_ICON_OFFLINE,
	STATUS_ICON_INVISIBLE,
	STATUS_ICON_AWAY,
	STATUS_ICON_NA,
	STATUS_ICON_OCCUPIED,
	STATUS_ICON_DND,
	STATUS_ICON_FREE_FOR_CHAT,
	STATUS_ICON_COUNT
};

class VeskIcons {
public:
	static const int32 kIconSize = 16;
	static const int32 kIconBytes = kIconSize * kIconSize;

	// A new bitmap (0, 0, 15, 15) in B_CMAP8 holding the status's icon; the caller deletes it.
	// 113 shows as online; -66 and every code without an icon of its own show as offline.
	static BBitmap* GetBitmap(int32 status);

	static status_icon_t IconFor(int32 status);
	// The 256 pixel bytes of an icon, row by row.
	static const uint8* Bits(status_icon_t icon);
};

#endif // VESK_ICONS_H
