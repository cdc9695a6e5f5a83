// Tray icons through Qt's QSystemTrayIcon, which lives in Qt Widgets (so the display is a
// QApplication). The icon objects are made, changed and deleted on the display thread only.

#include "DisplayTray.h"

#include "Display.h"
#include "DisplayPrivate.h"
#include "DisplayTrayData.h"

#include <QtCore/QMetaObject>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QSystemTrayIcon>
#include <algorithm>
#include <cstring>
#include <functional>

namespace BPrivate {

namespace {

// Never destroyed: icons may still go away while the process exits.
std::mutex& sIconsLock = *new std::mutex;
std::vector<std::weak_ptr<DisplayTrayIcon::Data>>& sIcons =
	*new std::vector<std::weak_ptr<DisplayTrayIcon::Data>>;

const int32 kStandInIconSize = 22;

// Queued, never waited for. Nothing runs once the display has gone (the process is exiting).
void
on_display_thread(std::function<void()> function)
{
	// Must come before the post: starting the display is what makes the pipe display_post wakes it
	// through.
	display_start();
	// Through the kit's queue, in order with the windows' calls.
	display_post(std::move(function));
}

// Turns Qt's reason into the kit's button mask and click count: DoubleClick gives 1 with clicks 2,
// MiddleClick gives 4 with clicks 1. A reason that is no click gives 0, which the caller drops.
uint32
buttons_for(QSystemTrayIcon::ActivationReason reason, int32* clicks)
{
	*clicks = 1;
	switch (reason) {
		case QSystemTrayIcon::Trigger:
			return 1;
		case QSystemTrayIcon::DoubleClick:
			*clicks = 2;
			return 1;
		case QSystemTrayIcon::Context:
			return 2;
		case QSystemTrayIcon::MiddleClick:
			return 4;
		default:
			return 0;
	}
}

// On the display thread, with the data's lock held.
void
show_image(const std::shared_ptr<DisplayTrayIcon::Data>& data)
{
	// A picture queued before the owner went away may still arrive here; without the check it
	// would put up an icon for a dead owner.
	if (data->gone || data->image.isNull())
		return;
	if (data->icon.isNull()) {
		// Asked again with each picture while there is no icon, so a tray that appears later gets
		// the icon at the next SetImage.
		if (!QSystemTrayIcon::isSystemTrayAvailable())
			return;
		QSystemTrayIcon* icon = new QSystemTrayIcon(display_application());
		// Weak, so that the connection does not hold the data for as long as the Qt icon exists.
		std::weak_ptr<DisplayTrayIcon::Data> weak = data;
		QObject::connect(icon, &QSystemTrayIcon::activated, icon,
			[weak](QSystemTrayIcon::ActivationReason reason) {
				std::shared_ptr<DisplayTrayIcon::Data> data = weak.lock();
				if (!data)
					return;
				int32 clicks;
				uint32 buttons = buttons_for(reason, &clicks);
				if (buttons == 0)
					return;
				QPoint pointer = QCursor::pos();
				display_tray_activate(data, buttons, clicks, BPoint(pointer.x(), pointer.y()));
			});
		data->icon = icon;
	}
	data->icon->setIcon(QIcon(QPixmap::fromImage(data->image)));
	data->icon->setToolTip(data->toolTip);
	data->icon->show();
}

} // namespace

// Only records the state; no Qt icon is made before the first SetImage.
DisplayTrayIcon::DisplayTrayIcon(
	std::shared_ptr<DisplayTrayListener> listener, const char* toolTip) :
	fData(std::make_shared<Data>())
{
	fData->listener = std::move(listener);
	{
		std::lock_guard<std::mutex> guard(sIconsLock);
		sIcons.push_back(fData);
	}
	// Applied when the icon is made, with its first picture.
	fData->toolTip = QString::fromUtf8(toolTip != nullptr ? toolTip : "");
}

void
DisplayTrayIcon::SetToolTip(const char* toolTip)
{
	{
		std::lock_guard<std::mutex> guard(fData->lock);
		fData->toolTip = QString::fromUtf8(toolTip != nullptr ? toolTip : "");
	}
	std::shared_ptr<Data> data = fData;
	// Reads the text when it runs, so after two quick calls both closures apply the newer one.
	// With no icon yet the text just stays in the data for show_image.
	on_display_thread([data] {
		std::lock_guard<std::mutex> guard(data->lock);
		if (!data->icon.isNull())
			data->icon->setToolTip(data->toolTip);
	});
}

// Works in two steps: the listener is cut off at once under the lock, and the Qt icon is deleted
// later on the display thread. The closure holds the data, not this object, which is gone by then.
DisplayTrayIcon::~DisplayTrayIcon()
{
	{
		std::lock_guard<std::mutex> guard(fData->lock);
		fData->gone = true;
		fData->listener.reset();
	}
	std::shared_ptr<Data> data = fData;
	on_display_thread([data] {
		std::lock_guard<std::mutex> guard(data->lock);
		if (!data->icon.isNull()) {
			data->icon->hide();
			// The QPointer becomes null by itself when the icon is deleted.
			delete data->icon.data();
		}
	});
	std::lock_guard<std::mutex> guard(sIconsLock);
	sIcons.erase(std::remove_if(sIcons.begin(), sIcons.end(),
					 [&](const std::weak_ptr<Data>& icon) {
						 std::shared_ptr<Data> live = icon.lock();
						 return !live || live == fData;
					 }),
		sIcons.end());
}

void
DisplayTrayIcon::SetImage(const std::vector<uint32>& pixels, int32 width, int32 height)
{
	// Bad sizes or too few pixels leave the old picture in place; 22 x 22 needs at least 484. The
	// product is taken in size_t, as large sides would overflow int32.
	if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height)
		return;
	QImage image(width, height, QImage::Format_ARGB32);
	for (int32 y = 0; y < height; y++)
		std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * width, size_t(width) * 4);
	{
		std::lock_guard<std::mutex> guard(fData->lock);
		fData->image = image;
	}
	std::shared_ptr<Data> data = fData;
	on_display_thread([data] {
		std::lock_guard<std::mutex> guard(data->lock);
		show_image(data);
	});
}

