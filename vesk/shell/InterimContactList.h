#ifndef INTERIM_CONTACT_LIST_H
#define INTERIM_CONTACT_LIST_H

// PLACEHOLDER until VeskList (the outline list of contacts with its icons and pop-up menu) is
// in the tree: the contact store drawn as plain rows under the three groups, with the
// operations the application and the main window call on the contact list. When VeskList
// lands, ContactList.h names it instead and this file goes.

#include "VeskContactStore.h"

#include <View.h>

class BWindow;

class InterimContactList : public BView, public VeskContactStore {
public:
	// Loads the contacts of Vesk_uin_dir; every contact starts offline.
	InterimContactList(BRect frame, const char* name);
	virtual ~InterimContactList();

	virtual void Draw(BRect updateRect);

	// The contact's status; an authorised contact going to 0 with its online alert on shows
	// "<nickname> is Online". An unknown UIN changes nothing.
	void SetStatus(uint32 uin, int32 status);
	// Every authorised contact to "Offline" (-1); those waiting for authorisation keep theirs.
	void SetAllOffline();
	// Adds through the store and puts the new contact in its group (offline).
	status_t AddContact(char* name, uint32 uin, const char* email, const char* nick, bool auth);
	// The authorised flag of every record of that UIN (the application writes the files).
	void SetAuthorised(uint32 uin);

	int32 StatusAt(int32 index) const;
	// Group rows and contact rows: what the window's height limit is made from.
	int32 CountRows() const;

	// The contact's history window, kept from its opening until it reports closing.
	BWindow* HistoryWindowAt(int32 index) const;
	void SetHistoryWindowAt(int32 index, BWindow* window);

	// The group a status puts a contact in: 0 "Online", 1 "Offline", 2 "Waiting".
	static int32 GroupOf(int32 status, bool authorised);

private:
	void _DrawGroup(int32 group, const char* title, float* y, float lineHeight);

	int32 fStatus[kMaxContacts];
	BWindow* fHistory[kMaxContacts];
};

#endif // INTERIM_CONTACT_LIST_H
