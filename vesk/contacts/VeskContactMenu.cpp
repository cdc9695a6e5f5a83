/*
 * Builds the flat item list from which the contact list makes its pop-up menu: the constructor
 * fixes order, nesting and state from the group and the contact's options, and Find looks an item
 * up by its label. The order carries meaning, since a submenu entry must come before the items one
 * depth below it.
 */
#include "VeskContactMenu.h"

#include "Messages.h"

#include <cstring>

const char* const kRenameLabel = "Rename\xE2\x80\xA6";
const char* const kRemoveLabel = "Remove\xE2\x80\xA6";

VeskContactMenu::VeskContactMenu(contact_group group, const Person& person)
{
	const bool waiting = group == CONTACT_GROUP_WAITING;
	// Chat and files are not offered anywhere yet.
	fItems = {
		{ "Send Message", MSG_SEND_MESSAGE, 0, true, false, false },
		{ "Send URL", MSG_SEND_URL, 0, !waiting, false, false },
		{ nullptr, 0, 0, true, false, false },
		{ "Request Chat", kMsgRequestChat, 0, false, false, false },
		{ "Send File", kMsgSendFile, 0, false, false, false },
		{ nullptr, 0, 0, true, false, false },
		{ "Contact History", MSG_CONTACT_HISTORY, 0, true, false, false },
		{ "Contact Info", MSG_CONTACT_INFO, 0, true, false, false },
		{ kRenameLabel, kMsgAskRename, 0, true, false, false },
		{ kRemoveLabel, kMsgAskRemove, 0, true, false, false },
		{ nullptr, 0, 0, true, false, false },
		{ "Options", 0, 0, true, false, true },
		{ "Online Alert", kMsgToggleOnlineAlert, 1, !waiting, person.onlinealert, false },
		{ "Display", 0, 1, !waiting, false, true },
		{ "Full Name", kMsgShowFullName, 2, !waiting, !person.shownick, false },
		{ "Nickname", kMsgShowNickname, 2, !waiting, person.shownick, false },
	};
	// Depth 0 after items of depth 2 puts this entry back into "Command" itself.
	if (waiting)
		fItems.push_back({ "Re-request Authorisation", MSG_REREQUEST_AUTH, 0, true, false, false });
}

// Separators are passed over; the result points into fItems, so it lives no longer than this
// object.
const ContactMenuItem*
VeskContactMenu::Find(const char* label) const
{
	for (const ContactMenuItem& item : fItems) {
		if (item.label != nullptr && label != nullptr && strcmp(item.label, label) == 0)
			return &item;
	}
	return nullptr;
}
