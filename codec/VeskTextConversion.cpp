#include "VeskTextConversion.h"

#include <cstdlib>
#include <cstring>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

const char kUtf8Mark[] = "\xEF\xBB\xBF";

namespace {

const UChar32 kReplacement = 0xFFFD;

// What Windows-1252 puts at 0x80 to 0x9F; 0 where it defines nothing.
const UChar32 kWindows1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
	0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
	0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

const unsigned char kSeparatorByte = 0xFE;

// The Windows-1252 byte of a character, or -1 when the code page has none.
int
windows1252_byte(UChar32 character)
{
	if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
		return character;
	for (int i = 0; i < 32; i++) {
		if (kWindows1252High[i] == character)
			return 0x80 + i;
	}
	return -1;
}

void
append_utf8(std::string* out, UChar32 character)
{
	char bytes[U8_MAX_LENGTH];
	int32_t length = 0;
	UBool failed = false;
	U8_APPEND(bytes, length, U8_MAX_LENGTH, character, failed);
	if (failed)
		return;
	out->append(bytes, static_cast<size_t>(length));
}

// The characters of UTF-8 text, each ill-formed sequence as one U+FFFD.
template <typename Visit>
void
each_character(const char* text, size_t length, Visit visit)
{
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
	int32_t end = static_cast<int32_t>(length);
	int32_t at = 0;
	while (at < end) {
		UChar32 character;
		U8_NEXT(bytes, at, end, character);
		visit(character < 0 ? kReplacement : character);
	}
}

struct Scan {
	bool fitsWindows1252 = true;
	bool holdsSeparator = false;
	// Whether its Windows-1252 bytes would begin with the mark, so that a receiver would read
	// them as UTF-8.
	bool looksMarked = false;
};

Scan
scan(const char* text, size_t length)
{
	Scan result;
	size_t index = 0;
	const UChar32 markLookalike[3] = { 0xEF, 0xBB, 0xBF };
	bool lookalike = true;
	each_character(text, length, [&](UChar32 character) {
		if (windows1252_byte(character) < 0)
			result.fitsWindows1252 = false;
		if (character == kSeparatorByte)
			result.holdsSeparator = true;
		if (index < 3 && character != markLookalike[index])
			lookalike = false;
		index++;
	});
	result.looksMarked = lookalike && index >= 3;
	return result;
}

// text in Windows-1252 or in (valid) UTF-8, with LF as CR LF; no mark.
std::string
encode(const char* text, size_t length, bool utf8)
{
	std::string out;
	out.reserve(length + length / 8 + 4);
	each_character(text, length, [&](UChar32 character) {
		if (character == '\n')
			out += '\r';
		if (utf8)
			append_utf8(&out, character);
		else
			out += static_cast<char>(windows1252_byte(character));
	});
	return out;
}

char*
duplicate(const std::string& text)
{
	char* result = static_cast<char*>(malloc(text.size() + 1));
	if (result != NULL)
		memcpy(result, text.c_str(), text.size() + 1);
	return result;
}

bool
starts_marked(const char* text, size_t length)
{
	return length >= kUtf8MarkLength && memcmp(text, kUtf8Mark, kUtf8MarkLength) == 0;
}

// The network bytes of a piece, worked out as it grows one character at a time.
struct NetworkCount {
	size_t windows1252 = 0;
	size_t utf8 = 0;
	bool fits = true;

	void
	Add(UChar32 character)
	{
		size_t lineFeed = character == '\n' ? 1 : 0;
		windows1252 += 1 + lineFeed;
		utf8 += static_cast<size_t>(U8_LENGTH(character)) + lineFeed;
		if (windows1252_byte(character) < 0)
			fits = false;
	}

	size_t
	Bytes() const
	{
		return fits ? windows1252 : kUtf8MarkLength + utf8;
	}
};

// The text with every ill-formed sequence as U+FFFD, so that boundaries fall on characters.
std::string
valid_utf8(const char* text, size_t length)
{
	std::string out;
	out.reserve(length);
	each_character(text, length, [&](UChar32 character) { append_utf8(&out, character); });
	return out;
}

// The user-perceived character boundaries of valid UTF-8 text, 0 and its length included.
std::vector<size_t>
grapheme_boundaries(const std::string& text)
{
	std::vector<size_t> boundaries;
	UErrorCode status = U_ZERO_ERROR;
	UText* utext = utext_openUTF8(NULL, text.data(), static_cast<int64_t>(text.size()), &status);
	UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", NULL, 0, &status);
	if (U_SUCCESS(status))
		ubrk_setUText(iterator, utext, &status);
	if (U_SUCCESS(status)) {
		for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator))
			boundaries.push_back(static_cast<size_t>(at));
	}
	ubrk_close(iterator);
	utext_close(utext);
	if (boundaries.empty() || boundaries.back() != text.size()) {
		// Without ICU's rules, every code point is a boundary.
		boundaries.clear();
		for (size_t at = 0; at < text.size(); at++) {
			if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
				boundaries.push_back(at);
		}
		boundaries.push_back(text.size());
	}
	return boundaries;
}

