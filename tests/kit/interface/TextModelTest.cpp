/*
 * Checks a text model on its own, with no window, by giving it text and comparing what it holds
 * after each call. Offsets, selections and returned counts are in bytes of UTF-8, while steps,
 * deletions and cuts must land on character boundaries. Editing and caret calls work from the
 * current selection. SetLayout supplies the width, the wrap flag and a measuring function, from
 * which lines and x positions follow.
 */
#include <TextModel.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using BPrivate::TextModel;

namespace {

// One unit per character, whatever its byte length, so expectations read as character counts.
float
unit_width(const char*, int32)
{
	return 1;
}

// Copies each line's bytes out by its start and end offsets. The end leaves out a line break but
// takes in the space a line was wrapped at, so the expected strings below show that space.
std::vector<std::string>
lines_of(const TextModel& model)
{
	std::vector<std::string> lines;
	for (int32 i = 0; i < model.CountLines(); i++) {
		const TextModel::Line& line = model.LineAt(i);
		lines.emplace_back(model.Text() + line.start, line.end - line.start);
	}
	return lines;
}

} // namespace

TEST(TextModel, StepsOverWholeCharactersAndMalformedBytesOneByOne)
{
	struct Case {
		const char* text;
		std::vector<int32> boundaries;
		const char* why;
	} cases[] = {
		{ "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", { 0, 1, 3, 6, 10 },
			"1, 2, 3 and 4 byte characters" },
		{ "\x80\x80z", { 0, 1, 2, 3 }, "stray continuation bytes are characters of their own" },
		{ "a\xE2\x82", { 0, 1, 2, 3 }, "a sequence cut short by the end" },
		{ "\xC3z\xA9", { 0, 1, 2, 3 }, "a lead byte not followed by its continuation" },
		{ "\xC0\xAF", { 0, 1, 2 }, "an overlong lead is not a lead" },
	};

	// Both walks run until they reach the far end, so a step that returned its own offset would
	// never finish. The backward list is reversed to compare it with the same boundaries: for the
	// first case 10, 6, 3, 1, 0 becomes 0, 1, 3, 6, 10.
	for (const Case& test : cases) {
		TextModel model;
		model.SetText(test.text, -1);
		std::vector<int32> forward { 0 };
		while (forward.back() < model.TextLength())
			forward.push_back(model.NextBoundary(forward.back()));
		EXPECT_EQ(forward, test.boundaries) << test.why;

		std::vector<int32> backward { model.TextLength() };
		while (backward.back() > 0)
			backward.push_back(model.PreviousBoundary(backward.back()));
		std::reverse(backward.begin(), backward.end());
		EXPECT_EQ(backward, test.boundaries) << test.why;
	}

	TextModel model;
	model.SetText("a\xE2\x82\xAC", -1);
	EXPECT_EQ(model.BoundaryAtOrBefore(2), 1);
	EXPECT_EQ(model.BoundaryAtOrBefore(3), 1);
	EXPECT_EQ(model.NextBoundary(2), 4);
}

TEST(TextModel, BackspaceAndDeleteRemoveWholeCharacters)
{
	TextModel model;
	// SetText leaves the caret at the end, which is why Backspace finds the two-byte character
	// without a Select first.
	model.SetText("x\xC3\xA9", -1);
	EXPECT_EQ(model.Backspace(), 2);
	EXPECT_STREQ(model.Text(), "x");
	EXPECT_EQ(model.Caret(), 1);

	// The literal is split because a hex escape takes in every hex digit that follows it, and b is
	// one.
	model.SetText("\xE2\x82\xAC"
				  "b",
		-1);
	model.Select(0, 0);
	EXPECT_EQ(model.DeleteForward(), 3);
	EXPECT_STREQ(model.Text(), "b");

	// At the edges nothing happens.
	model.Select(0, 0);
	EXPECT_EQ(model.Backspace(), 0);
	model.Select(1, 1);
	EXPECT_EQ(model.DeleteForward(), 0);
	EXPECT_STREQ(model.Text(), "b");

	// With a selection both delete exactly the selection.
	model.SetText("abcd", -1);
	model.Select(1, 3);
	EXPECT_EQ(model.Backspace(), 2);
	EXPECT_STREQ(model.Text(), "ad");
}

