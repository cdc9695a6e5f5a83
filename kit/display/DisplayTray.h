#ifndef _DISPLAY_TRAY_H
#define _DISPLAY_TRAY_H

// Icons in the desktop's system tray. The kit hands each icon a finished picture and hears when
// the user clicks it. Without a tray on the desktop (headless runs, a desktop that has none) a
// stand-in keeps the icons instead, so everything above works the same; the kit's tests reach
// the icons through kit/testing's DesktopTray either way.
//
// Threads: calls come from any thread and never wait for the display; the listener is called
// on the display thread and must only queue.

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <memory>
#include <vector>

namespace BPrivate {

class DisplayTrayListener {
public:
	virtual ~DisplayTrayListener() = default;

	// buttons: 1 primary, 2 secondary, 4 tertiary; clicks 2 for a double click. iconFrame is
	// where the icon is on the screen, where the pointer (both in screen coordinates).
	virtual void TrayActivated(uint32 buttons, int32 clicks, BRect iconFrame, BPoint where) = 0;
};

class DisplayTrayIcon {
public:
	DisplayTrayIcon(std::shared_ptr<DisplayTrayListener> listener, const char* toolTip);
	// Takes the icon off the tray; the listener is not called any more.
	~DisplayTrayIcon();

	DisplayTrayIcon(const DisplayTrayIcon&) = delete;
	DisplayTrayIcon& operator=(const DisplayTrayIcon&) = delete;

	// width x height 0xAARRGGBB pixels, row by row; the icon shows once it has a picture.
	void SetImage(const std::vector<uint32>& pixels, int32 width, int32 height);
	void SetToolTip(const char* toolTip);

	struct Data;
	std::shared_ptr<Data> fData;
};

// Whether the desktop has a tray to show icons in (a StatusNotifier host or an XEmbed tray).
// Asks the display thread, waiting at most a second for it; false when it does not answer.
bool display_tray_available();

} // namespace BPrivate

#endif // _DISPLAY_TRAY_H
