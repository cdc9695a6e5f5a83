#ifndef VESK_CONTACT_STORE_H
#define VESK_CONTACT_STORE_H

// The contacts of the user in Vesk_uin_dir: one "Person" file per contact in "contacts", its data
// in attributes, and an in-memory record of each. Indices are dense and stable until the next
// Load: Trash takes files away on disk only, and the owner loads again. Every change is written
// and synced at once. The store shows nothing: its operations answer with a status that the contact
// list turns into an alert.

#include "Person.h"

#include <SupportDefs.h>
#include <string>

const int32 kMaxContacts = 100;

// AddContact's answer when the store holds kMaxContacts already.
const status_t kContactListFull = B_NOT_ALLOWED;

// The file type of contact files and authorisation requests.
extern const char* const kPersonMimeType;

class VeskContactStore {
public:
	VeskContactStore();

	// Reads every contact file into the store, in directory order, after emptying it. A missing
	// "contacts" directory is created; one that cannot be opened gives no contacts. Files that
	// are not contacts are skipped silently; contacts past the hundredth are skipped with a
	// trace line. Returns the number of contacts.
	int32 Load();

	// Creates or rewrites the contact file "contacts/<name>" and appends the contact; *index is
	// its index. Every "/" of name becomes "\" in place. A nick of nullptr is "who?".
	// kContactListFull: the store is full and nothing was written. Any other error: the file
	// could not be made or written; nothing was added, and a file this call created is removed.
	status_t AddContact(
		char* name, uint32 uin, const char* email, const char* nick, bool auth, int32* index);

	// Store the choice in the contact's file, then in the record. B_BAD_INDEX for an index
	// outside the store; on any error the record is left as it was.
	status_t SaveNick(int32 index, bool shownick);
	status_t SaveOnlineAlert(int32 index, bool on);

	// Writes the nickname into the contact's file, then the record.
	status_t SaveNickname(int32 index, const char* nickname);

	// Moves every contact file of that UIN to the desktop's trash (the history stays); the
	// records are kept until the next Load. The first error, with the desktop's reason in
	// *reason; files trashed before it stay in the trash.
	status_t Trash(uint32 uin, std::string* reason);

	// The first contact with that UIN, or -1.
	int32 IndexOfContact(uint32 uin) const;

	// The contact granted authorisation: every contact file with that UIN is marked authorised,
	// and so is every record. Returns the number of files marked, or the first write error.
	int32 MarkAuthorised(uint32 uin);

	int32
	CountContacts() const
	{
		return fCount;
	}

	// nullptr for an index outside the store.
	const Person* ContactAt(int32 index) const;
	// The full name and nickname as the file holds them (the rows show up to 254 bytes of them).
	const char* FullName(int32 index) const;
	const char* FullNickname(int32 index) const;

	// The UINs in index order, CountContacts() of them: what is sent to the server after login.
	const uint32*
	UINs() const
	{
		return fUINs;
	}

private:
	struct FileNames {
		std::string file;
		std::string name;
		std::string nickname;
	};

	static std::string _ContactsPath();
	status_t _Append(const char* file, uint32 uin, const char* name, const char* email,
		const char* nick, bool authorised, bool onlineAlert, bool shownick);
	status_t _WriteFlag(int32 index, const char* attribute, bool value, uint32 openMode);

	Person fPerson[kMaxContacts];
	uint32 fUINs[kMaxContacts];
	FileNames fNames[kMaxContacts];
	int32 fCount;
};

#endif // VESK_CONTACT_STORE_H
