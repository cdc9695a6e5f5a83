#ifndef WATCHED_TEXT_VIEW_H
#define WATCHED_TEXT_VIEW_H

// A text view that tells its window after every change of its text (typing, pasting, an input
// method, SetText), so the window can enable what depends on there being text.

#include <TextView.h>

class WatchedTextView : public BTextView {
public:
	// what: the code of the message posted to the view's window, without fields.
	WatchedTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
		uint32 flags, uint32 what);

protected:
	virtual void InsertText(
		const char* text, int32 length, int32 offset, const text_run_array* runs);
	virtual void DeleteText(int32 start, int32 end);

private:
	void _Changed();

	uint32 fWhat;
};

#endif // WATCHED_TEXT_VIEW_H
