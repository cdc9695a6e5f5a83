// A window's pixels: an opaque 32-bit image the window's thread paints on.

#include "Display.h"
#include "DisplayPrivate.h"

#include <QtGui/QPainter>

namespace BPrivate {

Surface::Surface(int32 width, int32 height) :
	fData(new Data)
{
	fData->image =
		QImage(std::max<int32>(width, 1), std::max<int32>(height, 1), QImage::Format_RGB32);
	fData->image.fill(Qt::white);
}

Surface::~Surface()
{
	delete fData;
}

int32
Surface::Width() const
{
	return fData->image.width();
}

int32
Surface::Height() const
{
	return fData->image.height();
}

void
Surface::Resize(int32 width, int32 height)
{
	width = std::max<int32>(width, 1);
	height = std::max<int32>(height, 1);
	if (width == fData->image.width() && height == fData->image.height())
		return;
	QImage resized(width, height, QImage::Format_RGB32);
	resized.fill(Qt::white);
	QPainter painter(&resized);
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	painter.drawImage(0, 0, fData->image);
	painter.end();
	fData->image = std::move(resized);
}

uint32
Surface::PixelAt(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= fData->image.width() || y >= fData->image.height())
		return 0;
	return fData->image.pixel(x, y);
}

status_t
Surface::WritePNG(const char* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	return fData->image.save(QString::fromUtf8(path), "PNG") ? B_OK : B_ERROR;
}

} // namespace BPrivate
