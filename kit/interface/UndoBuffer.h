#ifndef _UNDO_BUFFER_H
#define _UNDO_BUFFER_H

// A text view's one level of undo: the last edit as the bytes it removed and the bytes it put in
// their place. Keys typed one after another (and Backspace or Delete over them) grow one edit, so
// one undo takes back a word typed, as on the platform. Undoing turns the edit into its own redo.

#include <SupportDefs.h>
#include <string>

// What the last edit of a text view was, as BTextView::UndoState tells it.
enum undo_state {
	B_UNDO_UNAVAILABLE,
	B_UNDO_TYPING,
	B_UNDO_CUT,
	B_UNDO_PASTE,
	B_UNDO_CLEAR,
	B_UNDO_DROP
};

namespace BPrivate {

class UndoBuffer {
public:
	UndoBuffer();

	void Record(
		undo_state kind, int32 offset, const std::string& removed, const std::string& inserted);
	// The caret moved or the view was clicked: the next key starts a new edit.
	void EndTyping();
	void Clear();

	undo_state
	Kind() const
	{
		return fKind;
	}

	bool
	IsRedo() const
	{
		return fIsRedo;
	}

	// What undoing does: the `length` bytes at `offset` become `text`. The buffer then holds the
	// opposite edit, so the next call redoes. False when there is nothing to undo.
	bool Take(int32* offset, int32* length, std::string* text);

private:
	bool _Extend(
		undo_state kind, int32 offset, const std::string& removed, const std::string& inserted);

	undo_state fKind;
	int32 fOffset;
	std::string fRemoved;
	std::string fInserted;
	bool fIsRedo;
	bool fTyping;
};

} // namespace BPrivate

#endif // _UNDO_BUFFER_H
