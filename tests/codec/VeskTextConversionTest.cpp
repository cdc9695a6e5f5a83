/*
 * Checks the conversion between UTF-8 inside the program and the network's form, which is
 * Windows-1252 where the text fits it and UTF-8 behind a mark where it does not. Most tests walk a
 * table of cases through to_be for received text and to_win for sent text, and compare bytes
 * exactly. The later tests cover what builds on that choice: several fields sharing one mark, and
 * long text cut into pieces by their size on the network.
 */
#include "VeskTextConversion.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The converter hands over a malloc'd string, so it is released with free, after the return value
// has copied it. The result must not be null, since a std::string is built from it. Text goes in
// as a C string and would end at an embedded NUL.
std::string
to_be(const std::string& text)
{
	std::unique_ptr<char, decltype(&free)> result(strdupToBe(text.c_str()), &free);
	return result.get();
}

std::string
to_win(const std::string& text)
{
	std::unique_ptr<char, decltype(&free)> result(strdupToWin(text.c_str()), &free);
	return result.get();
}

// U+FEFF in UTF-8. The same three bytes are also valid Windows-1252 text, which is why a text that
// starts with them needs a mark of its own.
const std::string kMark = "\xEF\xBB\xBF";
const std::string kReplacement = "\xEF\xBF\xBD";

// Five scripts, emoji with a skin tone and a family joined by ZWJ, and e with a combining accent.
const std::string kManyScripts =
	"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 " // Привет
	"\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC " // Γειά
	"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 " // مرحبا
	"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " // שלום
	"\xE4\xBD\xA0\xE5\xA5\xBD " // 你好
	"\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD " // 😀👍🏽
	"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
	"e\xCC\x81";

} // namespace

TEST(VeskTextConversion, EveryWindows1252SpecialReadsAsItsCharacter)
{
	// 0x80 to 0x9F in order; the five bytes the code page leaves undefined are U+FFFD.
	const char* expected[32] = { "\xE2\x82\xAC", nullptr, "\xE2\x80\x9A", "\xC6\x92",
		"\xE2\x80\x9E", "\xE2\x80\xA6", "\xE2\x80\xA0", "\xE2\x80\xA1", "\xCB\x86", "\xE2\x80\xB0",
		"\xC5\xA0", "\xE2\x80\xB9", "\xC5\x92", nullptr, "\xC5\xBD", nullptr, nullptr,
		"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA2",
		"\xE2\x80\x93", "\xE2\x80\x94", "\xCB\x9C", "\xE2\x84\xA2", "\xC5\xA1", "\xE2\x80\xBA",
		"\xC5\x93", nullptr, "\xC5\xBE", "\xC5\xB8" };
	for (int byte = 0x80; byte <= 0x9F; byte++) {
		SCOPED_TRACE(byte);
		std::string network(1, static_cast<char>(byte));
		const char* character = expected[byte - 0x80];
		// The undefined bytes are 0x81, 0x8D, 0x8F, 0x90 and 0x9D. They are checked on receipt
		// only: all five become the same U+FFFD, so the original byte cannot be recovered for
		// sending.
		if (character == nullptr) {
			EXPECT_EQ(to_be(network), kReplacement);
			continue;
		}
		EXPECT_EQ(to_be(network), character);
		EXPECT_EQ(to_win(character), network) << "sent back as the same single byte";
	}
}

