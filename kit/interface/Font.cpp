/*
 * Holds a font as plain values and measures text by handing those values to the display. The
 * measuring calls pack the fields into a FontDescription through GetDescription and pass it to the
 * display's font functions, so nothing is cached here. The face bits and the style name describe
 * the same thing twice, and the setters that change one rewrite the other. New fonts start from
 * one shared atomic size, which also sizes the three system fonts; changing it leaves other
 * existing fonts alone.
 */
#include "Font.h"

#include <Display.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kSansFamily = "DejaVu Sans";
const char* const kFixedFamily = "DejaVu Sans Mono";
// Small, as the platform's panels were; large enough to read on today's screens.
const float kDefaultSize = 12.0f;

// The size of the system's fonts: the default, or the user's from VESK_FONT_SIZE (the
// platform's font preferences), read once.
float
initial_size()
{
	const char* value = std::getenv("VESK_FONT_SIZE");
	if (value == nullptr)
		return kDefaultSize;
	// Text that is not a number parses as 0 and so falls below the range, giving the default; "14"
	// gives 14, while "500" gives 12.
	float size = std::strtof(value, nullptr);
	return size >= 6 && size <= 200 ? size : kDefaultSize;
}

// Atomic: fonts are made on every window's thread. Zero until this file's statics are set up,
// which a font made by another file's statics may come before.
std::atomic<float> sSystemSize = initial_size();

float
system_size()
{
	float size = sSystemSize.load(std::memory_order_relaxed);
	return size > 0 ? size : kDefaultSize;
}

// Only the bold and italic bits pick the name. Bold with underscore (0x22) is still "Bold", as
// underline and strikeout reach the display as separate fields.
const char*
style_for_face(uint16 face)
{
	bool bold = (face & B_BOLD_FACE) != 0;
	bool italic = (face & B_ITALIC_FACE) != 0;
	if (bold && italic)
		return "Bold Oblique";
	if (bold)
		return "Bold";
	if (italic)
		return "Oblique";
	return "Book";
}

// The reverse of style_for_face, by case-sensitive substring: "Bold Oblique" gives 0x21, and a
// name with neither word counts as regular.
uint16
face_for_style(const char* style)
{
	std::string name(style != nullptr ? style : "");
	uint16 face = 0;
	if (name.find("Bold") != std::string::npos)
		face |= B_BOLD_FACE;
	if (name.find("Oblique") != std::string::npos || name.find("Italic") != std::string::npos)
		face |= B_ITALIC_FACE;
	return face == 0 ? static_cast<uint16>(B_REGULAR_FACE) : face;
}

void
copy_name(char* to, const char* from, size_t size)
{
	// Cuts an overlong name to size - 1 bytes and still terminates it; the "%s" keeps a percent
	// sign in a name from being read as a format.
	std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

BFont
make_font(const char* family, uint16 face)
{
	BFont font;
	font.SetFamilyAndFace(family, face);
	font.SetSize(system_size());
	return font;
}

// UTF-8 length of the character starting with this byte.
int32
char_length(const char* text)
{
	uint8 byte = static_cast<uint8>(*text);
	if (byte < 0x80)
		return 1;
	if ((byte & 0xe0) == 0xc0)
		return 2;
	if ((byte & 0xf0) == 0xe0)
		return 3;
	if ((byte & 0xf8) == 0xf0)
		return 4;
	// A stray continuation byte counts as one character, so a scan over malformed text still moves
	// forward.
	return 1;
}

// These must stay below sSystemSize: statics in one file are set up in order, and make_font reads
// that size.
BFont kPlainFont = make_font(kSansFamily, B_REGULAR_FACE);
BFont kBoldFont = make_font(kSansFamily, B_BOLD_FACE);
BFont kFixedFont = make_font(kFixedFamily, B_REGULAR_FACE);

} // namespace

namespace BPrivate {

void
set_system_font_size(float size)
{
	// The same limits as BFont::SetSize, so a size is not stored here that the three fonts would
	// then refuse.
	if (size <= 0 || size >= 10000)
		return;
	sSystemSize.store(size, std::memory_order_relaxed);
	kPlainFont.SetSize(size);
	kBoldFont.SetSize(size);
	kFixedFont.SetSize(size);
}

float
system_font_size()
{
	return system_size();
}

} // namespace BPrivate

