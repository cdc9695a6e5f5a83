/*
 * Holds one edit as an offset, the bytes removed there and the bytes inserted. Record lets _Extend
 * grow a running typing edit and otherwise replaces the held one; Take hands out the reverse edit
 * and swaps the two strings.
 */
#include "UndoBuffer.h"

namespace BPrivate {

UndoBuffer::UndoBuffer() :
	fKind(B_UNDO_UNAVAILABLE),
	fOffset(0),
	fIsRedo(false),
	fTyping(false)
{
}

void
UndoBuffer::Record(
	undo_state kind, int32 offset, const std::string& removed, const std::string& inserted)
{
	if (removed.empty() && inserted.empty())
		return;
	if (_Extend(kind, offset, removed, inserted))
		return;
	fKind = kind;
	fOffset = offset;
	fRemoved = removed;
	fInserted = inserted;
	fIsRedo = false;
	fTyping = kind == B_UNDO_TYPING;
}

bool
UndoBuffer::_Extend(
	undo_state kind, int32 offset, const std::string& removed, const std::string& inserted)
{
	if (kind != B_UNDO_TYPING || !fTyping || fKind != B_UNDO_TYPING || fIsRedo)
		return false;
	int32 end = fOffset + (int32)fInserted.size();
	if (removed.empty() && offset == end) {
		// The next key typed.
		fInserted += inserted;
		return true;
	}
	if (!inserted.empty())
		return false;
	if (offset + (int32)removed.size() == end) {
		// Backspace: first over what was typed, then over the text before it.
		if (removed.size() <= fInserted.size()) {
			fInserted.erase(fInserted.size() - removed.size());
		} else {
			// With offset 5, "ab" typed and 3 bytes removed at 4, before is 1: one byte goes to
			// the front of fRemoved and the offset becomes 4.
			size_t before = removed.size() - fInserted.size();
			fRemoved.insert(0, removed, 0, before);
			fOffset -= (int32)before;
			fInserted.clear();
		}
		return true;
	}
	if (offset == end) {
		// Delete: the text after what was typed.
		fRemoved += removed;
		return true;
	}
	return false;
}

void
UndoBuffer::EndTyping()
{
	fTyping = false;
}

void
UndoBuffer::Clear()
{
	fKind = B_UNDO_UNAVAILABLE;
	fOffset = 0;
	fRemoved.clear();
	fInserted.clear();
	fIsRedo = false;
	fTyping = false;
}

bool
UndoBuffer::Take(int32* offset, int32* length, std::string* text)
{
	if (fKind == B_UNDO_UNAVAILABLE)
		return false;
	*offset = fOffset;
	*length = (int32)fInserted.size();
	*text = fRemoved;
	fRemoved.swap(fInserted);
	fIsRedo = !fIsRedo;
	// After an undo and a redo fIsRedo is false again, so this flag keeps the next key out of the
	// old edit.
	fTyping = false;
	return true;
}

} // namespace BPrivate
