#ifndef PASS_CONTROL_H
#define PASS_CONTROL_H

// A text control for a password: its text view shows one "*" per typed character while the
// typed text itself is kept here, apart from the view, by the field's key filter (myFilter).
// Its edit filter (PassEditFilter) takes pastes the same way and keeps copies, cuts and undos
// away from the view. The real text is never drawn, traced or put on the clipboard.

#include <TextControl.h>

class PassEditFilter;
class myFilter;

class PassControl : public BTextControl {
public:
	PassControl(
		BRect frame, const char* name, const char* label, const char* text, BMessage* message);
	virtual ~PassControl();

	// Replaces the real text; the count of typed bytes stays as it was, so typing after this
	// starts over at the count. text must be shorter than the buffer (64 bytes at first).
	void SetActual(const char* text);
	const char* actualText() const;

	// Appends every "byte" of a key-down message at the count.
	void PushChar(BMessage* keyDown);
	// Takes the last typed character, all its UTF-8 bytes, off the end.
	void PopChar();
	// Pasted text, as if typed: its characters go on the end of the real text and the view's
	// selection becomes one "*" for each (the selected ones are taken off the end, as Backspace
	// takes them). Control characters are left out, since typing cannot put them in either.
	void PasteText(const char* text, size_t length);

private:
	void _Grow(size_t needed);
	void _PushBytes(const char* bytes, size_t length);

	char* fActual;
	size_t fCapacity;
	size_t fCount;
	myFilter* fFilter;
	PassEditFilter* fEditFilter;
};

#endif // PASS_CONTROL_H
