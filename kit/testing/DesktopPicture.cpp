// Reading back what the desktop shows: a grab of the desktop window from its screen, or a file.

#include "DesktopPicture.h"

#include <Display.h>
#include <DisplayWindowData.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QtMath>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <Window.h>
#include <cmath>
#include <memory>

namespace BPrivate {

namespace {

void
take_pixels(const QImage& source, int32* width, int32* height, std::vector<uint32>* pixels)
{
	QImage image = source.convertToFormat(QImage::Format_ARGB32);
	*width = image.width();
	*height = image.height();
	pixels->resize(size_t(image.width()) * image.height());
	for (int y = 0; y < image.height(); y++) {
		const uint32* row = reinterpret_cast<const uint32*>(image.constScanLine(y));
		std::copy(row, row + image.width(), pixels->begin() + size_t(y) * image.width());
	}
}

} // namespace

DesktopPicture::DesktopPicture() :
	fWidth(0),
	fHeight(0),
	fScale(1)
{
}

status_t
DesktopPicture::Grab(BWindow* window)
{
	DisplayWindow* display = window != nullptr ? window->_DisplayWindow() : nullptr;
	if (display == nullptr)
		return B_BAD_VALUE;

	struct Grab {
		std::shared_ptr<DisplayWindow::Data> data;
		QImage image;
		qreal scale = 1;
		bool found = false;
	} grab;

	grab.data = display->fData;

	// Behind every repaint the window asked for before: the display thread's queue is in order.
	bool ran = display_sync(
		[](void* pointer) {
			Grab* grab = static_cast<Grab*>(pointer);
			QWindow* native = native_window(grab->data.get());
			if (native == nullptr || native->screen() == nullptr)
				return;
			// A window just shown is exposed (and painted whole) when the platform's events
			// about it have come.
			QDeadlineTimer deadline(2000);
			while (!native->isExposed() && !deadline.hasExpired())
				QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
			if (!native->isExposed())
				return;
			grab->found = true;
			grab->image = native->screen()->grabWindow(native->winId()).toImage();
			// Device pixels per window pixel, as the grab has them.
			if (native->width() > 0)
				grab->scale = qreal(grab->image.width()) / native->width();
		},
		&grab, 5000000);
	if (!ran || !grab.found || grab.image.isNull())
		return B_ERROR;
	take_pixels(grab.image, &fWidth, &fHeight, &fPixels);
	fScale = static_cast<float>(grab.scale);
	return B_OK;
}

uint32
DesktopPicture::PaintCount(BWindow* window)
{
	DisplayWindow* display = window != nullptr ? window->_DisplayWindow() : nullptr;
	return display != nullptr ? display->fData->paints.load() : 0;
}

status_t
DesktopPicture::Read(const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	QImage image(QString::fromUtf8(path));
	if (image.isNull())
		return B_ERROR;
	take_pixels(image, &fWidth, &fHeight, &fPixels);
	fScale = 1;
	return B_OK;
}

rgb_color
DesktopPicture::At(float x, float y) const
{
	// The middle of the device pixels that make up the window pixel.
	return PixelAt(static_cast<int32>(std::floor((x + 0.5f) * fScale)),
		static_cast<int32>(std::floor((y + 0.5f) * fScale)));
}

rgb_color
DesktopPicture::PixelAt(int32 x, int32 y) const
{
	rgb_color color = { 0, 0, 0, 0 };
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return color;
	uint32 pixel = fPixels[size_t(y) * fWidth + x];
	color.red = (pixel >> 16) & 0xff;
	color.green = (pixel >> 8) & 0xff;
	color.blue = pixel & 0xff;
	color.alpha = (pixel >> 24) & 0xff;
	return color;
}

} // namespace BPrivate
