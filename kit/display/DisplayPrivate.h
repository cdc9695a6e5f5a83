#ifndef _DISPLAY_PRIVATE_H
#define _DISPLAY_PRIVATE_H

// Shared by the Qt side of the display only; never included outside kit/display.

#include "Display.h"

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <functional>
#include <vector>

class QFontMetricsF;
class QGuiApplication;

namespace BPrivate {

QGuiApplication* display_application();
// Runs a function on the display thread, later, after everything posted before it. The display
// must have started.
void display_post(std::function<void()> function);
bool display_is_display_thread();
// The calling thread is about to make Qt objects: the process's exit waits for it to be done with
// them. Call after the display has started.
void display_count_thread();
// Qt may have made new globals (a desktop window was made): keeps the exit shutdown of the
// display's own thread ahead of their destructors.
void display_note_new_globals();

QFont qt_font(const FontDescription& description);
// The icon the desktop shows for the program's windows.
QIcon application_icon();
// The font and its metrics from the calling thread's cache; valid until the thread asks about
// other fonts.
const QFont& cached_qt_font(const FontDescription& description, const QFontMetricsF** metrics);

// A string in runs of one font each, for drawing and measuring alike: emoji go to the colour
// emoji font even where the family has a monochrome glyph of its own (DejaVu has faces), the rest
// to the family, falling back through fontconfig. Valid as cached_qt_font's are.
struct FontRun {
	QString text;
	const QFont* font;
	const QFontMetricsF* metrics;
};

std::vector<FontRun> font_runs(const FontDescription& description, const QString& text);

inline QRect
qt_rect(BRect rect)
{
	// Inclusive edges on both sides, as QRect(QPoint, QPoint) has them too.
	return QRect(QPoint(qRound(rect.left), qRound(rect.top)),
		QPoint(qRound(rect.right), qRound(rect.bottom)));
}

inline QColor
qt_color(rgb_color color, bool keepAlpha)
{
	return QColor(color.red, color.green, color.blue, keepAlpha ? color.alpha : 255);
}

} // namespace BPrivate

// The image is in device pixels: Scale() of them per kit pixel (the screen's device pixel ratio,
// 2 with QT_SCALE_FACTOR=2), so text and lines are drawn at the screen's own resolution. Its
// device pixel ratio is set, so a QPainter on it works in kit pixels.
struct BPrivate::Surface::Data {
	QImage image;
	qreal scale = 1;

	// The surface in kit pixels.
	QRect
	Bounds() const
	{
		return QRect(0, 0, qRound(image.width() / scale), qRound(image.height() / scale));
	}

	QRect
	ToDevice(const QRect& rect) const
	{
		return QRect(qRound(rect.x() * scale), qRound(rect.y() * scale),
				   qRound(rect.width() * scale), qRound(rect.height() * scale))
			& image.rect();
	}
};

#endif // _DISPLAY_PRIVATE_H
