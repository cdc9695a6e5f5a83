#ifndef VESK_HISTORY_LIST_H
#define VESK_HISTORY_LIST_H

// The rows of one contact's history, read once from the contact's event directory when the list
// is made: messages and URLs received and sent, and authorisation requests.

#include <Directory.h>
#include <ListView.h>
#include <string>

// Posted to the window when rows measured as they were first drawn made the widest row wider.
const uint32 MSG_HIST_ROWS_MEASURED = 'Hmsr';

class VeskHistoryList : public BListView {
public:
	VeskHistoryList(BRect frame, const char* name, uint32 uin, list_view_type type,
		uint32 resizingMode, uint32 flags);
	virtual ~VeskHistoryList();

	virtual void MessageReceived(BMessage* message);
	// Measures the rows about to be drawn that were not measured yet.
	virtual void Draw(BRect updateRect);

	// Adds a row for every event file of the directory, sorted newest first.
	void Load();
	// Removes the selected rows' event files. A row whose file could not be removed stays,
	// selected; false when there was one.
	bool Delete();
	// The same for every row.
	bool DeleteAll();

private:
	bool _Delete(bool selectedOnly);

	uint32 fUIN;
	std::string fDirPath;
	BDirectory fDirectory;
	// The widest row measured so far, as the window last heard of it.
	float fWidestMeasured;
};

#endif // VESK_HISTORY_LIST_H