// The addresses are constants, so these pointers are set before any constructor runs, even while
// the fonts they point to are not yet built.
const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

BFont::BFont() :
	fSize(system_size()),
	fShear(90.0f),
	fRotation(0.0f),
	fFace(B_REGULAR_FACE),
	fSpacing(B_BITMAP_SPACING),
	fEncoding(0),
	fFlags(0)
{
	copy_name(fFamily, kSansFamily, sizeof(fFamily));
	// The defaults are be_plain_font itself, so no global is needed (or constructed yet).
	copy_name(fStyle, "Book", sizeof(fStyle));
}

BFont::BFont(const BFont& font)
{
	*this = font;
}

BFont::BFont(const BFont* font)
{
	*this = font != nullptr ? *font : *be_plain_font;
}

BFont&
BFont::operator=(const BFont& font)
{
	// Copying a font onto itself would give memcpy overlapping buffers, which is undefined.
	if (this == &font)
		return *this;
	std::memcpy(fFamily, font.fFamily, sizeof(fFamily));
	std::memcpy(fStyle, font.fStyle, sizeof(fStyle));
	fSize = font.fSize;
	fShear = font.fShear;
	fRotation = font.fRotation;
	fFace = font.fFace;
	fSpacing = font.fSpacing;
	fEncoding = font.fEncoding;
	fFlags = font.fFlags;
	return *this;
}

bool
BFont::operator==(const BFont& font) const
{
	// The names are compared up to their terminator, since the bytes after it may differ between
	// equal fonts.
	return std::strcmp(fFamily, font.fFamily) == 0 && std::strcmp(fStyle, font.fStyle) == 0
		&& fSize == font.fSize && fShear == font.fShear && fRotation == font.fRotation
		&& fFace == font.fFace && fSpacing == font.fSpacing && fEncoding == font.fEncoding
		&& fFlags == font.fFlags;
}

bool
BFont::operator!=(const BFont& font) const
{
	return !(*this == font);
}

status_t
BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
	if (family != nullptr) {
		// Checked before anything is written, so a failure leaves the style untouched too. The
		// style itself is not checked against the family.
		if (!BPrivate::font_family_available(family))
			return B_NAME_NOT_FOUND;
		copy_name(fFamily, family, sizeof(fFamily));
	}
	if (style != nullptr) {
		copy_name(fStyle, style, sizeof(fStyle));
		// Replaces the whole face, so underscore or strikeout bits set earlier are lost.
		fFace = face_for_style(style);
	}
	return B_OK;
}

// Unlike SetFamilyAndStyle, takes the family without asking the display whether it exists. The
// system fonts are built this way during static setup. A null family changes the face alone.
void
BFont::SetFamilyAndFace(const font_family family, uint16 face)
{
	if (family != nullptr)
		copy_name(fFamily, family, sizeof(fFamily));
	SetFace(face);
}

void
BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr)
		copy_name(*family, fFamily, sizeof(font_family));
	if (style != nullptr)
		copy_name(*style, fStyle, sizeof(font_style));
}

void
BFont::SetSize(float size)
{
	if (size > 0 && size < 10000)
		fSize = size;
}

float
BFont::Size() const
{
	return fSize;
}

void
BFont::SetFace(uint16 face)
{
	// Regular means none of the others; asking for regular with others keeps the others.
	if ((face & ~B_REGULAR_FACE) != 0)
		face &= ~B_REGULAR_FACE;
	if (face == 0)
		face = B_REGULAR_FACE;
	fFace = face;
	// Keeps the name in step with the bits, overwriting a style name set before: after "Italic",
	// setting B_ITALIC_FACE stores "Oblique".
	copy_name(fStyle, style_for_face(face), sizeof(fStyle));
}

uint16
BFont::Face() const
{
	return fFace;
}

void
BFont::SetShear(float shear)
{
	// Held between 45 and 135 degrees, with 90 upright; 30 becomes 45.
	fShear = std::min(135.0f, std::max(45.0f, shear));
}

float
BFont::Shear() const
{
	return fShear;
}

void
BFont::SetRotation(float rotation)
{
	fRotation = rotation;
}

float
BFont::Rotation() const
{
	return fRotation;
}

