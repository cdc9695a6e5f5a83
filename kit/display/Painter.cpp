// Drawing on a surface with QPainter, in the platform's pixel model.

#include "Display.h"
#include "DisplayPrivate.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>
#include <QtGui/QRegion>
#include <cmath>
#include <cstring>
#include <vector>

// Draws shapes, text and pixel blocks into a surface's image, for callers that count a rectangle's
// right and bottom edges as part of it. A QPainter stays open on the image for the life of the
// object, and most calls reset its hints and composition mode before drawing. Thin straight lines
// and rectangle outlines are reduced to fills. Inverting and copying within the surface bypass
// QPainter and work on the image's rows, so they do their own bounding and scaling to device
// pixels.
struct BPrivate::Painter::Data {
	// Not owned: the destructor frees only this struct, and the surface must outlive the painter
	// working on its image.
	Surface* surface;
	QPainter painter;
	// The same clip QPainter holds, kept as rectangles because InvertRect writes pixels that
	// QPainter's clipping never sees.
	std::vector<QRect> clip;
	bool clipped = false;
};

namespace BPrivate {

namespace {

// The painter keeps its state between calls, so a smooth ellipse would leave antialiasing on for
// the next rectangle if this were not run before each shape. Text smoothing is a separate hint,
// set once in the constructor.
void
prepare(QPainter& painter, rgb_color color, PaintMode mode, bool smooth)
{
	painter.setRenderHint(QPainter::Antialiasing, smooth);
	painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
	(void)color;
	(void)mode;
}

QColor
color_for(rgb_color color, PaintMode mode)
{
	return qt_color(color, mode == kPaintAlpha);
}

QPen
pen_for(rgb_color color, float penSize, PaintMode mode)
{
	QPen pen(color_for(color, mode));
	// Qt takes a width of 0 as a cosmetic pen that ignores the painter's scale, so thin pens are
	// raised to one unit.
	pen.setWidthF(std::max(penSize, 1.0f));
	pen.setCapStyle(Qt::SquareCap);
	pen.setJoinStyle(Qt::MiterJoin);
	return pen;
}

} // namespace

Painter::Painter(Surface* surface) :
	fData(new Data)
{
	display_count_thread();
	fData->surface = surface;
	fData->painter.begin(&surface->fData->image);
	fData->painter.setRenderHint(QPainter::TextAntialiasing, true);
}

Painter::~Painter()
{
	fData->painter.end();
	delete fData;
}

// Callers must pass rectangles that do not overlap: QPainter merges them into one region, but
// InvertRect visits each in turn, and a pixel inverted twice is back where it began.
void
Painter::SetClip(const BRect* rects, int32 count)
{
	fData->clip.clear();
	QRegion region;
	for (int32 i = 0; i < count; i++) {
		QRect rect = qt_rect(rects[i]);
		if (rect.isEmpty())
			continue;
		fData->clip.push_back(rect);
		region += rect;
	}
	// Set even if no rectangle was left: an empty clip then hides everything, while ClearClip
	// lifts the limit altogether.
	fData->clipped = true;
	fData->painter.setClipRegion(region);
	fData->painter.setClipping(true);
}

void
Painter::ClearClip()
{
	fData->clip.clear();
	fData->clipped = false;
	fData->painter.setClipping(false);
}

void
Painter::FillRect(BRect rect, rgb_color color, PaintMode mode)
{
	if (!rect.IsValid())
		return;
	// Inversion has to leave here, as prepare() sets plain source-over whatever the mode.
	if (mode == kPaintInvert) {
		InvertRect(rect);
		return;
	}
	prepare(fData->painter, color, mode, false);
	fData->painter.fillRect(qt_rect(rect), color_for(color, mode));
}

void
Painter::StrokeRect(BRect rect, rgb_color color, float penSize, PaintMode mode)
{
	if (!rect.IsValid())
		return;
	// Edges as fills, so every corner pixel is drawn once and exactly where it belongs.
	float pen = std::max(1.0f, std::round(penSize));
	// Edges are inclusive, so a strip of pen pixels ends pen - 1 after its start.
	float inner = pen - 1;
	FillRect(BRect(rect.left, rect.top, rect.right, std::min(rect.top + inner, rect.bottom)), color,
		mode);
	// On a rectangle one row high with a pen of 1 this strip would be the top one again, which
	// would blend twice or undo an inversion.
	if (rect.bottom - inner > rect.top + inner) {
		FillRect(BRect(rect.left, rect.bottom - inner, rect.right, rect.bottom), color, mode);
	}
	// The sides run only between the strips, leaving the corners to those. For 0 to 9 with a pen
	// of 2, the strips take rows 0-1 and 8-9, and the sides rows 2 to 7.
	float top = rect.top + pen;
	float bottom = rect.bottom - pen;
	if (top <= bottom) {
		FillRect(
			BRect(rect.left, top, std::min(rect.left + inner, rect.right), bottom), color, mode);
		if (rect.right - inner > rect.left + inner)
			FillRect(BRect(rect.right - inner, top, rect.right, bottom), color, mode);
	}
}

void
Painter::StrokeLine(BPoint from, BPoint to, rgb_color color, float penSize, PaintMode mode)
{
	// Thin horizontal and vertical lines cover both end pixels as a fill; equal points give a
	// single pixel. The ends are sorted because they may come in either order, and a reversed
	// rectangle is not valid.
	if (penSize <= 1.0f && (from.x == to.x || from.y == to.y)) {
		FillRect(BRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
					 std::max(from.y, to.y)),
			color, mode);
		return;
	}
	prepare(fData->painter, color, mode, false);
	fData->painter.setPen(pen_for(color, penSize, mode));
	// Half a unit moves the line from the pixel's corner to its centre.
	fData->painter.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(to.x + 0.5, to.y + 0.5));
}

