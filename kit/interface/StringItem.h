#ifndef _STRING_ITEM_H
#define _STRING_ITEM_H

// A row showing one line of text, greyed when disabled.

#include <ListItem.h>
#include <string>

class BStringItem : public BListItem {
public:
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BStringItem();

	virtual void DrawItem(BView* owner, BRect frame, bool complete = false);
	virtual void SetText(const char* text);
	const char* Text() const;
	virtual void Update(BView* owner, const BFont* font);

private:
	std::string fText;
	float fBaselineOffset;
};

#endif // _STRING_ITEM_H
