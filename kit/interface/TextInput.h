#ifndef _TEXT_INPUT_H
#define _TEXT_INPUT_H

// The one-line text view inside a BTextControl. It reports edits to its control, keeps line breaks
// out of the text, and leaves Tab to keyboard navigation.

#include <TextView.h>

class BTextControl;

namespace BPrivate {

class TextInput : public BTextView {
public:
	TextInput(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	virtual ~TextInput();

	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MessageReceived(BMessage* message);
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);

	// Set by the control once the initial text is in, so only the user's edits count.
	void
	SetModified(bool modified)
	{
		fModified = modified;
	}

	bool
	IsModified() const
	{
		return fModified;
	}

protected:
	virtual void InsertText(
		const char* text, int32 length, int32 offset, const text_run_array* runs);
	virtual void DeleteText(int32 start, int32 end);

private:
	BTextControl* _Control() const;
	void _ReportChanges(int32 changesBefore);

	bool fModified;
	// Edits of the text so far, so a key that deletes and inserts is reported once.
	int32 fChanges;
};

} // namespace BPrivate

#endif // _TEXT_INPUT_H
