// Fonts and their metrics, from Qt's font database (fontconfig underneath).

#include "Display.h"
#include "DisplayPrivate.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <algorithm>
#include <memory>
#include <unicode/uchar.h>
#include <vector>

namespace BPrivate {

namespace {

// A thread asks about a few fonts over and over (a list drawing plain and bold rows in turn):
// keep the last few per thread, the most recent first, so none of them is rebuilt per string.
struct FontCacheEntry {
	FontDescription description;
	QFont font;
	std::unique_ptr<QFontMetricsF> metrics;
	// The colour emoji font at the same size, when there is one.
	QFont emoji;
	std::unique_ptr<QFontMetricsF> emojiMetrics;
};

const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

bool
has_emoji_font()
{
	static const bool has = QFontDatabase::hasFamily(kEmojiFamily);
	return has;
}

// Whether the character starts an emoji: one shown as a picture by default, or any pictograph
// asked for as one by the variation selector that follows it.
bool
starts_emoji(char32_t character, char32_t next)
{
	return u_hasBinaryProperty(character, UCHAR_EMOJI_PRESENTATION)
		|| (next == 0xFE0F && u_hasBinaryProperty(character, UCHAR_EXTENDED_PICTOGRAPHIC));
}

// Whether the character belongs to the emoji before it: a skin tone, a variation selector, a
// zero-width joiner or what it joins, a keycap, a tag of a subdivision flag.
bool
continues_emoji(char32_t character, char32_t previous)
{
	return character == 0xFE0F || character == 0x200D || character == 0x20E3
		|| (character >= 0xE0020 && character <= 0xE007F)
		|| u_hasBinaryProperty(character, UCHAR_EMOJI_MODIFIER)
		|| (previous == 0x200D && u_hasBinaryProperty(character, UCHAR_EXTENDED_PICTOGRAPHIC));
}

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
	if (has_emoji_font()) {
		entry.emoji = entry.font;
		entry.emoji.setFamilies({ kEmojiFamily });
		entry.emojiMetrics = std::make_unique<QFontMetricsF>(entry.emoji);
	}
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
	if (has_emoji_font())
		font.setFamilies({ QString::fromStdString(description.family), kEmojiFamily });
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
	float width = 0;
	for (const FontRun& run : font_runs(description, QString::fromUtf8(text, length)))
		width += run.metrics->horizontalAdvance(run.text);
	return width;
}

std::vector<FontRun>
font_runs(const FontDescription& description, const QString& text)
{
	FontCacheEntry& cache = cached(description);
	std::vector<FontRun> runs;
	// Most text has nothing at or above U+2000 (where the emoji start): one run, no lookups.
	bool plain = cache.emojiMetrics == nullptr
		|| std::none_of(
			text.begin(), text.end(), [](QChar unit) { return unit.unicode() >= 0x2000; });
	if (plain) {
		runs.push_back(FontRun { text, &cache.font, cache.metrics.get() });
		return runs;
	}
	QList<uint> characters = text.toUcs4();
	qsizetype start = 0; // in UTF-16 units
	qsizetype at = 0;
	bool emoji = false;
	for (qsizetype i = 0; i < characters.size(); i++) {
		char32_t character = characters[i];
		char32_t previous = i > 0 ? characters[i - 1] : 0;
		char32_t next = i + 1 < characters.size() ? characters[i + 1] : 0;
		bool inEmoji = emoji ? continues_emoji(character, previous) || starts_emoji(character, next)
							 : starts_emoji(character, next);
		if (inEmoji != emoji && at > start) {
			runs.push_back(
				FontRun { text.mid(start, at - start), emoji ? &cache.emoji : &cache.font,
					emoji ? cache.emojiMetrics.get() : cache.metrics.get() });
			start = at;
		}
		emoji = inEmoji;
		at += character > 0xFFFF ? 2 : 1;
	}
	if (at > start)
		runs.push_back(FontRun { text.mid(start, at - start), emoji ? &cache.emoji : &cache.font,
			emoji ? cache.emojiMetrics.get() : cache.metrics.get() });
	return runs;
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
