#ifndef VESK_CONTACT_ITEM_H
#define VESK_CONTACT_ITEM_H

// One search hit in the results window: the user's UIN, nickname, names and e-mail address,
// and whether they can be added without asking for authorisation.

#include <ListItem.h>

// Each text of a hit is kept in this many bytes; a longer one is cut at a character boundary.
const size_t kContactTextSize = 50;

class VeskContactItem : public BListItem {
public:
	VeskContactItem(int32 uin, const char* nick, const char* first, const char* last,
		const char* email, bool allow);

	virtual void DrawItem(BView* owner, BRect frame, bool complete = false);

	// How wide a row must be for every column to show its full width in the owner's font.
	static float RowWidth(const BView* owner);

	int32 uin;
	char nick[kContactTextSize];
	char first[kContactTextSize];
	char last[kContactTextSize];
	char email[kContactTextSize];
	bool allow;
};

#endif // VESK_CONTACT_ITEM_H
