#ifndef VESK_HISTORY_LIST_H
#define VESK_HISTORY_LIST_H

// The rows of one contact's history, read once from the contact's event directory when the list
// is made: messages and URLs received and sent, and authorisation requests.

#include <Directory.h>
#include <ListView.h>
#include <string>

// Posted to the window when rows measured as they were first drawn made the widest row wider.
const uint32 MSG_HIST_ROWS_MEASURED = 'Hmsr';
// Posted by the list to itself while rows are left to wrap with every line shown.
const uint32 MSG_HIST_WRAP_MORE = 'Hwrp';

class VeskHistoryList : public BListView {
public:
	VeskHistoryList(BRect frame, const char* name, uint32 uin, list_view_type type,
		uint32 resizingMode, uint32 flags);
	virtual ~VeskHistoryList();

	virtual void MessageReceived(BMessage* message);
	// Measures the rows about to be drawn that were not measured yet, and wraps them.
	virtual void Draw(BRect updateRect);
	// Wraps the rows that come into view first, keeping in place what was in view already.
	virtual void ScrollTo(BPoint where);
	using BListView::ScrollTo;
	// Measures every row again; with every line shown the rows in view are wrapped at once and
	// the others a few at a time, between the window's other messages.
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);

	// Adds a row for every event file of the directory, sorted newest first.
	void Load();
	// Removes the selected rows' event files. A row whose file could not be removed stays,
	// selected; false when there was one.
	bool Delete();
	// The same for every row.
	bool DeleteAll();

	// Whether rows are left to wrap, with every line shown.
	bool
	IsWrapping() const
	{
		return fWrapNext < CountItems();
	}

private:
	bool _Delete(bool selectedOnly);
	// Wraps the rows in view with the list scrolled to *top, which moves so that a row already
	// wrapped stays where it was (else the last row, when the list is scrolled to its end, or
	// the first row in view); true when a row's height changed.
	bool _WrapInView(float* top);
	// Wraps rows behind fWrapNext for a few milliseconds, then posts itself the rest.
	void _WrapMore();
	void _StartWrapping();

	uint32 fUIN;
	std::string fDirPath;
	BDirectory fDirectory;
	// The widest row measured so far, as the window last heard of it.
	float fWidestMeasured;
	// Rows from this index on may be left to wrap; whether a message to wrap them is on its way.
	int32 fWrapNext;
	bool fWrapPosted;
	bool fDrawing;
	bool fWrappingInView;
};

#endif // VESK_HISTORY_LIST_H
