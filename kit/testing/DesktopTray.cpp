// The tray icons from the display's side, through the state it keeps for each.

#include "DesktopTray.h"

#include <Display.h>
#include <DisplayTrayData.h>

namespace BPrivate {

namespace {

// The index counts in a list fetched anew on each call; one below zero or past the end gives null.
// The shared pointer keeps the icon's data alive once that list is gone.
std::shared_ptr<DisplayTrayIcon::Data>
icon_at(int32 index)
{
	std::vector<std::shared_ptr<DisplayTrayIcon::Data>> icons = display_tray_icons();
	if (index < 0 || index >= static_cast<int32>(icons.size()))
		return nullptr;
	return icons[index];
}

} // namespace

int32
DesktopTray::CountIcons()
{
	return static_cast<int32>(display_tray_icons().size());
}

bool
DesktopTray::Image(int32 index, int32* width, int32* height, std::vector<uint32>* pixels)
{
	std::shared_ptr<DisplayTrayIcon::Data> data = icon_at(index);
	if (!data)
		return false;
	// Held until the pixels are copied, so that the picture cannot be replaced halfway by code
	// that takes the same lock.
	std::lock_guard<std::mutex> guard(data->lock);
	if (data->image.isNull())
		return false;
	QImage image = data->image.convertToFormat(QImage::Format_ARGB32);
	*width = image.width();
	*height = image.height();
	pixels->resize(size_t(image.width()) * image.height());
	for (int y = 0; y < image.height(); y++) {
		// Going by scan line packs the rows without gaps whatever the image's own stride: at width
		// 16, row 2 starts at element 32.
		const uint32* row = reinterpret_cast<const uint32*>(image.constScanLine(y));
		std::copy(row, row + image.width(), pixels->begin() + size_t(y) * image.width());
	}
	return true;
}

bool
DesktopTray::ToolTip(int32 index, std::string* text)
{
	std::shared_ptr<DisplayTrayIcon::Data> data = icon_at(index);
	if (!data)
		return false;
	std::lock_guard<std::mutex> guard(data->lock);
	*text = data->toolTip.toStdString();
	return true;
}

BRect
DesktopTray::Frame(int32 index)
{
	// The function handed to display_sync() captures nothing, so what it needs and what it finds
	// travel through this struct.
	struct Query {
		std::shared_ptr<DisplayTrayIcon::Data> data;
		BRect frame;
	} query = { icon_at(index), BRect() };

	if (!query.data)
		return BRect();
	display_sync(
		[](void* data) {
			Query* query = static_cast<Query*>(data);
			query->frame = display_tray_icon_frame(query->data);
		},
		&query, 5000000);
	// Still the empty BRect when the display did not run the query, the same answer as for a
	// missing icon.
	return query.frame;
}

bool
DesktopTray::Click(int32 index, uint32 buttons, int32 clicks)
{
	struct Query {
		std::shared_ptr<DisplayTrayIcon::Data> data;
		uint32 buttons;
		int32 clicks;
	} query = { icon_at(index), buttons, clicks };

	if (!query.data)
		return false;
	return display_sync(
		[](void* data) {
			Query* query = static_cast<Query*>(data);
			// The frame is asked for in the same display call as the click, so the point fits
			// where the icon is then: left 10 and right 30 give x 20.
			BRect frame = display_tray_icon_frame(query->data);
			BPoint middle((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
			display_tray_activate(query->data, query->buttons, query->clicks, middle);
		},
		&query, 5000000);
}

} // namespace BPrivate