TEST(VeskTextConversion, ConvertsBothWays)
{
	// Each row must hold in both directions, so input that loses something on the way belongs in
	// the next test. In the row that would read as marked, U+00EF U+00BB U+00BF would be the
	// single bytes EF BB BF, and the receiver would take them for the mark and drop them. In the
	// last row only the first mark is removed, so the second comes back as text.
	const struct {
		const char* why;
		std::string utf8;
		std::string network;
	} cases[] = {
		{ "ASCII is untouched", "plain ascii", "plain ascii" },
		{ "empty", "", "" },
		{ "Latin-1 goes byte for byte", "caf\xC3\xA9 \xC3\xB1 \xC2\xA0\xC3\xBF",
			"caf\xE9 \xF1 \xA0\xFF" },
		{ "the code page's specials stay single bytes",
			"\xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x9Cquotes\xE2\x80\x9D",
			"\x80 \x96 \x93quotes\x94" },
		{ "LF is CR LF in the code page", "two\nlines", "two\r\nlines" },
		{ "other scripts go as marked UTF-8", kManyScripts, kMark + kManyScripts },
		{ "one character beyond the code page marks the whole text", "caf\xC3\xA9 \xE4\xBD\xA0",
			kMark + "caf\xC3\xA9 \xE4\xBD\xA0" },
		{ "LF is CR LF in UTF-8 too", "\xE4\xBD\xA0\n\xE5\xA5\xBD",
			kMark + "\xE4\xBD\xA0\r\n\xE5\xA5\xBD" },
		{ "a C1 control is no code-page byte", "\xC2\x81", kMark + "\xC2\x81" },
		{ "a text that would read as marked is sent marked", "\xC3\xAF\xC2\xBB\xC2\xBFx",
			kMark + "\xC3\xAF\xC2\xBB\xC2\xBFx" },
		{ "a leading U+FEFF survives behind the mark", kMark + "a", kMark + kMark + "a" },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.why);
		EXPECT_EQ(to_win(test.utf8), test.network);
		EXPECT_EQ(to_be(test.network), test.utf8);
	}
}

TEST(VeskTextConversion, ReceivedTextIsAlwaysValidUtf8)
{
	// One way only, as these inputs do not come back the same. The number of replacements matters:
	// the cut E4 BD gives one for both bytes, while C0 AF and ED A0 80 can start no valid sequence
	// and give one for each byte.
	const struct {
		const char* why;
		std::string network;
		std::string utf8;
	} cases[] = {
		{ "only a mark", kMark, "" },
		{ "CR LF in marked text", kMark + "a\r\nb", "a\nb" },
		{ "a lone CR is dropped", "a\rb", "ab" },
		{ "a cut sequence in marked text", kMark + "a\xE4\xBD", "a" + kReplacement },
		{ "a stray continuation byte", kMark + "\x80x", kReplacement + "x" },
		{ "the separator byte is no UTF-8", kMark + "\xFE", kReplacement },
		{ "an overlong form", kMark + "\xC0\xAF", kReplacement + kReplacement },
		{ "a surrogate", kMark + "\xED\xA0\x80", kReplacement + kReplacement + kReplacement },
		{ "UTF-8 without a mark is read as the code page", "\xC3\xA9", "\xC3\x83\xC2\xA9" },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.why);
		EXPECT_EQ(to_be(test.network), test.utf8);
	}
	// Null reads as an empty string, which is still allocated and must be freed by the caller.
	char* fromNull = strdupToBe(nullptr);
	EXPECT_STREQ(fromNull, "");
	free(fromNull);
}

TEST(VeskTextConversion, InvalidUtf8IsSentAsReplacementsNeverRaw)
{
	// A replacement character is outside the code page, so even "ab" with one broken byte after it
	// goes out marked.
	const struct {
		const char* input;
		std::string network;
	} cases[] = {
		{ "ab\xC3", kMark + "ab" + kReplacement },
		{ "\xC3", kMark + kReplacement },
		{ "x\xFEy", kMark + "x" + kReplacement + "y" },
		{ "\xF0\x9F\x98", kMark + kReplacement },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.input);
		// Exactly sized heap copies: a read past the NUL is a sanitizer error.
		size_t length = strlen(test.input);
		std::unique_ptr<char, decltype(&free)> exact(static_cast<char*>(malloc(length + 1)), &free);
		memcpy(exact.get(), test.input, length + 1);
		EXPECT_EQ(to_win(exact.get()), test.network);
	}
}

