// A window's pixels: an opaque 32-bit image the window's thread paints on.

#include "Display.h"
#include "DisplayPrivate.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>

namespace BPrivate {

namespace {

QImage
make_image(int32 width, int32 height, qreal scale)
{
	// Each side is clamped to at least 1 before scaling, then rounded: 101 kit pixels at scale 1.5
	// give 151.5, so 152 device pixels.
	QImage image(qRound(std::max<int32>(width, 1) * scale),
		qRound(std::max<int32>(height, 1) * scale), QImage::Format_RGB32);
	// With the ratio set, a painter on this image works in kit pixels.
	image.setDevicePixelRatio(scale);
	image.fill(Qt::white);
	return image;
}

} // namespace

Surface::Surface(int32 width, int32 height) :
	fData(new Data)
{
	display_count_thread();
	fData->scale = display_scale();
	fData->image = make_image(width, height, fData->scale);
}

Surface::~Surface()
{
	delete fData;
}

int32
Surface::Width() const
{
	return fData->Bounds().width();
}

int32
Surface::Height() const
{
	return fData->Bounds().height();
}

void
Surface::Resize(int32 width, int32 height)
{
	width = std::max<int32>(width, 1);
	height = std::max<int32>(height, 1);
	if (width == Width() && height == Height())
		return;
	QImage resized = make_image(width, height, fData->scale);
	QPainter painter(&resized);
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	// Both images have the same ratio, so the overlap keeps its place at the top left. Added area
	// stays white and what no longer fits is cut off.
	painter.drawImage(0, 0, fData->image);
	painter.end();
	fData->image = std::move(resized);
}

uint32
Surface::PixelAt(int32 x, int32 y) const
{
	// At scale 2, kit pixel 3 covers device pixels 6 and 7, and floor(3.5 * 2) = 7 is the one
	// read.
	if (x < 0 || y < 0 || x >= Width() || y >= Height())
		return 0;
	// The middle of the device pixels that make up the kit pixel.
	QPoint device(qFloor((x + 0.5) * fData->scale), qFloor((y + 0.5) * fData->scale));
	if (!fData->image.rect().contains(device))
		return 0;
	return fData->image.pixel(device);
}

status_t
Surface::WritePNG(const char* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	return fData->image.save(QString::fromUtf8(path), "PNG") ? B_OK : B_ERROR;
}

} // namespace BPrivate
