/*
 * Holds editable UTF-8 text with a selection and breaks it into lines for a given width. An edit
 * changes fText, shifts the anchor and caret with the bytes, then calls Relayout to rebuild
 * fLines; LineOf, OffsetToX and XToOffset read those lines, so fLines must match fText before they
 * run. Offsets that edit or select go through BoundaryAtOrBefore, which clamps them and pulls them
 * back to the start of a character. Widths come from the function given to SetLayout; until one is
 * set, text measures zero and breaks only at newlines.
 */
#include "TextModel.h"

#include "Display.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace BPrivate {

static inline bool
is_continuation(uint8 byte)
{
	return (byte & 0xC0) == 0x80;
}

// Length promised by the lead byte alone; char_length still has to check the bytes after it. A
// stray continuation byte or an impossible lead gives 1, so a scan over broken text still moves
// forward.
static int32
sequence_length(uint8 lead)
{
	if (lead < 0x80)
		return 1;
	// 0xC0 and 0xC1 are left out: they could only begin overlong forms of ASCII.
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 1;
}

// Length of the character at `offset`; a malformed or cut sequence is one byte long.
static int32
char_length(const char* data, int32 size, int32 offset)
{
	int32 length = sequence_length((uint8)data[offset]);
	if (offset + length > size)
		return 1;
	for (int32 i = 1; i < length; i++) {
		if (!is_continuation((uint8)data[offset + i]))
			return 1;
	}
	return length;
}

// Looks back for a character that covers `offset` and returns its start, or `offset` itself when
// none does. With the bytes C3 A9, offset 1 finds the lead one byte back with length 2 > 1 and
// gives 0; offset 2 gives 2, as the character ends there. `offset` must lie within 0 to size.
static int32
boundary_at_or_before(const char* data, int32 size, int32 offset)
{
	// A sequence has at most four bytes, so its lead is at most three bytes before any offset
	// inside it.
	for (int32 back = 1; back <= 3 && offset - back >= 0; back++) {
		int32 position = offset - back;
		if (is_continuation((uint8)data[position]))
			continue;
		if (char_length(data, size, position) > back)
			return position;
		break;
	}
	return offset;
}

TextModel::TextModel() :
	fMaxBytes(INT32_MAX),
	fAnchor(0),
	fCaret(0),
	fGoalX(0),
	fHasGoal(false),
	fWidth(0),
	fWrap(false)
{
	// Code that indexes fLines relies on there being at least one line, even before the first
	// layout.
	fLines.push_back(Line { 0, 0 });
}

char
TextModel::ByteAt(int32 offset) const
{
	if (offset < 0 || offset >= TextLength())
		return '\0';
	return fText[offset];
}

// A null text empties the model and a negative length means a zero-terminated string. The caret
// ends up after the last byte, with nothing selected.
void
TextModel::SetText(const char* text, int32 length)
{
	if (text == nullptr)
		length = 0;
	else if (length < 0)
		length = (int32)strlen(text);
	fText.assign(text != nullptr ? text : "", length);
	if (TextLength() > fMaxBytes)
		fText.resize(BoundaryAtOrBefore(fMaxBytes));
	fAnchor = fCaret = TextLength();
	fHasGoal = false;
	Relayout();
}

int32
TextModel::Insert(int32 offset, const char* text, int32 length)
{
	if (text == nullptr)
		return 0;
	if (length < 0)
		length = (int32)strlen(text);
	int32 room = fMaxBytes - TextLength();
	if (room <= 0 || length <= 0)
		return 0;
	if (length > room) {
		// Cut the inserted text at its own last character boundary that fits.
		length = boundary_at_or_before(text, length, room);
		if (length == 0)
			return 0;
	}
	// Aligned before the insertion, while the old bytes still show where characters begin.
	offset = BoundaryAtOrBefore(offset);
	fText.insert(offset, text, length);
	// A position exactly at the insertion point moves too, so a caret there ends up behind the new
	// text. ReplaceSelection depends on this.
	if (fAnchor >= offset)
		fAnchor += length;
	if (fCaret >= offset)
		fCaret += length;
	// Inserted bytes may complete a character with their neighbours.
	fAnchor = BoundaryAtOrBefore(fAnchor);
	fCaret = BoundaryAtOrBefore(fCaret);
	fHasGoal = false;
	Relayout();
	return length;
}