void
BFont::SetSpacing(uint8 spacing)
{
	fSpacing = spacing;
}

uint8
BFont::Spacing() const
{
	return fSpacing;
}

void
BFont::SetEncoding(uint8 encoding)
{
	fEncoding = encoding;
}

uint8
BFont::Encoding() const
{
	return fEncoding;
}

void
BFont::SetFlags(uint32 flags)
{
	fFlags = flags;
}

uint32
BFont::Flags() const
{
	return fFlags;
}

// Spacing, encoding and flags are not passed on, so they have no effect on measured widths or
// heights.
void
BFont::GetDescription(BPrivate::FontDescription* description) const
{
	description->family = fFamily;
	description->style = fStyle;
	description->size = fSize;
	description->bold = (fFace & B_BOLD_FACE) != 0;
	// A shear above 90 also asks for italic, even when the face has no italic bit.
	description->italic = (fFace & B_ITALIC_FACE) != 0 || fShear > 90.0f;
	description->underline = (fFace & B_UNDERSCORE_FACE) != 0;
	description->strikeOut = (fFace & B_STRIKEOUT_FACE) != 0;
	description->shear = fShear;
	description->rotation = fRotation;
}

void
BFont::GetHeight(font_height* height) const
{
	if (height == nullptr)
		return;
	BPrivate::FontDescription description;
	GetDescription(&description);
	BPrivate::FontExtent extent = BPrivate::font_extent(description);
	height->ascent = extent.ascent;
	height->descent = extent.descent;
	height->leading = extent.leading;
}

float
BFont::StringWidth(const char* string) const
{
	if (string == nullptr)
		return 0;
	return StringWidth(string, static_cast<int32>(std::strlen(string)));
}

float
BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	// The length is only an upper limit: measuring stops at a terminator that comes earlier.
	length = static_cast<int32>(strnlen(string, length));
	BPrivate::FontDescription description;
	GetDescription(&description);
	return BPrivate::font_string_width(description, string, length);
}

void
BFont::GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
	float widthArray[]) const
{
	for (int32 i = 0; i < numStrings; i++)
		widthArray[i] = StringWidth(stringArray[i], lengthArray[i]);
}

// Drops one character at a time, starting with the longest candidate, and takes the first that
// fits. In the middle mode "abcdef" is tried as "abc…ef" (keep 5, head 3, tail 2), then "ab…ef".
// An unknown mode cuts the end. If nothing fits, the ellipsis alone is stored, even when it is
// wider than the width.
void
BFont::TruncateString(char* string, uint32 mode, float width) const
{
	if (string == nullptr || StringWidth(string) <= width)
		return;
	std::string text(string);
	// Character starts, so a cut never splits a UTF-8 sequence.
	std::vector<size_t> starts;
	for (size_t i = 0; i < text.size(); i += char_length(text.c_str() + i))
		starts.push_back(i);
	// The end of the text is added as a last start, so that keeping no tail indexes starts[count]
	// and yields an empty substr.
	starts.push_back(text.size());
	const std::string ellipsis = "\xe2\x80\xa6";
	std::string best = ellipsis;
	size_t count = starts.size() - 1;
	// The test comes before the decrement, so the body sees count - 1 down to 0 and the unsigned
	// counter does not wrap inside it.
	for (size_t keep = count; keep-- > 0;) {
		std::string candidate;
		if (mode == B_TRUNCATE_BEGINNING)
			candidate = ellipsis + text.substr(starts[count - keep]);
		else if (mode == B_TRUNCATE_MIDDLE || mode == B_TRUNCATE_SMART) {
			size_t head = (keep + 1) / 2;
			size_t tail = keep - head;
			candidate = text.substr(0, starts[head]) + ellipsis + text.substr(starts[count - tail]);
		} else
			candidate = text.substr(0, starts[keep]) + ellipsis;
		if (StringWidth(candidate.c_str()) <= width) {
			best = candidate;
			break;
		}
	}
	// The ellipsis is three bytes where at least one character went, so it fits in place
	// unless the string was a single character.
	std::strcpy(string, best.size() <= text.size() + 3 ? best.c_str() : ellipsis.c_str());
}

void
BFont::PrintToStream() const
{
	std::printf("BFont(%s %s, %.1f, face 0x%x)\n", fFamily, fStyle, fSize, fFace);
}
