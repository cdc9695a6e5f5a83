/*
 * Overrides the two hooks through which BTextView changes its text and posts fWhat after each.
 */
#include "WatchedTextView.h"

#include <Window.h>

WatchedTextView::WatchedTextView(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags, uint32 what) :
	BTextView(frame, name, textRect, resizingMode, flags),
	fWhat(what)
{
}

void
WatchedTextView::InsertText(
	const char* text, int32 length, int32 offset, const text_run_array* runs)
{
	BTextView::InsertText(text, length, offset, runs);
	_Changed();
}

void
WatchedTextView::DeleteText(int32 start, int32 end)
{
	BTextView::DeleteText(start, end);
	_Changed();
}

void
WatchedTextView::_Changed()
{
	// Before the view is attached there is no window to tell; the text changes all the same.
	if (Window() != nullptr)
		Window()->PostMessage(fWhat);
}
