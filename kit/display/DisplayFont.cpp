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
	FontSpec spec;
	bool valid = false;
	std::unique_ptr<QFontMetricsF> metrics;
	QFont font;
};

thread_local FontCache tCache;


bool
same_spec(const FontSpec& a, const FontSpec& b)
{
	return a.size == b.size && a.bold == b.bold && a.italic == b.italic
		&& a.underline == b.underline && a.strikeOut == b.strikeOut && a.family == b.family
		&& a.style == b.style;
}


FontCache&
cached(const FontSpec& spec)
{
	if (!tCache.valid || !same_spec(tCache.spec, spec)) {
		display_start();
		tCache.spec = spec;
		tCache.font = qt_font(spec);
		tCache.metrics = std::make_unique<QFontMetricsF>(tCache.font);
		tCache.valid = true;
	}
	return tCache;
}

} // namespace


QFont
qt_font(const FontSpec& spec)
{
	QFont font(QString::fromStdString(spec.family));
	// Font sizes are pixel sizes here, as they were on the platform's 72 dpi screen.
	font.setPixelSize(std::max(1, qRound(spec.size)));
	font.setBold(spec.bold);
	font.setItalic(spec.italic);
	font.setUnderline(spec.underline);
	font.setStrikeOut(spec.strikeOut);
	font.setHintingPreference(QFont::PreferFullHinting);
	font.setStyleStrategy(QFont::PreferAntialias);
	return font;
}


FontExtent
font_extent(const FontSpec& spec)
{
	FontCache& cache = cached(spec);
	FontExtent extent;
	extent.ascent = cache.metrics->ascent();
	extent.descent = cache.metrics->descent();
	extent.leading = cache.metrics->leading();
	return extent;
}


float
font_string_width(const FontSpec& spec, const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return 0;
	FontCache& cache = cached(spec);
	return cache.metrics->horizontalAdvance(QString::fromUtf8(text, length));
}


bool
font_family_available(const char* family)
{
	if (family == nullptr)
		return false;
	display_start();
	return QFontDatabase::hasFamily(QString::fromUtf8(family));
}

} // namespace BPrivate
