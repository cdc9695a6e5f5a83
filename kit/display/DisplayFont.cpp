// Fonts and their metrics, from Qt's font database (fontconfig underneath).

#include "Display.h"
#include "DisplayPrivate.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <memory>

namespace BPrivate {

namespace {

// Most calls in a row ask about the same font; keep the last one per thread.
struct FontCache {
	FontDescription description;
	bool valid = false;
	std::unique_ptr<QFontMetricsF> metrics;
	QFont font;
};

thread_local FontCache tCache;

bool
same_description(const FontDescription& a, const FontDescription& b)
{
	return a.size == b.size && a.bold == b.bold && a.italic == b.italic
		&& a.underline == b.underline && a.strikeOut == b.strikeOut && a.family == b.family
		&& a.style == b.style;
}

FontCache&
cached(const FontDescription& description)
{
	if (!tCache.valid || !same_description(tCache.description, description)) {
		display_start();
		display_count_thread();
		tCache.description = description;
		tCache.font = qt_font(description);
		tCache.metrics = std::make_unique<QFontMetricsF>(tCache.font);
		tCache.valid = true;
	}
	return tCache;
}

} // namespace

QFont
qt_font(const FontDescription& description)
{
	QFont font(QString::fromStdString(description.family));
	// Font sizes are pixel sizes here, as they were on the platform's 72 dpi screen.
	font.setPixelSize(std::max(1, qRound(description.size)));
	font.setBold(description.bold);
	font.setItalic(description.italic);
	font.setUnderline(description.underline);
	font.setStrikeOut(description.strikeOut);
	font.setHintingPreference(QFont::PreferFullHinting);
	font.setStyleStrategy(QFont::PreferAntialias);
	return font;
}

FontExtent
font_extent(const FontDescription& description)
{
	FontCache& cache = cached(description);
	FontExtent extent;
	extent.ascent = cache.metrics->ascent();
	extent.descent = cache.metrics->descent();
	extent.leading = cache.metrics->leading();
	return extent;
}

float
font_string_width(const FontDescription& description, const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return 0;
	FontCache& cache = cached(description);
	return cache.metrics->horizontalAdvance(QString::fromUtf8(text, length));
}

bool
font_family_available(const char* family)
{
	if (family == nullptr)
		return false;
	display_start();
	display_count_thread();
	return QFontDatabase::hasFamily(QString::fromUtf8(family));
}

} // namespace BPrivate
