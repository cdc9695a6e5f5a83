/*
 * Turns untrusted bytes into valid UTF-8 by walking them one character at a time: valid_length
 * accepts a character or rejects its first byte, and starts_cut_character tells a truncated end
 * from a bad one.
 */
#include "DisplayText.h"

#include <cstring>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 character at bytes, or 0 when none starts there.
size_t
valid_length(const unsigned char* bytes, size_t left)
{
	unsigned char first = bytes[0];
	if (first < 0x80)
		return 1;
	size_t length;
	unsigned char low = 0x80, high = 0xBF;
	if (first >= 0xC2 && first <= 0xDF)
		length = 2;
	else if (first >= 0xE0 && first <= 0xEF) {
		length = 3;
		// No overlong forms and no surrogates.
		if (first == 0xE0)
			low = 0xA0;
		else if (first == 0xED)
			high = 0x9F;
	} else if (first >= 0xF0 && first <= 0xF4) {
		length = 4;
		// The second byte's range excludes overlong forms after F0 and code points above U+10FFFF
		// after F4.
		if (first == 0xF0)
			low = 0x90;
		else if (first == 0xF4)
			high = 0x8F;
	} else
		return 0;
	// The length is tested first, so that no byte past the end is read.
	if (left < length || bytes[1] < low || bytes[1] > high)
		return 0;
	for (size_t i = 2; i < length; i++) {
		if ((bytes[i] & 0xC0) != 0x80)
			return 0;
	}
	return length;
}

// Whether the bytes are the valid beginning of a character longer than they are.
bool
starts_cut_character(const unsigned char* bytes, size_t left)
{
	unsigned char first = bytes[0];
	size_t length = first >= 0xF0 && first <= 0xF4 ? 4
		: first >= 0xE0 && first <= 0xEF           ? 3
		: first >= 0xC2 && first <= 0xDF           ? 2
												   : 0;
	if (length <= left)
		return false;
	for (size_t i = 1; i < left; i++) {
		if ((bytes[i] & 0xC0) != 0x80)
			return false;
	}
	return true;
}

} // namespace

std::string
display_text(const char* bytes, size_t length, bool cut)
{
	std::string text;
	if (bytes == nullptr)
		return text;
	const void* end = memchr(bytes, '\0', length);
	if (end != nullptr)
		length = static_cast<const char*>(end) - bytes;
	text.reserve(length);
	const unsigned char* next = reinterpret_cast<const unsigned char*>(bytes);
	size_t left = length;
	while (left > 0) {
		size_t character = valid_length(next, left);
		if (character == 0) {
			// With cut, a final E2 82 is dropped as the start of a three-byte character; without
			// it, each byte becomes a replacement.
			if (cut && left < 4 && starts_cut_character(next, left))
				break;
			text += kReplacement;
			// Skips one byte only, so a valid character after it survives: C3 41 gives a
			// replacement and "A".
			character = 1;
		} else
			text.append(reinterpret_cast<const char*>(next), character);
		next += character;
		left -= character;
	}
	return text;
}

std::string
display_text(const char* text)
{
	return text == nullptr ? std::string() : display_text(text, strlen(text));
}
