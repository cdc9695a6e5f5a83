#include "TextInput.h"

#include <TextControl.h>
#include <string>

namespace BPrivate {

TextInput::TextInput(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags) :
	BTextView(frame, name, textRect, resizingMode, flags),
	fModified(false),
	fChanges(0)
{
	SetWordWrap(false);
}

TextInput::~TextInput()
{
}

BTextControl*
TextInput::_Control() const
{
	return dynamic_cast<BTextControl*>(Parent());
}

void
TextInput::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes >= 1 && bytes[0] == B_ENTER) {
		// One line: Enter commits the text instead of breaking it.
		if (BTextControl* control = _Control()) {
			if (control->IsEnabled())
				control->Invoke();
			fModified = false;
		}
		SelectAll();
		BView::KeyDown(bytes, numBytes);
		return;
	}
	if (numBytes >= 1 && bytes[0] == B_TAB) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	// One key is one edit for the control, though replacing a selection deletes and inserts.
	int32 changes = fChanges;
	BTextView::KeyDown(bytes, numBytes);
	_ReportChanges(changes);
}

void
TextInput::MessageReceived(BMessage* message)
{
	int32 changes = fChanges;
	BTextView::MessageReceived(message);
	_ReportChanges(changes);
}

void
TextInput::_ReportChanges(int32 changesBefore)
{
	if (fChanges == changesBefore)
		return;
	fModified = true;
	if (BTextControl* control = _Control())
		control->_TextChanged();
}

void
TextInput::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	BTextView::MakeFocus(focus);
	BTextControl* control = _Control();
	if (focus) {
		SelectAll();
	} else if (fModified && control != nullptr && control->IsEnabled()) {
		// Leaving a changed field commits it, as Enter does.
		fModified = false;
		control->Invoke();
	}
	if (control != nullptr)
		control->Invalidate();
}

void
TextInput::WindowActivated(bool active)
{
	BTextView::WindowActivated(active);
	// The control draws the field's focus ring.
	if (IsFocus()) {
		if (BTextControl* control = _Control())
			control->Invalidate();
	}
}

void
TextInput::InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs)
{
	// A pasted line break would hide the rest of the text; it becomes a space.
	std::string line(text, length);
	for (char& byte : line) {
		if (byte == '\n' || byte == '\r')
			byte = ' ';
	}
	BTextView::InsertText(line.data(), (int32)line.size(), offset, runs);
	fChanges++;
}

void
TextInput::DeleteText(int32 start, int32 end)
{
	BTextView::DeleteText(start, end);
	fChanges++;
}

} // namespace BPrivate