void
TextModel::Delete(int32 start, int32 end)
{
	start = BoundaryAtOrBefore(start);
	end = BoundaryAtOrBefore(end);
	if (end < start)
		std::swap(start, end);
	if (end == start)
		return;
	fText.erase(start, end - start);
	// Positions behind the cut move left by its length and those inside collapse to its start.
	// Deleting 2 to 5 takes 7 to 4 and 3 to 2.
	auto shift = [start, end](int32 position) {
		if (position >= end)
			return position - (end - start);
		return std::min(position, start);
	};
	// Removing bytes can bring a lead and continuation bytes together, so the positions are
	// aligned again against the new text.
	fAnchor = BoundaryAtOrBefore(shift(fAnchor));
	fCaret = BoundaryAtOrBefore(shift(fCaret));
	fHasGoal = false;
	Relayout();
}

void
TextModel::SetMaxBytes(int32 maxBytes)
{
	fMaxBytes = std::max(maxBytes, (int32)0);
	if (TextLength() > fMaxBytes)
		Delete(BoundaryAtOrBefore(fMaxBytes), TextLength());
}

// The ends may come in either order; the caret is put at the later one.
void
TextModel::Select(int32 start, int32 end)
{
	start = BoundaryAtOrBefore(start);
	end = BoundaryAtOrBefore(end);
	if (end < start)
		std::swap(start, end);
	fAnchor = start;
	fCaret = end;
	fHasGoal = false;
}

void
TextModel::GetSelection(int32* start, int32* end) const
{
	if (start != nullptr)
		*start = std::min(fAnchor, fCaret);
	if (end != nullptr)
		*end = std::max(fAnchor, fCaret);
}

void
TextModel::MoveCaret(CaretMove move, bool extend, int32 linesPerPage)
{
	int32 selectionStart, selectionEnd;
	GetSelection(&selectionStart, &selectionEnd);
	int32 target = fCaret;
	bool vertical = false;
	int32 lineDelta = 0;

	switch (move) {
		case kCharLeft:
			// Without Shift, Left on a selection lands on its start instead of moving.
			target = !extend && HasSelection() ? selectionStart : PreviousCluster(fCaret);
			break;
		case kCharRight:
			target = !extend && HasSelection() ? selectionEnd : NextCluster(fCaret);
			break;
		case kWordLeft:
			target = PreviousWordBoundary(fCaret);
			break;
		case kWordRight:
			target = NextWordBoundary(fCaret);
			break;
		case kLineUp:
			vertical = true;
			lineDelta = -1;
			break;
		case kLineDown:
			vertical = true;
			lineDelta = 1;
			break;
		case kPageUp:
			vertical = true;
			lineDelta = -std::max(linesPerPage, (int32)1);
			break;
		case kPageDown:
			vertical = true;
			lineDelta = std::max(linesPerPage, (int32)1);
			break;
		case kLineStart:
			target = fLines[LineOf(fCaret)].start;
			break;
		case kLineEnd: {
			int32 line = LineOf(fCaret);
			target = fLines[line].end;
			// A wrapped line ends on the space that broke it; stay before that space so the
			// caret is shown on this line.
			if (line + 1 < CountLines() && fLines[line + 1].start == target && target > 0
				&& ByteAt(target - 1) == ' ')
				target--;
			break;
		}
		case kTextStart:
			target = 0;
			break;
		case kTextEnd:
			target = TextLength();
			break;
	}

	if (vertical) {
		// The goal is taken on the first vertical move and reused by the following ones.
		// Horizontal moves, edits and new selections drop it.
		if (!fHasGoal) {
			fGoalX = OffsetToX(fCaret);
			fHasGoal = true;
		}
		int32 line = LineOf(fCaret) + lineDelta;
		// Moving past the first or last line goes to the start or end of the text. The goal
		// survives, so moving back returns to the old column.
		if (line < 0)
			target = 0;
		else if (line >= CountLines())
			target = TextLength();
		else
			target = XToOffset(line, fGoalX);
	} else
		fHasGoal = false;

	fCaret = target;
	if (!extend)
		fAnchor = target;
}

void
TextModel::ExtendTo(int32 offset)
{
	fCaret = BoundaryAtOrBefore(offset);
	fHasGoal = false;
}

void
TextModel::SelectWordAt(int32 offset)
{
	offset = BoundaryAtOrBefore(offset);
	if (!_IsWordByte(ByteAt(offset))) {
		Select(offset, NextBoundary(offset));
		return;
	}
	int32 start = offset;
	// Stepping by bytes is enough here, because every byte of a non-ASCII character counts as part
	// of a word.
	while (start > 0 && _IsWordByte(ByteAt(start - 1)))
		start--;
	int32 end = offset;
	while (end < TextLength() && _IsWordByte(ByteAt(end)))
		end++;
	Select(start, end);
}

