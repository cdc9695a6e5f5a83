#ifndef FUZZ_UTF8_H
#define FUZZ_UTF8_H

// Whether a text the code under test produced is well-formed UTF-8: whatever bytes came in, what
// goes to the windows must be.

#include <cstdint>
#include <cstring>
#include <unicode/utf8.h>

inline bool
valid_utf8(const char* text)
{
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
	int32_t length = static_cast<int32_t>(strlen(text));
	for (int32_t at = 0; at < length;) {
		UChar32 character;
		U8_NEXT(bytes, at, length, character);
		if (character < 0)
			return false;
	}
	return true;
}

#endif // FUZZ_UTF8_H
