#ifndef VESK_HIST_LIST_ITEM_H
#define VESK_HIST_LIST_ITEM_H

// One row of a contact's history: the event's icon, date and time, nickname and text. The row
// keeps what it shows, so sorting and measuring again never read the event file.

#include "EventFileName.h"

#include <GraphicsDefs.h>
#include <ListItem.h>
#include <string>
#include <utility>
#include <vector>

class VeskHistListItem : public BListItem {
public:
	// when may be nullptr (time 0). Texts that are not valid UTF-8 keep their bytes as U+FFFD;
	// a nickname longer than 15 bytes and a text longer than 511 are cut between characters.
	VeskHistListItem(
		const char* nick, const int32* when, const char* text, int32 type, const char* path);
	virtual ~VeskHistListItem();

	virtual void DrawItem(BView* owner, BRect frame, bool complete = false);
	// Sets the height; the text is measured only when the row is first drawn (Measure), so a
	// long history is laid out without measuring rows nobody looks at. With every line shown a
	// row not wrapped at the list's width yet is given the height its text would likely take.
	virtual void Update(BView* owner, const BFont* font);
	// With every line shown: whether the row's height is that of its text wrapped at the width
	// and font size of the last Update.
	bool IsWrapped() const;
	// Wraps the text at that width unless it is already; true when the row's height changed.
	bool Wrap(const BFont& font);
	// "24 Dec 26 08:17, annie: Hello!": the row as a screen reader says it, date always.
	virtual std::string AccessibleName() const;
	// Measures the text in the font's size unless it was already; true when the row's width
	// changed.
	bool Measure(const BFont& font);

	// Removes the row's event file (never what a link points to); true when it is gone.
	bool Delete();

	// For SortItems: the two rows' times, and for the same time their order of arrival (by their
	// files' names), in the order the first row's flag asks for.
	static int compare_func(const void* a, const void* b);
	// For DoForEach; each answers false so that every row is visited.
	static bool GetWidest(BListItem* item, void* widest);
	static bool ReverseSort(BListItem* item, void* oldestFirst);
	static bool ShowAllLines(BListItem* item, void* showAllLines);
	static bool ShowDate(BListItem* item, void* showDate);

	// A sent event's nickname is drawn in the user's own colour, a received one's in the
	// contact's.
	void
	SetOutgoing(bool outgoing)
	{
		fOutgoing = outgoing;
	}

	bool
	IsOutgoing() const
	{
		return fOutgoing;
	}

	bool
	ShowsAllLines() const
	{
		return fShowAllLines;
	}

	bool
	IsOldestFirst() const
	{
		return fOldestFirst;
	}

	// The colours of the two nicknames.
	static rgb_color ContactColour();
	static rgb_color OwnColour();

	// The row's date ("02 Jan 27,") and time ("14:05") in local time, as drawn.
	std::string DateText() const;
	std::string TimeText() const;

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

	// The lines drawn with every line shown, as wrapped at the list's width; none before the
	// row is wrapped.
	std::vector<std::string> WrappedLines() const;

private:
	int32 _EstimatedLines() const;
	void _SetWidth();

	char fNick[16];
	int32 fWhen;
	char fText[512];
	int32 fType;
	std::string fPath;
	// Where the file's name puts it among the events of its time; rows without an event name
	// come after those with one.
	EventFileOrder fArrival;
	bool fHasArrival;
	int32 fLineCount;
	bool fShowDate;
	bool fShowAllLines;
	bool fOldestFirst;
	bool fOutgoing;
	float fWidth;
	float fLineHeight;
	// The width the text may take, the font size and the columns' scale of the last Update.
	float fAvailable;
	float fFontSize;
	float fColumnScale;
	// With every line shown: the text wrapped at this width and font size, as pieces of fText
	// (start and length), and how many lines high that makes the row (empty lines count, but
	// are not drawn).
	float fWrapWidth;
	float fWrapSize;
	std::vector<std::pair<uint16, uint16>> fPieces;
	int32 fWrappedLines;
	// The text's widths at the font size they were last measured in.
	float fMeasuredSize;
	float fFirstLineWidth;
	float fWidestLine;
};

#endif // VESK_HIST_LIST_ITEM_H