int32
TextModel::ReplaceSelection(const char* text, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start != end)
		Delete(start, end);
	// Both ends sit at the insertion point, so Insert carries them past the new text and leaves no
	// selection.
	fAnchor = fCaret = start;
	return Insert(start, text, length);
}

int32
TextModel::Backspace()
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end)
		start = PreviousCluster(end);
	Delete(start, end);
	fAnchor = fCaret = start;
	return end - start;
}

int32
TextModel::DeleteForward()
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end)
		end = NextCluster(start);
	Delete(start, end);
	fAnchor = fCaret = start;
	return end - start;
}

int32
TextModel::_CharLength(int32 offset) const
{
	return char_length(fText.data(), TextLength(), offset);
}

int32
TextModel::_Clamp(int32 offset) const
{
	return std::clamp(offset, (int32)0, TextLength());
}

int32
TextModel::BoundaryAtOrBefore(int32 offset) const
{
	return boundary_at_or_before(fText.data(), TextLength(), _Clamp(offset));
}

// The result is past `offset` except at the end of the text, where it is the text length. The
// loops in _Width and XToOffset need that progress to finish.
int32
TextModel::NextCluster(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	int32 next = text_next_cluster(fText.data(), TextLength(), offset);
	// Without the rules, or where they disagree with the bytes, by code point.
	if (next <= offset || next > TextLength() || BoundaryAtOrBefore(next) != next)
		return NextBoundary(offset);
	return next;
}

int32
TextModel::PreviousCluster(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	int32 previous = text_previous_cluster(fText.data(), TextLength(), offset);
	if (previous < 0 || previous >= offset || BoundaryAtOrBefore(previous) != previous)
		return PreviousBoundary(offset);
	return previous;
}

int32
TextModel::NextBoundary(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	if (offset >= TextLength())
		return TextLength();
	return offset + _CharLength(offset);
}

int32
TextModel::PreviousBoundary(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	if (offset == 0)
		return 0;
	return BoundaryAtOrBefore(offset - 1);
}

bool
TextModel::_IsWordByte(char byte)
{
	uint8 value = (uint8)byte;
	// Every byte of a non-ASCII character counts as a letter, so words of any script hold together.
	return value >= 0x80 || (value >= '0' && value <= '9') || (value >= 'a' && value <= 'z')
		|| (value >= 'A' && value <= 'Z') || value == '_';
}

// Skips separators first, then the word after them. In "foo, bar" offset 0 leads to 3, and 3 leads
// to 8.
int32
TextModel::NextWordBoundary(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	while (offset < TextLength() && !_IsWordByte(fText[offset]))
		offset = NextBoundary(offset);
	while (offset < TextLength() && _IsWordByte(fText[offset]))
		offset = NextBoundary(offset);
	return offset;
}

int32
TextModel::PreviousWordBoundary(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	while (offset > 0 && !_IsWordByte(fText[offset - 1]))
		offset = PreviousBoundary(offset);
	while (offset > 0 && _IsWordByte(fText[offset - 1]))
		offset = PreviousBoundary(offset);
	return offset;
}

void
TextModel::SetLayout(float width, bool wrap, WidthFunction measure)
{
	fWidth = width;
	fWrap = wrap;
	fMeasure = std::move(measure);
	// Cached widths belong to the previous measuring function. Edits can keep the cache, since its
	// keys are the characters' bytes, not their offsets.
	fWidthCache.clear();
	Relayout();
}

float
TextModel::_CharWidth(int32 offset, int32 length) const
{
	if (!fMeasure)
		return 0;
	// A character has at most four bytes, so all of them fit in the key: C3 A9 becomes 0xC3A9.
	uint32 key = 0;
	for (int32 i = 0; i < length; i++)
		key = (key << 8) | (uint8)fText[offset + i];
	auto found = fWidthCache.find(key);
	if (found != fWidthCache.end())
		return found->second;
	float width = fMeasure(fText.data() + offset, length);
	fWidthCache.emplace(key, width);
	return width;
}

