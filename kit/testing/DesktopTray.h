#ifndef _DESKTOP_TRAY_H
#define _DESKTOP_TRAY_H

// For the kit's tests only (the kit_testing target): the desktop's tray icons as a person sees
// and clicks them, real ones or the display's stand-in's.

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <string>
#include <vector>

namespace BPrivate {

class DesktopTray {
public:
	// The icons on the tray now, in the order they were made.
	static int32 CountIcons();
	// The icon's picture as 0xAARRGGBB pixels; false when there is no such icon or picture.
	static bool Image(int32 index, int32* width, int32* height, std::vector<uint32>* pixels);
	// The text the tray shows for the icon; false when there is no such icon.
	static bool ToolTip(int32 index, std::string* text);
	// Where the icon is on the screen.
	static BRect Frame(int32 index);
	// A click on the icon with these buttons (B_PRIMARY_MOUSE_BUTTON ...), the pointer at the
	// icon's middle; waits until the display has passed it on.
	static bool Click(int32 index, uint32 buttons, int32 clicks = 1);
};

} // namespace BPrivate

#endif // _DESKTOP_TRAY_H
