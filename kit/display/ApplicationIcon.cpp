// The program's icon for the desktop (title bars, the task bar, the window switcher): a green
// flower of eight petals around a yellow heart, drawn at each size the desktop asks for so it
// stays sharp.

#include "DisplayPrivate.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <cmath>

namespace BPrivate {

namespace {

QPixmap
flower(int size)
{
	QPixmap pixmap(size, size);
	pixmap.fill(Qt::transparent);
	QPainter painter(&pixmap);
	painter.setRenderHint(QPainter::Antialiasing, true);
	QPointF centre(size / 2.0, size / 2.0);
	qreal petal = size * 0.19;
	qreal reach = size * 0.29;
	painter.setPen(QPen(QColor(0, 90, 0), std::max(1.0, size / 32.0)));
	for (int i = 0; i < 8; i++) {
		qreal angle = i * M_PI / 4;
		QPointF at = centre + QPointF(std::cos(angle) * reach, std::sin(angle) * reach);
		painter.setBrush(i == 0 ? QColor(220, 40, 30) : QColor(40, 180, 40));
		painter.drawEllipse(at, petal, petal);
	}
	painter.setBrush(QColor(250, 210, 40));
	painter.drawEllipse(centre, size * 0.17, size * 0.17);
	painter.end();
	return pixmap;
}

} // namespace

QIcon
application_icon()
{
	QIcon icon;
	for (int size : { 16, 24, 32, 48, 64, 128 })
		icon.addPixmap(flower(size));
	return icon;
}

} // namespace BPrivate