void
Painter::FillEllipse(BRect rect, rgb_color color, PaintMode mode)
{
	if (!rect.IsValid())
		return;
	prepare(fData->painter, color, mode, true);
	fData->painter.setPen(Qt::NoPen);
	fData->painter.setBrush(color_for(color, mode));
	// Width() is right minus left, one less than the pixels covered: 0 to 9 gives 9 but spans 10,
	// hence the added 1.
	fData->painter.drawEllipse(QRectF(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1));
	fData->painter.setBrush(Qt::NoBrush);
}

void
Painter::StrokeEllipse(BRect rect, rgb_color color, float penSize, PaintMode mode)
{
	if (!rect.IsValid())
		return;
	prepare(fData->painter, color, mode, true);
	fData->painter.setPen(pen_for(color, penSize, mode));
	fData->painter.setBrush(Qt::NoBrush);
	// The outline follows the centres of the edge pixels, so no 1 is added here: 0 to 9 runs from
	// 0.5 to 9.5, and a pen of 1 fills out exactly to 0 and 10.
	fData->painter.drawEllipse(
		QRectF(rect.left + 0.5, rect.top + 0.5, rect.Width(), rect.Height()));
}

void
Painter::FillRoundRect(BRect rect, float xRadius, float yRadius, rgb_color color, PaintMode mode)
{
	if (!rect.IsValid())
		return;
	prepare(fData->painter, color, mode, true);
	fData->painter.setPen(Qt::NoPen);
	fData->painter.setBrush(color_for(color, mode));
	fData->painter.drawRoundedRect(
		QRectF(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1), xRadius, yRadius);
	fData->painter.setBrush(Qt::NoBrush);
}

void
Painter::StrokeRoundRect(
	BRect rect, float xRadius, float yRadius, rgb_color color, float penSize, PaintMode mode)
{
	if (!rect.IsValid())
		return;
	prepare(fData->painter, color, mode, true);
	fData->painter.setPen(pen_for(color, penSize, mode));
	fData->painter.setBrush(Qt::NoBrush);
	fData->painter.drawRoundedRect(
		QRectF(rect.left + 0.5, rect.top + 0.5, rect.Width(), rect.Height()), xRadius, yRadius);
}

void
Painter::FillPolygon(const BPoint* points, int32 count, rgb_color color, PaintMode mode)
{
	if (points == nullptr || count < 3)
		return;
	QPolygonF polygon;
	for (int32 i = 0; i < count; i++)
		polygon << QPointF(points[i].x + 0.5, points[i].y + 0.5);
	prepare(fData->painter, color, mode, false);
	// The pen matters as well as the brush: the outline passes through the centres of the corner
	// pixels and brings in border pixels the fill alone would leave out.
	fData->painter.setPen(QPen(color_for(color, mode)));
	fData->painter.setBrush(color_for(color, mode));
	fData->painter.drawPolygon(polygon);
	fData->painter.setBrush(Qt::NoBrush);
}

void
Painter::StrokePolygon(
	const BPoint* points, int32 count, bool closed, rgb_color color, float penSize, PaintMode mode)
{
	if (points == nullptr || count < 2)
		return;
	QPolygonF polygon;
	for (int32 i = 0; i < count; i++)
		polygon << QPointF(points[i].x + 0.5, points[i].y + 0.5);
	prepare(fData->painter, color, mode, false);
	fData->painter.setPen(pen_for(color, penSize, mode));
	fData->painter.setBrush(Qt::NoBrush);
	if (closed)
		fData->painter.drawPolygon(polygon);
	else
		fData->painter.drawPolyline(polygon);
}

void
Painter::InvertRect(BRect rect)
{
	Surface::Data* surface = fData->surface->fData;
	QImage& image = surface->image;
	// Rows are written without any check by Qt, so the area must be cut to the surface first.
	QRect area = qt_rect(rect) & surface->Bounds();
	std::vector<QRect> parts;
	if (fData->clipped) {
		for (const QRect& clip : fData->clip)
			parts.push_back(area & clip);
	} else
		parts.push_back(area);
	// The clip rects never overlap, so no pixel is inverted twice.
	for (QRect part : parts) {
		part = surface->ToDevice(part);
		if (part.isEmpty())
			continue;
		for (int y = part.top(); y <= part.bottom(); y++) {
			uint32* row = reinterpret_cast<uint32*>(image.scanLine(y));
			// Flips red, green and blue and leaves alpha alone: 0xff102030 becomes 0xffefdfcf, and
			// a second pass restores it.
			for (int x = part.left(); x <= part.right(); x++)
				row[x] ^= 0x00ffffff;
		}
	}
}

