#include "VeskContactMenu.h"

#include <cstring>

const char* const kRenameLabel = "Rename\xE2\x80\xA6";
const char* const kRemoveLabel = "Remove\xE2\x80\xA6";

VeskContactMenu::VeskContactMenu(contact_group group, const Person& person)
{
	const bool waiting = group == CONTACT_GROUP_WAITING;
	// Chat and files are not offered anywhere yet.
	fItems = {
		{ "Send Message", 0, true, false, false },
		{ "Send URL", 0, !waiting, false, false },
		{ nullptr, 0, true, false, false },
		{ "Request Chat", 0, false, false, false },
		{ "Send File", 0, false, false, false },
		{ nullptr, 0, true, false, false },
		{ "Contact History", 0, true, false, false },
		{ "Contact Info", 0, true, false, false },
		{ kRenameLabel, 0, true, false, false },
		{ kRemoveLabel, 0, true, false, false },
		{ nullptr, 0, true, false, false },
		{ "Options", 0, true, false, true },
		{ "Online Alert", 1, !waiting, person.onlinealert, false },
		{ "Display", 1, !waiting, false, true },
		{ "Full Name", 2, !waiting, !person.shownick, false },
		{ "Nickname", 2, !waiting, person.shownick, false },
	};
	if (waiting)
		fItems.push_back({ "Re-request Authorisation", 0, true, false, false });
}

const ContactMenuItem*
VeskContactMenu::Find(const char* label) const
{
	for (const ContactMenuItem& item : fItems) {
		if (item.label != nullptr && label != nullptr && strcmp(item.label, label) == 0)
			return &item;
	}
	return nullptr;
}
