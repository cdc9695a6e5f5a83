// Theme icons through Qt's reading of the freedesktop icon theme, on the display thread (QIcon
// makes pixmaps, which belong to that thread).

#include "DisplayIcon.h"

#include "Display.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

// Turns a list of icon names, or an image file as second choice, into a square block of pixels,
// and writes such pixels out as PNG. The calling thread blocks in display_sync() while find_icon()
// refreshes the theme paths, tries the names in order and leaves its result in the shared query.
// Scaling, centring and copying follow on the calling thread, which works because a QImage, unlike
// a QPixmap, is not tied to the display thread.
QString
base_directory(const char* variable, const char* fallback)
{
	const char* value = getenv(variable);
	// Only an absolute path is taken from the variable; an unset, empty or relative value gives
	// the fallback under the home directory.
	if (value != nullptr && value[0] == '/')
		return QString::fromUtf8(value);
	return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

// Read again for every lookup: the directories may have changed since the last one, and setting
// them makes Qt forget the themes it read before.
void
set_theme_paths()
{
	QStringList paths;
	paths << base_directory("XDG_DATA_HOME", ".local/share") + QStringLiteral("/icons");
	paths << QDir::homePath() + QStringLiteral("/.icons");
	const char* dirs = getenv("XDG_DATA_DIRS");
	QString list = dirs != nullptr && dirs[0] != '\0'
		? QString::fromUtf8(dirs)
		: QStringLiteral("/usr/local/share:/usr/share");
	for (const QString& dir : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
		if (dir.startsWith(QLatin1Char('/')))
			paths << dir + QStringLiteral("/icons");
	}
	QIcon::setThemeSearchPaths(paths);
	QIcon::setFallbackSearchPaths(QStringList() << QStringLiteral("/usr/share/pixmaps"));
	if (QIcon::themeName().isEmpty())
		QIcon::setThemeName(QStringLiteral("hicolor"));
}

struct IconQuery {
	const std::vector<std::string>* names;
	const std::string* file;
	int32 size;
	QImage image;
};

void
find_icon(void* data)
{
	IconQuery* query = static_cast<IconQuery*>(data);
	set_theme_paths();
	QSize size(query->size, query->size);
	for (const std::string& name : *query->names) {
		QString iconName = QString::fromStdString(name);
		if (!QIcon::hasThemeIcon(iconName))
			continue;
		QPixmap pixmap = QIcon::fromTheme(iconName).pixmap(size);
		if (!pixmap.isNull()) {
			// Converted while still on the display thread, so that no pixmap leaves it.
			query->image = pixmap.toImage();
			return;
		}
	}
	// Reached only when no name gave a pixmap. A file that cannot be read leaves the image null,
	// which the caller reports as B_ENTRY_NOT_FOUND.
	if (!query->file->empty())
		query->image = QImage(QString::fromStdString(*query->file));
}

} // namespace

status_t
display_theme_icon(const std::vector<std::string>& names, const std::string& file, int32 size,
	std::vector<uint32>* pixels)
{
	if (pixels == nullptr || size <= 0)
		return B_BAD_VALUE;
	IconQuery query = { &names, &file, size, QImage() };
	if (!display_sync(find_icon, &query, 5000000))
		return B_ERROR;
	if (query.image.isNull())
		return B_ENTRY_NOT_FOUND;
	QImage image = query.image;
	if (image.width() != size || image.height() != size)
		image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
	// A narrower icon sits in the middle of a transparent square.
	QImage square(size, size, QImage::Format_ARGB32);
	square.fill(Qt::transparent);
	image = image.convertToFormat(QImage::Format_ARGB32);
	// A 64 x 32 icon asked for at size 32 was scaled to 32 x 16 above, so left is 0 and top is 8:
	// rows 0 to 7 and 24 to 31 stay transparent.
	int32 left = (size - image.width()) / 2;
	int32 top = (size - image.height()) / 2;
	for (int32 y = 0; y < image.height(); y++) {
		std::memcpy(
			square.scanLine(y + top) + left * 4, image.constScanLine(y), size_t(image.width()) * 4);
	}
	pixels->resize(size_t(size) * size);
	for (int32 y = 0; y < size; y++) {
		std::memcpy(pixels->data() + size_t(y) * size, square.constScanLine(y), size_t(size) * 4);
	}
	return B_OK;
}

status_t
display_write_png(const char* path, int32 width, int32 height, const uint32* pixels)
{
	if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0)
		return B_BAD_VALUE;
	QImage image(width, height, QImage::Format_ARGB32);
	// Copied row by row because the source is tightly packed while the image decides its own row
	// stride.
	for (int32 y = 0; y < height; y++)
		std::memcpy(image.scanLine(y), pixels + size_t(y) * width, size_t(width) * 4);
	return image.save(QString::fromUtf8(path), "PNG") ? B_OK : B_IO_ERROR;
}

} // namespace BPrivate
