#ifndef VESK_MIME_TYPES_H
#define VESK_MIME_TYPES_H

// The small icons of five file types, as the desktop shows them, for the rows
// of the event window and the history to show what kind of event they hold. The table is filled
// once per process, by the first VeskMimeTypes made, and kept until the process ends.

#include <SupportDefs.h>

class BBitmap;

enum mime_icon_t {
	MIME_ICON_APP = 0,
	MIME_ICON_EMAIL = 1,
	MIME_ICON_BOOKMARK = 2,
	MIME_ICON_CD_TRACKS = 3,
	MIME_ICON_PERSON = 4,
	MIME_ICON_COUNT
};

class VeskMimeTypes {
public:
	// Fills the table unless it is filled already; the object itself holds nothing.
	VeskMimeTypes();

	// The table's 16 x 16 B_CMAP8 icon; the table keeps it: never delete it. The preferred
	// application's icon, else the type's, else that of a desktop type of the same kind; the
	// program's own drawing of the type when the icon theme has none. nullptr for an index
	// outside the table.
	static BBitmap* GetBitmap(mime_icon_t index);

private:
	static void _Fill();
};

#endif // VESK_MIME_TYPES_H