TEST(TextModel, TheCaretBackspaceAndDeleteMoveByUserPerceivedCharacter)
{
	const std::string eAcute = "e\xCC\x81"; // e and a combining acute accent
	const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // 👍🏽
	const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
							   "\xF0\x9F\x91\xA7"; // 👨‍👩‍👧
	const std::string flag = "\xF0\x9F\x87\xB8\xF0\x9F\x87\xAA"; // 🇸🇪
	const std::string hangul = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"; // 한 in jamo
	for (const std::string& cluster : { eAcute, thumb, family, flag, hangul }) {
		SCOPED_TRACE(cluster);
		std::string text = "a" + cluster + "b";
		// The offset just behind the cluster, in bytes: the flag is two code points of 4 bytes
		// each, so it ends at 1 + 8 = 9.
		int32 after = int32(1 + cluster.size());
		TextModel model;
		model.SetText(text.c_str(), -1);

		model.Select(1, 1);
		model.MoveCaret(TextModel::kCharRight, false);
		EXPECT_EQ(model.Caret(), after) << "Right steps over it whole";
		model.MoveCaret(TextModel::kCharLeft, false);
		EXPECT_EQ(model.Caret(), 1) << "and so does Left";
		model.MoveCaret(TextModel::kCharRight, true);
		int32 start, end;
		model.GetSelection(&start, &end);
		EXPECT_EQ(end - start, int32(cluster.size())) << "Shift-Right selects it whole";

		model.Select(after, after);
		EXPECT_EQ(model.Backspace(), int32(cluster.size()));
		EXPECT_STREQ(model.Text(), "ab");
		model.SetText(text.c_str(), -1);
		model.Select(1, 1);
		EXPECT_EQ(model.DeleteForward(), int32(cluster.size()));
		EXPECT_STREQ(model.Text(), "ab");
	}

	// A click lands before or after the cluster, never inside it.
	TextModel model;
	model.SetText(("a" + thumb).c_str(), -1);
	model.SetLayout(100, false, unit_width);
	for (float x : { 1.2f, 1.5f, 1.9f, 2.6f }) {
		int32 offset = model.XToOffset(0, x);
		EXPECT_TRUE(offset == 1 || offset == model.TextLength()) << x << " gave " << offset;
	}
}

TEST(TextModel, OffsetsInsideACharacterSnapToItsStart)
{
	TextModel model;
	model.SetText("a\xC3\xA9"
				  "b",
		-1);
	// The two-byte character starts at 1, so an insert at 2 goes in front of it.
	EXPECT_EQ(model.Insert(2, "X", 1), 1);
	EXPECT_STREQ(model.Text(),
		"aX\xC3\xA9"
		"b");

	// After the insert that character sits at 2 and 3, and a caret asked for at 3 goes back to 2.
	model.Select(3, 3);
	int32 start, end;
	model.GetSelection(&start, &end);
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 2);

	model.Delete(1, 3);
	EXPECT_STREQ(model.Text(),
		"a\xC3\xA9"
		"b")
		<< "the end 3 snaps back to 2";
}

TEST(TextModel, MaxBytesCutsOnACharacterBoundary)
{
	// What fits is the maximum less the text already there, counted in bytes. In the second case 4
	// - 2 leaves room for one of the two typed characters; in the third 1 + 3 bytes fit and the
	// next 3 would make 7, so the last byte of room stays empty.
	struct Case {
		const char* before;
		int32 maxBytes;
		const char* typed;
		const char* after;
		int32 inserted;
	} cases[] = {
		{ "abc", 4, "\xC3\xA9", "abc", 0 },
		{ "ab", 4, "\xC3\xA9\xC3\xA9", "ab\xC3\xA9", 2 },
		{ "", 5, "a\xE2\x82\xAC\xE2\x82\xAC", "a\xE2\x82\xAC", 4 },
		{ "full", 4, "x", "full", 0 },
	};

	for (const Case& test : cases) {
		TextModel model;
		model.SetText(test.before, -1);
		model.SetMaxBytes(test.maxBytes);
		EXPECT_EQ(model.ReplaceSelection(test.typed, -1), test.inserted) << test.typed;
		EXPECT_STREQ(model.Text(), test.after);
	}

	TextModel model;
	// These are 5 bytes; a cut at 4 would split the last character, so it goes whole and 2 remain.
	model.SetText("ab\xE2\x82\xAC", -1);
	model.SetMaxBytes(4);
	EXPECT_STREQ(model.Text(), "ab") << "lowering the maximum cuts the text it holds";
	EXPECT_EQ(model.Caret(), 2);
	model.SetText("12345678", -1);
	EXPECT_STREQ(model.Text(), "1234");

	// Replacing a selection frees its room first.
	model.Select(0, 4);
	EXPECT_EQ(model.ReplaceSelection("wxyz", -1), 4);
	EXPECT_STREQ(model.Text(), "wxyz");
}

