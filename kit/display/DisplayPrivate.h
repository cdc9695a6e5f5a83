#ifndef _DISPLAY_PRIVATE_H
#define _DISPLAY_PRIVATE_H

// Shared by the Qt side of the display only; never included outside kit/display.

#include "Display.h"

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

class QFontMetricsF;
class QGuiApplication;

namespace BPrivate {

QGuiApplication* display_application();
bool display_is_display_thread();
// Qt may have made new globals (a desktop window was made): keeps the exit shutdown of the
// display's own thread ahead of their destructors.
void display_note_new_globals();

QFont qt_font(const FontDescription& description);
// The font and its metrics from the calling thread's cache; valid until the thread asks about
// other fonts.
const QFont& cached_qt_font(const FontDescription& description, const QFontMetricsF** metrics);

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

struct BPrivate::Surface::Data {
	QImage image;
};

#endif // _DISPLAY_PRIVATE_H