TEST(VeskTextConversion, FieldsShareOneMark)
{
	const std::string cyrillic = "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"; // Анна

	// The mark decides for all fields together: once one needs UTF-8, a later é goes as C3 A9
	// although it would fit the code page. U+00FE forces this too, because its code-page byte FE
	// would split the field, while its UTF-8 form C3 BE holds no such byte. Empty fields keep
	// their place.
	const struct {
		const char* why;
		std::vector<std::string> fields;
		std::vector<std::string> network;
	} cases[] = {
		{ "all in the code page", { "Look ", "http://x/\xC3\xA9" }, { "Look ", "http://x/\xE9" } },
		{ "one field beyond it marks the first only", { "Look", cyrillic + "\n" },
			{ kMark + "Look", cyrillic + "\r\n" } },
		{ "U+00FE would be the separator byte", { "n", "\xC3\xBE" }, { kMark + "n", "\xC3\xBE" } },
		{ "a request's names and reason", { cyrillic, "\xC3\xA9", "", "a@x", "\xF0\x9F\x98\x80" },
			{ kMark + cyrillic, "\xC3\xA9", "", "a@x", "\xF0\x9F\x98\x80" } },
		{ "no fields", {}, {} },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.why);
		EXPECT_EQ(fieldsToWin(test.fields), test.network);
	}
}

TEST(VeskTextConversion, SplitsLongTextIntoPiecesThatFit)
{
	const std::string thumb =
		"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // 👍🏽, one character of 8 bytes
	std::string thumbs;
	// With the limit of 87 the mark takes 3 bytes and ten thumbs 80. The 4 left over would just
	// hold the first code point of an eleventh, which tempts a cut inside the character.
	for (int i = 0; i < 100; i++)
		thumbs += thumb;
	std::string words;
	// Ends at 167 words of 12 bytes. 37 words take 444 of 450 bytes, so four full pieces and a
	// rest make five.
	while (words.size() < 2000)
		words += "abcdefghijk ";
	std::string accented;
	// 500 characters are 500 network bytes, hence two pieces; counted as 1000 bytes of UTF-8 they
	// would need three.
	for (int i = 0; i < 500; i++)
		accented += "\xC3\xA9";
	std::string combining = "e";
	// 81 bytes that form one character. Of 20 bytes the mark leaves 17: e and 8 accents, then four
	// pieces of 8 accents each.
	for (int i = 0; i < 40; i++)
		combining += "\xCC\x81";

	const struct {
		const char* why;
		std::string text;
		size_t limit;
		size_t pieces;
	} cases[] = {
		{ "a short text is one piece", "hello", 450, 1 },
		{ "empty is one empty piece", "", 450, 1 },
		{ "Latin-1 counts one byte a character", accented, 450, 2 },
		{ "a marked piece counts the mark and UTF-8", thumbs, 3 + 8 * 10 + 4, 10 },
		{ "words are cut after a space", words, 450, 5 },
		{ "one character too long for a piece is cut between code points", combining, 20, 5 },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.why);
		std::vector<std::string> pieces = splitForNetwork(test.text.c_str(), test.limit);
		EXPECT_EQ(pieces.size(), test.pieces);
		std::string whole;
		for (const std::string& piece : pieces) {
			// Measured in network form, so the mark and the added CRs count against the limit.
			EXPECT_LE(networkLength(piece.c_str()), test.limit);
			whole += piece;
		}
		EXPECT_EQ(whole, test.text) << "nothing lost, in order";
	}

	// 👍🏽 is never cut between its two code points, and a word is cut at a space.
	for (const std::string& piece : splitForNetwork(thumbs.c_str(), 3 + 8 * 10 + 4))
		EXPECT_EQ(piece.size() % thumb.size(), 0u);
	for (const std::string& piece : splitForNetwork(words.c_str(), 450))
		EXPECT_EQ(piece.back(), ' ');
	// A line feed takes two bytes on the network.
	EXPECT_EQ(splitForNetwork(std::string(300, '\n').c_str(), 450).size(), 2u);
}
