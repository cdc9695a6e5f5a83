// Texts from other people shown as valid UTF-8: what is not is replaced, nothing is dropped.

#include "DisplayText.h"

#include <gtest/gtest.h>

// Runs display_text over a table of byte strings and compares the result with the expected text.
// Valid UTF-8 passes unchanged, while in the bad sequences listed each byte gets its own U+FFFD,
// so the three-byte surrogate gives three. The cut flag matters only for an incomplete character
// at the very end.
TEST(DisplayTextTest, InvalidSequencesBecomeReplacementCharacters)
{
	const std::string R = "\xEF\xBF\xBD";

	struct Case {
		std::string bytes;
		bool cut;
		std::string shown;
		const char* why;
	} const kCases[] = {
		{ "plain", false, "plain", "ASCII" },
		{ "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", false,
			"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "two, three and four bytes" },
		{ "caf\xE9!", false, "caf" + R + "!", "a Latin-1 byte" },
		{ "\xC0\xAF", false, R + R, "an overlong slash" },
		{ "\xED\xA0\x80", false, R + R + R, "a surrogate" },
		{ "\xF4\x90\x80\x80", false, R + R + R + R, "past U+10FFFF" },
		{ "ab\xE2\x82", false, "ab" + R + R, "a character cut short, shown" },
		{ "ab\xE2\x82", true, "ab", "a character the buffer's end cut, left out" },
		{ "ab\xE2z", true, "ab" + R + "z", "not a cut character: bytes follow" },
		{ std::string("a\0b", 3), false, "a", "the text ends at its NUL" },
	};

	for (const Case& entry : kCases) {
		SCOPED_TRACE(entry.why);
		// The size is passed separately, so the bytes after an embedded NUL are handed over too.
		EXPECT_EQ(display_text(entry.bytes.data(), entry.bytes.size(), entry.cut), entry.shown);
	}
	EXPECT_EQ(display_text(nullptr), "");
}
