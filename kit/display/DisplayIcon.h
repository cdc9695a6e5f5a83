#ifndef _DISPLAY_ICON_H
#define _DISPLAY_ICON_H

// Icons of the desktop's icon theme, and image files, for the storage kit's file types. Qt reads
// the freedesktop icon theme; nothing here exposes it.

#include <SupportDefs.h>
#include <string>
#include <vector>

namespace BPrivate {

// The first of names found in the user's icon theme (hicolor when none is set), or else the
// file when one is given, as size x size 0xAARRGGBB pixels, row by row. The theme is looked up in
// $XDG_DATA_HOME/icons, ~/.icons and each $XDG_DATA_DIRS/icons as they are now, then in
// /usr/share/pixmaps. B_ENTRY_NOT_FOUND when nothing matched; needs the display.
status_t display_theme_icon(const std::vector<std::string>& names, const std::string& file,
	int32 size, std::vector<uint32>* pixels);

// Writes width x height 0xAARRGGBB pixels as a PNG file.
status_t display_write_png(const char* path, int32 width, int32 height, const uint32* pixels);

} // namespace BPrivate

#endif // _DISPLAY_ICON_H
