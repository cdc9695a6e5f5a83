#ifndef _DISPLAY_TRAY_DATA_H
#define _DISPLAY_TRAY_DATA_H

// The state behind a DisplayTrayIcon, shared by the display and the kit's test seam; never
// included outside kit/display and kit/testing.

#include "DisplayTray.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <mutex>
#include <vector>

class QSystemTrayIcon;

namespace BPrivate {

struct DisplayTrayIcon::Data {
	// Guards everything below; the display thread and the icon's owner both use it.
	std::mutex lock;
	std::shared_ptr<DisplayTrayListener> listener;
	QImage image;
	QString toolTip;
	// The real icon, made and used on the display thread only; null with the stand-in.
	QPointer<QSystemTrayIcon> icon;
	bool gone = false;
};

// The icons in the order they were made, for the test seam.
std::vector<std::shared_ptr<DisplayTrayIcon::Data>> display_tray_icons();
// Where the icon is on the screen: the real tray's geometry, or the stand-in's made-up place at
// the top right of the screen, one place per icon.
BRect display_tray_icon_frame(const std::shared_ptr<DisplayTrayIcon::Data>& data);
// On the display thread: tells the icon's listener about a click.
void display_tray_activate(
	const std::shared_ptr<DisplayTrayIcon::Data>& data, uint32 buttons, int32 clicks, BPoint where);

} // namespace BPrivate

#endif // _DISPLAY_TRAY_DATA_H
