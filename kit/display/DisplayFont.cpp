// Fonts and their metrics, from Qt's font database (fontconfig underneath).

#include "Display.h"
#include "DisplayPrivate.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <algorithm>
#include <memory>
#include <vector>

namespace BPrivate {

namespace {

// A thread asks about a few fonts over and over (a list drawing plain and bold rows in turn):
// keep the last few per thread, the most recent first, so none of them is rebuilt per string.
struct FontCacheEntry {
	FontDescription description;
	QFont font;
	std::unique_ptr<QFontMetricsF> metrics;
};

const size_t kCachedFonts = 8;

thread_local std::vector<FontCacheEntry> tCache;

bool
same_description(const FontDescription& a, const FontDescription& b)
{
	return a.size == b.size && a.bold == b.bold && a.italic == b.italic
		&& a.underline == b.underline && a.strikeOut == b.strikeOut && a.family == b.family
		&& a.style == b.style;
}

FontCacheEntry&
cached(const FontDescription& description)
{
	for (size_t i = 0; i < tCache.size(); i++) {
		if (same_description(tCache[i].description, description)) {
			if (i > 0)
				std::rotate(tCache.begin(), tCache.begin() + i, tCache.begin() + i + 1);
			return tCache.front();
		}
	}
	display_start();
	display_count_thread();
	FontCacheEntry entry;
	entry.description = description;
	entry.font = qt_font(description);
	entry.metrics = std::make_unique<QFontMetricsF>(entry.font);
	if (tCache.size() >= kCachedFonts)
		tCache.pop_back();
	tCache.insert(tCache.begin(), std::move(entry));
	return tCache.front();
}

} // namespace

QFont
qt_font(const FontDescription& description)
{
	QFont font(QString::fromStdString(description.family));
	// Pictographs the family lacks come from the colour emoji font before fontconfig's own
	// choice, a monochrome symbol font that draws a thumb and its skin tone apart; other
	// characters it lacks still fall back through fontconfig, one by one.
	static const bool hasEmoji = QFontDatabase::hasFamily(QStringLiteral("Noto Color Emoji"));
	if (hasEmoji)
		font.setFamilies(
			{ QString::fromStdString(description.family), QStringLiteral("Noto Color Emoji") });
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
	FontCacheEntry& cache = cached(description);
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
	FontCacheEntry& cache = cached(description);
	return cache.metrics->horizontalAdvance(QString::fromUtf8(text, length));
}

const QFont&
cached_qt_font(const FontDescription& description, const QFontMetricsF** metrics)
{
	FontCacheEntry& cache = cached(description);
	if (metrics != nullptr)
		*metrics = cache.metrics.get();
	return cache.font;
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