float
TextModel::_Width(int32 start, int32 end) const
{
	float width = 0;
	for (int32 offset = start; offset < end;) {
		int32 length = _CharLength(offset);
		// A character followed by others that join it (a combining accent, a skin tone, a
		// zero-width joiner) is drawn as one glyph: it is measured whole. ASCII followed by
		// ASCII never is, which keeps the break rules off the common path.
		bool plain = (uint8)fText[offset] < 0x80
			&& (offset + 1 >= TextLength() || (uint8)fText[offset + 1] < 0x80);
		if (!plain) {
			// Cut at `end`, so that a range stopping inside a cluster doesn't count bytes beyond
			// it.
			int32 cluster = std::min(NextCluster(offset), end) - offset;
			if (cluster > length) {
				width += fMeasure ? fMeasure(fText.data() + offset, cluster) : 0;
				offset += cluster;
				continue;
			}
		}
		width += _CharWidth(offset, length);
		offset += length;
	}
	return width;
}

// Rebuilds all lines, one paragraph at a time. Lines split by wrapping touch, the next starting
// where the last ends, while a newline leaves a one-byte gap; MoveCaret and XToOffset tell the two
// apart by this.
void
TextModel::Relayout()
{
	fLines.clear();
	const int32 length = TextLength();
	const bool wrap = fWrap && fWidth > 0 && fMeasure;
	int32 start = 0;
	while (true) {
		size_t newline = fText.find('\n', start);
		int32 paragraphEnd = newline == std::string::npos ? length : (int32)newline;
		int32 lineStart = start;
		while (wrap) {
			float x = 0;
			int32 offset = lineStart;
			int32 lastBreak = -1;
			while (offset < paragraphEnd) {
				int32 charLength = _CharLength(offset);
				float charWidth = _CharWidth(offset, charLength);
				char byte = fText[offset];
				if (byte == ' ' || byte == '\t') {
					// Spaces may hang past the edge; a break after them starts the next line.
					x += charWidth;
					offset += charLength;
					lastBreak = offset;
					continue;
				}
				// At least one character per line, however narrow the view.
				if (x + charWidth > fWidth && offset > lineStart)
					break;
				x += charWidth;
				offset += charLength;
			}
			if (offset >= paragraphEnd)
				break;
			int32 breakAt = lastBreak > lineStart ? lastBreak : offset;
			fLines.push_back(Line { lineStart, breakAt });
			lineStart = breakAt;
		}
		fLines.push_back(Line { lineStart, paragraphEnd });
		// A newline as the last byte doesn't stop the loop here: one more pass adds the empty line
		// after it, where the caret can stand.
		if (paragraphEnd >= length)
			break;
		start = paragraphEnd + 1;
	}
}

int32
TextModel::LineOf(int32 offset) const
{
	offset = _Clamp(offset);
	auto after = std::upper_bound(fLines.begin(), fLines.end(), offset,
		[](int32 value, const Line& line) { return value < line.start; });
	if (after == fLines.begin())
		return 0;
	return (int32)(after - fLines.begin()) - 1;
}

float
TextModel::OffsetToX(int32 offset) const
{
	offset = BoundaryAtOrBefore(offset);
	const Line& line = fLines[LineOf(offset)];
	return _Width(line.start, std::min(offset, line.end));
}

int32
TextModel::XToOffset(int32 lineIndex, float x) const
{
	lineIndex = std::clamp(lineIndex, (int32)0, CountLines() - 1);
	const Line& line = fLines[lineIndex];
	float position = 0;
	for (int32 offset = line.start; offset < line.end;) {
		// A click never lands inside a user-perceived character.
		int32 length = std::min(NextCluster(offset), line.end) - offset;
		float width = _Width(offset, offset + length);
		// The nearer edge wins. With clusters 10 wide, x = 14 is past the first one's middle at 5
		// but before the second's at 15, so the offset between them is returned.
		if (x < position + width / 2)
			return offset;
		position += width;
		offset += length;
	}
	// Past the end of a wrapped line: stay before its breaking space, on this line.
	if (lineIndex + 1 < CountLines() && fLines[lineIndex + 1].start == line.end
		&& line.end > line.start && ByteAt(line.end - 1) == ' ')
		return line.end - 1;
	return line.end;
}

float
TextModel::LineWidth(int32 line) const
{
	if (line < 0 || line >= CountLines())
		return 0;
	return _Width(fLines[line].start, fLines[line].end);
}

// Measures every line again on each call, so the cost grows with the whole text.
float
TextModel::MaxLineWidth() const
{
	float widest = 0;
	for (int32 line = 0; line < CountLines(); line++)
		widest = std::max(widest, LineWidth(line));
	return widest;
}

} // namespace BPrivate
