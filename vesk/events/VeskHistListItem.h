#ifndef VESK_HIST_LIST_ITEM_H
#define VESK_HIST_LIST_ITEM_H

// One row of a contact's history: the event's icon, date and time, nickname and text. The row
// keeps what it shows, so sorting and measuring again never read the event file.

#include <ListItem.h>
#include <string>

class VeskHistListItem : public BListItem {
public:
	// when may be nullptr (time 0). Texts that are not valid UTF-8 keep their bytes as U+FFFD;
	// a nickname longer than 15 bytes and a text longer than 511 are cut between characters.
	VeskHistListItem(
		const char* nick, const int32* when, const char* text, int32 type, const char* path);
	virtual ~VeskHistListItem();

	virtual void DrawItem(BView* owner, BRect frame, bool complete = false);
	virtual void Update(BView* owner, const BFont* font);
	// "24 Dec 26 08:17, annie: Hello!": the row as a screen reader says it, date always.
	virtual std::string AccessibleName() const;

	// Removes the row's event file (never what a link points to); true when it is gone.
	bool Delete();

	// For SortItems: the two rows' times, in the order the first row's flag asks for.
	static int compare_func(const void* a, const void* b);
	// For DoForEach; each answers false so that every row is visited.
	static bool GetWidest(BListItem* item, void* widest);
	static bool ReverseSort(BListItem* item, void* oldestFirst);
	static bool ShowAllLines(BListItem* item, void* showAllLines);
	static bool ShowDate(BListItem* item, void* showDate);

	const char*
	Nick() const
	{
		return fNick;
	}

	const char*
	Text() const
	{
		return fText;
	}

	int32
	When() const
	{
		return fWhen;
	}

	int32
	Type() const
	{
		return fType;
	}

	const char*
	Path() const
	{
		return fPath.c_str();
	}

private:
	char fNick[16];
	int32 fWhen;
	char fText[512];
	int32 fType;
	std::string fPath;
	int32 fLineCount;
	bool fShowDate;
	bool fShowAllLines;
	bool fOldestFirst;
	float fWidth;
	// The text's widths at the font size they were last measured in.
	float fMeasuredSize;
	float fFirstLineWidth;
	float fWidestLine;
};

#endif // VESK_HIST_LIST_ITEM_H
