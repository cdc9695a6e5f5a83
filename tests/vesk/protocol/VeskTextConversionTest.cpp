/*
 * Checks strdupToBe and strdupToWin against each other and at their edges. A table of pairs is run
 * in both directions, followed by inputs that do not survive a round trip and strings that end in
 * half a two-byte character. The two helpers copy each C result into a std::string, so the table
 * test compares by value and has nothing to release.
 */
#include "VeskTextConversion.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::string
to_be(const std::string& text)
{
	// The converters hand out heap memory that the caller must free(); the deleter does so once
	// the return value has been copied.
	std::unique_ptr<char, decltype(&free)> result(strdupToBe(text.c_str()), &free);
	return result.get();
}

std::string
to_win(const std::string& text)
{
	std::unique_ptr<char, decltype(&free)> result(strdupToWin(text.c_str()), &free);
	return result.get();
}

} // namespace

TEST(VeskTextConversion, ConvertsBothWays)
{
	const struct {
		const char* network;
		const char* utf8;
		const char* why;
	} cases[] = {
		{ "two\r\nwords", "two\nwords", "CR LF on the network is LF here" },
		{ "caf\xE9", "caf\xC3\xA9", "the upper quarter reads as Latin-1" },
		{ "\xA0\xBF", "\xC2\xA0\xC2\xBF", "0xA0 to 0xBF take the C2 lead" },
		{ "\xC0\xFF", "\xC3\x80\xC3\xBF", "0xC0 to 0xFF take the C3 lead" },
		{ "\x80\x9F", "\x80\x9F", "0x80 to 0x9F pass unchanged" },
		{ "plain ascii", "plain ascii", "ASCII is untouched" },
		{ "", "", "empty" },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.why);
		EXPECT_EQ(to_be(test.network), test.utf8);
		EXPECT_EQ(to_win(test.utf8), test.network);
	}

	// Beyond U+00FF nothing is mapped; a lone CR from the network is dropped.
	EXPECT_EQ(to_win("\xE2\x82\xAC"), "\xE2\x82\xAC");
	EXPECT_EQ(to_be("a\rb"), "ab");
	// Only the network direction drops a lone CR, so this string changes on a trip there and back.
	EXPECT_EQ(to_win("a\rb"), "a\rb");
	EXPECT_EQ(to_win("\n\n"), "\r\n\r\n");
}

TEST(VeskTextConversion, LoneLeadByteAtTheEndStopsAtTheNul)
{
	// Exactly sized heap copies: a read past the NUL is a sanitizer error.
	for (const char* text : { "ab\xC3", "ab\xC2", "\xC3" }) {
		size_t length = strlen(text);
		// For "ab\xC3" that is 4 bytes, the NUL being the last one owned.
		char* exact = static_cast<char*>(malloc(length + 1));
		memcpy(exact, text, length + 1);
		char* converted = strdupToWin(exact);
		ASSERT_NE(converted, nullptr);
		EXPECT_EQ(std::string(converted), std::string(text)) << "kept as it stands";
		free(converted);
		free(exact);
	}
	char* fromNull = strdupToBe(nullptr);
	EXPECT_STREQ(fromNull, "");
	free(fromNull);
}