TEST(TextModel, TypingReplacesTheSelectionAndArrowsCollapseIt)
{
	TextModel model;
	model.SetText("hello world", -1);
	// The ends are given backwards and come back ordered. Bytes 2 to 8 then give way to four new
	// ones, so the caret ends at 2 + 4 = 6.
	model.Select(8, 2);
	int32 start, end;
	model.GetSelection(&start, &end);
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 8);
	model.ReplaceSelection("y, w", -1);
	EXPECT_STREQ(model.Text(), "hey, wrld");
	EXPECT_EQ(model.Caret(), 6);

	model.Select(1, 4);
	model.MoveCaret(TextModel::kCharLeft, false);
	EXPECT_FALSE(model.HasSelection());
	EXPECT_EQ(model.Caret(), 1);

	model.Select(1, 4);
	model.MoveCaret(TextModel::kCharRight, false);
	EXPECT_EQ(model.Caret(), 4);

	// Shift+Right grows from the anchor by whole characters.
	model.SetText("\xC3\xA9\xC3\xA9", -1);
	model.Select(0, 0);
	model.MoveCaret(TextModel::kCharRight, true);
	model.MoveCaret(TextModel::kCharRight, true);
	model.GetSelection(&start, &end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 4);

	// Word Right stops at the end of a word and Word Left at the start of one: from 3 the comma
	// and space are passed and the caret stops at 8, behind "two", then goes back to 5.
	model.SetText("one, two three", -1);
	model.Select(0, 0);
	model.MoveCaret(TextModel::kWordRight, false);
	EXPECT_EQ(model.Caret(), 3);
	model.MoveCaret(TextModel::kWordRight, false);
	EXPECT_EQ(model.Caret(), 8);
	model.MoveCaret(TextModel::kWordLeft, false);
	EXPECT_EQ(model.Caret(), 5);
	model.SelectWordAt(10);
	model.GetSelection(&start, &end);
	EXPECT_EQ(start, 9);
	EXPECT_EQ(end, 14);
}

TEST(TextModel, BreaksLinesAtSpacesThenBetweenCharacters)
{
	// The width counts characters. At width 11 "hello world" just fits and the space after it
	// hangs over the edge; at 0.5 nothing fits, yet each line still takes one character, without
	// which the layout could not move on.
	struct Case {
		const char* text;
		float width;
		bool wrap;
		std::vector<std::string> lines;
	} cases[] = {
		{ "hello world foo", 11, true, { "hello world ", "foo" } },
		{ "abcdefgh", 3, true, { "abc", "def", "gh" } },
		{ "\xC3\xA9\xC3\xA9\xC3\xA9", 2, true, { "\xC3\xA9\xC3\xA9", "\xC3\xA9" } },
		{ "a\n\nb", 10, true, { "a", "", "b" } },
		{ "ends here\n", 100, true, { "ends here", "" } },
		{ "", 10, true, { "" } },
		{ "no wrap at all", 3, false, { "no wrap at all" } },
		{ "x y", 0.5f, true, { "x ", "y" } },
	};

	for (const Case& test : cases) {
		TextModel model;
		model.SetLayout(test.width, test.wrap, unit_width);
		model.SetText(test.text, -1);
		EXPECT_EQ(lines_of(model), test.lines) << test.text;
	}

	// The end of a wrapped line is before its breaking space, so the caret stays on that line.
	TextModel model;
	model.SetLayout(11, true, unit_width);
	model.SetText("hello world foo", -1);
	model.Select(0, 0);
	model.MoveCaret(TextModel::kLineEnd, false);
	EXPECT_EQ(model.Caret(), 11);
	EXPECT_EQ(model.LineOf(model.Caret()), 0);
	EXPECT_EQ(model.XToOffset(0, 40), 11);
}

TEST(TextModel, VerticalMovesKeepTheColumnAcrossShortLines)
{
	TextModel model;
	model.SetLayout(100, true, unit_width);
	// The lines start at 0, 7 and 10 and the text ends at 16. Column 5 is past the end of the
	// second line, so the caret stops at 9, and 10 + 5 gives 15 on the third.
	model.SetText("abcdef\nab\nabcdef", -1);
	model.Select(5, 5);

	model.MoveCaret(TextModel::kLineDown, false);
	EXPECT_EQ(model.Caret(), 9) << "end of the short line";
	model.MoveCaret(TextModel::kLineDown, false);
	EXPECT_EQ(model.Caret(), 15) << "back in column 5";
	model.MoveCaret(TextModel::kLineDown, false);
	EXPECT_EQ(model.Caret(), model.TextLength());
	model.MoveCaret(TextModel::kLineUp, true);
	EXPECT_EQ(model.Caret(), 9);
	model.MoveCaret(TextModel::kLineUp, true);
	EXPECT_EQ(model.Caret(), 5) << "the column survives running into the end of the text";
	EXPECT_EQ(model.Anchor(), model.TextLength());

	EXPECT_EQ(model.XToOffset(0, 2.4f), 2);
	EXPECT_EQ(model.XToOffset(0, 2.6f), 3);
	EXPECT_EQ(model.XToOffset(1, 50), 9);
	EXPECT_EQ(model.LineOf(9), 1);
	EXPECT_EQ(model.LineOf(10), 2);
	EXPECT_FLOAT_EQ(model.MaxLineWidth(), 6);
}
