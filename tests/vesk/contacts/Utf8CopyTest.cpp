/*
 * Runs copy_utf8 over a table of sources and buffer sizes and checks the text left in the buffer
 * and the returned count, which is in bytes without the terminator.
 */
#include "Utf8Copy.h"

#include <gtest/gtest.h>
#include <string>

TEST(Utf8Copy, CutsBeforeACharacterThatDoesNotFitWhole)
{
	const struct {
		const char* source;
		// Includes the terminator, so 4 leaves room for three bytes of text.
		size_t size;
		const char* expected;
		const char* why;
	} kCases[] = {
		{ "abc", 10, "abc", "fits" },
		{ "abcdef", 4, "abc", "ASCII cut anywhere" },
		{ "ab\xc3\xa9", 4, "ab", "two-byte character split after its first byte" },
		{ "ab\xc3\xa9", 5, "ab\xc3\xa9", "exactly fits" },
		{ "a\xe2\x82\xac", 4, "a", "three-byte character split" },
		{ "\xf0\x9f\x98\x80x", 5, "\xf0\x9f\x98\x80", "four-byte character then the cut" },
		{ "\xf0\x9f\x98\x80", 4, "", "four-byte character split after three" },
		{ "a\x80\x80\x80\x80\x80", 4, "a\x80\x80", "not UTF-8: cut where it falls" },
		{ nullptr, 4, "", "none" },
	};

	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.why);
		char buffer[16];
		// With no zero byte in the filler, a missing terminator cannot go unnoticed.
		memset(buffer, 'X', sizeof(buffer));
		size_t copied = copy_utf8(buffer, entry.source, entry.size);
		EXPECT_STREQ(buffer, entry.expected);
		EXPECT_EQ(copied, strlen(entry.expected));
	}
}