// Length counts UTF-8 bytes, not characters. The result is the width the text advanced, for
// placing whatever follows.
float
Painter::DrawString(const char* text, int32 length, BPoint baseline, const FontDescription& font,
	rgb_color color, PaintMode mode)
{
	if (text == nullptr || length <= 0)
		return 0;
	prepare(fData->painter, color, mode, false);
	fData->painter.setPen(color_for(color, mode));
	float x = baseline.x;
	for (const FontRun& run : font_runs(font, QString::fromUtf8(text, length))) {
		// Setting the font the painter already has costs nothing; building one per string did.
		if (fData->painter.font() != *run.font)
			fData->painter.setFont(*run.font);
		fData->painter.drawText(QPointF(x, baseline.y), run.text);
		// Each run starts where the last one's advance ended: from x 10, runs of 12.5 and 8 are
		// drawn at 10 and 22.5, and 20.5 is returned.
		x += run.metrics->horizontalAdvance(run.text);
	}
	return x - baseline.x;
}

void
Painter::DrawPixels(const uint32* pixels, int32 width, int32 height, int32 bytesPerRow,
	BRect source, BRect destination, PaintMode mode)
{
	if (pixels == nullptr || width <= 0 || height <= 0 || !source.IsValid()
		|| !destination.IsValid())
		return;
	QImage image;
	if (mode == kPaintAlpha) {
		// Wraps the caller's memory without copying, so the pixels must stay valid until drawImage
		// is done.
		image = QImage(reinterpret_cast<const uchar*>(pixels), width, height, bytesPerRow,
			QImage::Format_ARGB32);
	} else {
		// Copy ignores alpha; over leaves fully transparent pixels out and draws the rest solid.
		image = QImage(width, height, QImage::Format_ARGB32);
		for (int32 y = 0; y < height; y++) {
			// Rows are stepped by bytesPerRow, which may be more than width * 4 where rows are
			// padded.
			const uint32* in = reinterpret_cast<const uint32*>(
				reinterpret_cast<const uint8*>(pixels) + size_t(y) * bytesPerRow);
			uint32* out = reinterpret_cast<uint32*>(image.scanLine(y));
			for (int32 x = 0; x < width; x++) {
				// 0x00123456 becomes 0 in over mode but 0xff123456 in copy mode; 0x80123456
				// becomes 0xff123456 in both. With alpha only 0 or 255, source-over either keeps
				// or replaces what is below.
				uint32 pixel = in[x];
				if (mode == kPaintOver && (pixel >> 24) == 0)
					out[x] = 0;
				else
					out[x] = pixel | 0xff000000;
			}
		}
	}
	prepare(fData->painter, rgb_color { 0, 0, 0, 255 }, mode, false);
	// Scaling picks the nearest pixel, so enlarged pictures keep hard edges.
	fData->painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
	fData->painter.drawImage(QRectF(destination.left, destination.top, destination.Width() + 1,
								 destination.Height() + 1),
		image, QRectF(source.left, source.top, source.Width() + 1, source.Height() + 1));
}

// Moves pixels within the image itself; the clip set by SetClip plays no part.
void
Painter::CopyRect(BRect source, BPoint destination)
{
	Surface::Data* surface = fData->surface->fData;
	QImage& image = surface->image;
	// In device pixels: the picture has the screen's resolution.
	int dx = qRound((destination.x - source.left) * surface->scale);
	int dy = qRound((destination.y - source.top) * surface->scale);
	// Only what lies inside the surface both where it comes from and where it goes.
	QRect from =
		surface->ToDevice(qt_rect(source) & surface->Bounds()) & image.rect().translated(-dx, -dy);
	if (from.isEmpty())
		return;
	// Row by row in place, in the order that never reads a row already overwritten.
	size_t bytes = size_t(from.width()) * 4;
	// Moving rows 0 to 9 down by 3 starts with row 9; starting at row 0 would overwrite row 3
	// before it was read. Moving up needs the opposite order.
	int first = dy > 0 ? from.bottom() : from.top();
	int last = dy > 0 ? from.top() : from.bottom();
	int step = dy > 0 ? -1 : 1;
	for (int y = first;; y += step) {
		const uchar* in = image.constScanLine(y) + from.left() * 4;
		uchar* out = image.scanLine(y + dy) + (from.left() + dx) * 4;
		// With dy 0 a row is copied onto itself and the spans may overlap, which memmove allows
		// and memcpy does not.
		memmove(out, in, bytes);
		if (y == last)
			break;
	}
}

} // namespace BPrivate
