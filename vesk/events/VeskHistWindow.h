#ifndef VESK_HIST_WINDOW_H
#define VESK_HIST_WINDOW_H

// One contact's history: every stored event, with or without dates, with every line of a text or
// only the first, oldest or newest first; selected events or all of them can be deleted, which
// removes their files; selected rows are copied as text (Ctrl+C); a double-click opens an event.
// The list is read once, when the window opens.

#include <Window.h>

class BCheckBox;
class BScrollView;
class VeskHistoryList;
class VeskServer;

// Window-local codes.
const uint32 MSG_HIST_CLOSE = 'Hcls';
const uint32 MSG_HIST_DELETE = 'Hdel';
const uint32 MSG_HIST_DELETE_ALL = 'Hdla';
const uint32 MSG_HIST_SHOW_DATE = 'Hdte';
const uint32 MSG_HIST_ALL_LINES = 'Hlns';
const uint32 MSG_HIST_OLDEST_FIRST = 'Hold';
const uint32 MSG_HIST_EXPORT = 'Hexp';
// A row double-clicked (or Enter on it).
const uint32 MSG_HIST_OPEN = 'Hopn';

class VeskHistWindow : public BWindow {
public:
	// The bool is not looked at.
	VeskHistWindow(BRect frame, VeskServer*, uint32 workspaces, bool, uint32 uin);
	virtual ~VeskHistWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void FrameResized(float width, float height);

	VeskHistoryList*
	List() const
	{
		return fList;
	}

private:
	void _BuildHeadings(bool showDate);
	void _OldestFirst();
	void _AllLines();
	void _ShowDate();
	void _Delete();
	void _DeleteAll();
	void _Export();
	// The selected rows as text on the desktop's clipboard, one line each, oldest first.
	void _Copy();
	// The selected row's event: a URL opens in the browser, a text in a window of its own.
	void _OpenSelectedEvent();
	void _UpdateHorizontalScrolling();

	uint32 fUIN;
	VeskHistoryList* fList;
	BScrollView* fScroll;
	BCheckBox* fShowDate;
	BCheckBox* fAllLines;
	BCheckBox* fOldestFirst;
	BView* fBackground;
	BView* fTabs;
	// The list's width its rows were last measured at with every line shown.
	float fMeasuredWidth;
};

#endif // VESK_HIST_WINDOW_H
