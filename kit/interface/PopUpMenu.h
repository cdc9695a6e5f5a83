#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

// A menu that opens where the program asks, typically at a click. Go() shows it with its left
// top at a screen point. Synchronous, it returns the chosen item (NULL when the menu was
// dismissed); from a window's thread that window keeps drawing and the other windows stay live
// meanwhile. Asynchronous, it returns NULL at once.
//
// deliversMessage: the chosen item also sends its message. openAnyway: the menu stays open when
// the button that opened it is released without choosing; clickToOpen (screen coordinates): so
// does a release inside it. A quick click without moving always leaves the menu open.

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
		menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BPopUpMenu();

	BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
		bool asynchronous = false);
	BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
		bool asynchronous = false);

	// An asynchronous pop-up deletes itself once it has closed.
	void SetAsyncAutoDestruct(bool on);
	bool AsyncAutoDestruct() const;

private:
	bool fAutoDestruct;
};

#endif // _POP_UP_MENU_H
