#ifndef VESK_LIST_ITEM_H
#define VESK_LIST_ITEM_H

// One contact's row in the contact list: its status icon and its name (or nickname) drawn in the
// colour of its status.

#include <GraphicsDefs.h>
#include <ListItem.h>
#include <SupportDefs.h>
#include <string>

class VeskListItem : public BListItem {
public:
	// Behind a selected row.
	static const rgb_color kSelectedBackground;

	VeskListItem(int32 status, const char* name, const char* nick, bool shownick);
	virtual ~VeskListItem();

	virtual void SetText(const char* text);
	virtual void SetStatus(int32 status);
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false);
	// "Bert, on line": the name the row shows and its status, as a screen reader says them.
	virtual std::string AccessibleName() const;

	// Shows the nickname (when it is not empty) or the full name.
	void ShowNick(bool show);
	void SetNickname(const char* nick);

	int32
	Status() const
	{
		return fStatus;
	}

	const char*
	Text() const
	{
		return fText;
	}

private:
	void _ApplyDisplayRule();

	static const size_t kTextSize = 255;

	char fName[kTextSize];
	char fNickname[kTextSize];
	bool fShowNick;
	char fText[kTextSize];
	int32 fStatus;
};

#endif // VESK_LIST_ITEM_H
