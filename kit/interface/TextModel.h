#ifndef _TEXT_MODEL_H
#define _TEXT_MODEL_H

// What a text view edits, without drawing: UTF-8 bytes, a selection, the caret and the lines the
// text breaks into for a given width. Offsets are byte offsets; every offset the model hands out or
// keeps lies on a character boundary, so no edit can split a character.

#include <SupportDefs.h>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace BPrivate {

class TextModel {
public:
	// Width of `length` bytes of text in the view's font.
	typedef std::function<float(const char* text, int32 length)> WidthFunction;

	struct Line {
		int32 start;
		int32 end; // one past the last byte shown; a line break is not part of the line
	};

	enum CaretMove {
		kCharLeft,
		kCharRight,
		kWordLeft,
		kWordRight,
		kLineUp,
		kLineDown,
		kLineStart,
		kLineEnd,
		kPageUp,
		kPageDown,
		kTextStart,
		kTextEnd
	};

	TextModel();

	const char*
	Text() const
	{
		return fText.c_str();
	}

	int32
	TextLength() const
	{
		return (int32)fText.size();
	}

	char ByteAt(int32 offset) const;

	void SetText(const char* text, int32 length);
	// Returns the number of bytes inserted: fewer than asked when the maximum would be passed,
	// always ending on a character boundary of `text`.
	int32 Insert(int32 offset, const char* text, int32 length);
	void Delete(int32 start, int32 end);

	// A maximum below the current length cuts the text at the last boundary that fits.
	void SetMaxBytes(int32 maxBytes);

	int32
	MaxBytes() const
	{
		return fMaxBytes;
	}

	void Select(int32 start, int32 end);
	void GetSelection(int32* start, int32* end) const;

	bool
	HasSelection() const
	{
		return fAnchor != fCaret;
	}

	int32
	Caret() const
	{
		return fCaret;
	}

	int32
	Anchor() const
	{
		return fAnchor;
	}

	// Moves the caret; `extend` keeps the anchor (Shift held).
	void MoveCaret(CaretMove move, bool extend, int32 linesPerPage = 1);
	// Extends from the anchor to `offset`, as a drag does.
	void ExtendTo(int32 offset);
	void SelectWordAt(int32 offset);

	// Editing as typing does it: replaces the selection. Return the bytes inserted or removed.
	int32 ReplaceSelection(const char* text, int32 length);
	int32 Backspace();
	int32 DeleteForward();

	// User-perceived characters (grapheme clusters), which the caret, Backspace and Delete move
	// over whole: "e" with a combining accent or an emoji with its modifiers is one.
	int32 NextCluster(int32 offset) const;
	int32 PreviousCluster(int32 offset) const;

	// Character boundaries. A malformed sequence counts as one character per byte.
	int32 NextBoundary(int32 offset) const;
	int32 PreviousBoundary(int32 offset) const;
	int32 BoundaryAtOrBefore(int32 offset) const;
	int32 NextWordBoundary(int32 offset) const;
	int32 PreviousWordBoundary(int32 offset) const;

	// Layout. Breaking wraps at spaces when wrap is on and `width` is positive; a word wider than
	// the line breaks between characters. The text always has at least one line.
	void SetLayout(float width, bool wrap, WidthFunction measure);
	void Relayout();

	int32
	CountLines() const
	{
		return (int32)fLines.size();
	}

	const Line&
	LineAt(int32 index) const
	{
		return fLines[index];
	}

	int32 LineOf(int32 offset) const;
	float OffsetToX(int32 offset) const;
	int32 XToOffset(int32 line, float x) const;
	float LineWidth(int32 line) const;
	float MaxLineWidth() const;

private:
	int32 _Clamp(int32 offset) const;
	int32 _CharLength(int32 offset) const;
	float _CharWidth(int32 offset, int32 length) const;
	float _Width(int32 start, int32 end) const;
	static bool _IsWordByte(char byte);

	std::string fText;
	int32 fMaxBytes;
	int32 fAnchor;
	int32 fCaret;
	// Where Up and Down aim, kept across vertical moves so a short line does not pull the caret
	// left.
	float fGoalX;
	bool fHasGoal;

	float fWidth;
	bool fWrap;
	WidthFunction fMeasure;
	std::vector<Line> fLines;
	mutable std::unordered_map<uint32, float> fWidthCache;
};

} // namespace BPrivate

#endif // _TEXT_MODEL_H