bool
display_tray_available()
{
	display_start();
	bool available = false;
	// The answer is written to this stack frame, which works because display_sync cancels a call
	// that has not started by the timeout and waits for one that has.
	if (!display_sync(
			[](void* data) {
				*static_cast<bool*>(data) = QSystemTrayIcon::isSystemTrayAvailable();
			},
			&available, 1000000))
		return false;
	return available;
}

std::vector<std::shared_ptr<DisplayTrayIcon::Data>>
display_tray_icons()
{
	std::vector<std::shared_ptr<DisplayTrayIcon::Data>> icons;
	std::lock_guard<std::mutex> guard(sIconsLock);
	for (const std::weak_ptr<DisplayTrayIcon::Data>& icon : sIcons) {
		if (std::shared_ptr<DisplayTrayIcon::Data> live = icon.lock())
			icons.push_back(live);
	}
	return icons;
}

BRect
display_tray_icon_frame(const std::shared_ptr<DisplayTrayIcon::Data>& data)
{
	if (!data->icon.isNull()) {
		QRect geometry = data->icon->geometry();
		if (geometry.isValid())
			return BRect(geometry.left(), geometry.top(), geometry.right(), geometry.bottom());
	}
	// The stand-in's tray: a row along the top of the screen, from the right.
	int32 place = 0;
	std::vector<std::shared_ptr<DisplayTrayIcon::Data>> icons = display_tray_icons();
	for (size_t i = 0; i < icons.size(); i++) {
		if (icons[i] == data)
			place = static_cast<int32>(i);
	}
	BRect screen = display_screen_frame();
	// With the screen's right edge at 1023, place 0 spans 998 to 1019 and place 1 spans 974 to
	// 995, edges included, leaving a gap of 2. When an icon goes, those made after it move one
	// place right.
	float right = screen.right - 4 - place * (kStandInIconSize + 2);
	return BRect(
		right - kStandInIconSize + 1, screen.top + 2, right, screen.top + 2 + kStandInIconSize - 1);
}

void
display_tray_activate(
	const std::shared_ptr<DisplayTrayIcon::Data>& data, uint32 buttons, int32 clicks, BPoint where)
{
	std::shared_ptr<DisplayTrayListener> listener;
	{
		std::lock_guard<std::mutex> guard(data->lock);
		if (data->gone)
			return;
		// Copied so that the call below runs without the lock: a listener that sets the icon's
		// picture or tool tip would otherwise deadlock. The copy also keeps the listener alive
		// through the call.
		listener = data->listener;
	}
	if (listener)
		listener->TrayActivated(buttons, clicks, display_tray_icon_frame(data), where);
}

} // namespace BPrivate
