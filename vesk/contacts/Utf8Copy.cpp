#include "Utf8Copy.h"

#include <cstring>

size_t
copy_utf8(char* destination, const char* source, size_t size)
{
	if (destination == nullptr || size == 0)
		return 0;
	if (source == nullptr)
		source = "";
	size_t length = strnlen(source, size);
	if (length >= size) {
		// The cut must not fall inside a character: back over the continuation bytes
		// (10xxxxxx) to the lead byte (11xxxxxx) of the character it would split. A character
		// has at most three; bytes that are not UTF-8 are cut where they fall.
		length = size - 1;
		size_t start = length;
		while (start > 0 && length - start < 3 && (uint8(source[start]) & 0xc0) == 0x80)
			start--;
		if (start < length && (uint8(source[start]) & 0xc0) == 0xc0)
			length = start;
	}
	memcpy(destination, source, length);
	destination[length] = '\0';
	return length;
}
