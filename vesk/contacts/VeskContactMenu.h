#ifndef VESK_CONTACT_MENU_H
#define VESK_CONTACT_MENU_H

// The items of the pop-up menu "Command" that a click on a contact opens, worked out from the
// group the contact's row lies in and the contact's options. The contact list shows it and acts
// on the command of the item chosen.

#include "Person.h"

#include <SupportDefs.h>
#include <vector>

// The items that open a dialog end in an ellipsis.
extern const char* const kRenameLabel;
extern const char* const kRemoveLabel;

// The list's own commands; the others are the application's (Messages.h), which the list sends
// on with the contact's UIN.
const uint32 kMsgToggleOnlineAlert = 'CLoa';
const uint32 kMsgShowFullName = 'CLfn';
const uint32 kMsgShowNickname = 'CLnk';
const uint32 kMsgAskRename = 'CLar';
const uint32 kMsgAskRemove = 'CLrm';
// Offered nowhere yet: their items are never enabled.
const uint32 kMsgRequestChat = 'CLch';
const uint32 kMsgSendFile = 'CLsf';

enum contact_group { CONTACT_GROUP_ONLINE, CONTACT_GROUP_OFFLINE, CONTACT_GROUP_WAITING };

struct ContactMenuItem {
	// nullptr for a separator.
	const char* label;
	// What choosing it does; 0 for a separator and a submenu.
	uint32 command;
	// 0 in "Command", 1 in "Options", 2 in "Display".
	int32 depth;
	bool enabled;
	bool marked;
	// "Options" and "Display" hold the items after them of the next depth.
	bool submenu;
};

class VeskContactMenu {
public:
	VeskContactMenu(contact_group group, const Person& person);

	const std::vector<ContactMenuItem>&
	Items() const
	{
		return fItems;
	}

	// The item of that label, or nullptr.
	const ContactMenuItem* Find(const char* label) const;

private:
	std::vector<ContactMenuItem> fItems;
};

#endif // VESK_CONTACT_MENU_H