bool
ends_in_white_space(const std::string& text, size_t end)
{
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
	int32_t at = static_cast<int32_t>(end);
	UChar32 character;
	U8_PREV(bytes, 0, at, character);
	return character >= 0 && u_isUWhiteSpace(character);
}

} // namespace

char*
strdupToBe(const char* text)
{
	if (text == NULL)
		text = "";
	size_t length = strlen(text);
	std::string out;
	out.reserve(length + length / 2 + 1);

	if (starts_marked(text, length)) {
		each_character(text + kUtf8MarkLength, length - kUtf8MarkLength, [&](UChar32 character) {
			if (character != '\r')
				append_utf8(&out, character);
		});
		return duplicate(out);
	}

	for (const unsigned char* in = reinterpret_cast<const unsigned char*>(text); *in != 0; in++) {
		unsigned char byte = *in;
		if (byte == '\r')
			continue;
		if (byte < 0x80)
			out += static_cast<char>(byte);
		else if (byte < 0xA0) {
			UChar32 character = kWindows1252High[byte - 0x80];
			append_utf8(&out, character != 0 ? character : kReplacement);
		} else
			append_utf8(&out, byte);
	}
	return duplicate(out);
}

char*
strdupToWin(const char* text)
{
	if (text == NULL)
		text = "";
	size_t length = strlen(text);
	Scan found = scan(text, length);
	if (found.fitsWindows1252 && !found.looksMarked)
		return duplicate(encode(text, length, false));
	return duplicate(kUtf8Mark + encode(text, length, true));
}

std::vector<std::string>
fieldsToWin(const std::vector<std::string>& fields)
{
	bool utf8 = false;
	for (size_t i = 0; i < fields.size(); i++) {
		Scan found = scan(fields[i].data(), fields[i].size());
		if (!found.fitsWindows1252 || found.holdsSeparator || (i == 0 && found.looksMarked))
			utf8 = true;
	}
	std::vector<std::string> result;
	for (const std::string& field : fields)
		result.push_back(encode(field.data(), field.size(), utf8));
	if (utf8 && !result.empty())
		result[0].insert(0, kUtf8Mark);
	return result;
}

size_t
networkLength(const char* text)
{
	char* converted = strdupToWin(text);
	size_t length = converted != NULL ? strlen(converted) : 0;
	free(converted);
	return length;
}

std::vector<std::string>
splitForNetwork(const char* text, size_t limit)
{
	std::string valid = valid_utf8(text != NULL ? text : "", text != NULL ? strlen(text) : 0);
	std::vector<size_t> boundaries = grapheme_boundaries(valid);
	std::vector<std::string> pieces;
	size_t first = 0; // index into boundaries where the current piece starts
	while (boundaries[first] < valid.size()) {
		size_t start = boundaries[first];
		NetworkCount count;
		size_t last = first; // the furthest boundary the piece may end at
		for (size_t next = first + 1; next < boundaries.size(); next++) {
			NetworkCount grown = count;
			each_character(valid.data() + boundaries[next - 1],
				boundaries[next] - boundaries[next - 1],
				[&](UChar32 character) { grown.Add(character); });
			if (grown.Bytes() > limit)
				break;
			count = grown;
			last = next;
		}
		// A lone character too long for a message (a long run of combining marks) is cut
		// between its code points rather than never sent.
		size_t end;
		if (last == first) {
			end = start;
			NetworkCount single;
			const uint8_t* bytes = reinterpret_cast<const uint8_t*>(valid.data());
			int32_t at = static_cast<int32_t>(start);
			int32_t stop = static_cast<int32_t>(boundaries[first + 1]);
			while (at < stop) {
				UChar32 character;
				U8_NEXT(bytes, at, stop, character);
				single.Add(character);
				if (single.Bytes() > limit && end > start)
					break;
				end = static_cast<size_t>(at);
			}
			boundaries.insert(boundaries.begin() + static_cast<long>(first) + 1, end);
			last = first + 1;
		} else {
			// Rather at a space near the end than inside a word.
			size_t fifth = start + (boundaries[last] - start) * 4 / 5;
			size_t chosen = last;
			if (boundaries[last] < valid.size()) {
				for (size_t candidate = last; candidate > first && boundaries[candidate] > fifth;
					 candidate--) {
					if (ends_in_white_space(valid, boundaries[candidate])) {
						chosen = candidate;
						break;
					}
				}
			}
			last = chosen;
			end = boundaries[last];
		}
		pieces.push_back(valid.substr(start, end - start));
		first = last;
	}
	if (pieces.empty())
		pieces.push_back(std::string());
	return pieces;
}
