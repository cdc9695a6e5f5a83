/*
 * Keeps contacts as attributes of files in one directory and mirrors up to kMaxContacts of them in
 * three arrays that share an index: the record, the UIN and the uncut texts with the file name.
 * Load fills the arrays through _Append, as does AddContact once its file is written. The save
 * operations write and sync the file first and touch memory only when that succeeded, so a failed
 * write leaves the old value showing. Trash changes the disk alone, and a Load must follow it.
 */
#include "VeskContactStore.h"

#include "DesktopTrash.h"
#include "Utf8Copy.h"
#include "VeskPreferences.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Node.h>
#include <Trace.h>
#include <TypeConstants.h>
#include <cstdio>
#include <cstring>

const char* const kPersonMimeType = "application/x-person";

namespace {

const BPrivate::TraceArea trace("List:\t");

const char kContactsDirectory[] = "contacts";
const char kNoNickname[] = "who?";

const char kTypeAttribute[] = "BEOS:TYPE";
const char kUINAttribute[] = "VESK:uin";
const char kNameAttribute[] = "META:name";
const char kEmailAttribute[] = "META:email";
const char kNicknameAttribute[] = "META:nickname";
const char kAuthorisedAttribute[] = "VESK:authorised";
const char kOnlineAlertAttribute[] = "VESK:onlinealert";
const char kShowNickAttribute[] = "META:shownick";

// The most a loaded text attribute is read to; the file may hold more, which is then cut here.
const size_t kTypeLength = 1024;
const size_t kNameLength = 1023;
const size_t kEmailLength = 1024;
const size_t kNicknameLength = 1023;

// A text attribute into an emptied buffer of length + 1 bytes, always terminated; missing or
// unreadable reads as the empty string.
std::string
read_text(const BNode& node, const char* attribute, size_t length)
{
	std::string buffer(length + 1, '\0');
	ssize_t count = node.ReadAttr(attribute, B_STRING_TYPE, 0, buffer.data(), length);
	if (count <= 0)
		return std::string();
	// The stored text normally includes its NUL: "Ann" comes back as count 4 and is trimmed to 3.
	// The bound of count covers an attribute stored without one.
	buffer.resize(strnlen(buffer.c_str(), size_t(count)));
	return buffer;
}

// A missing attribute, or one that cannot be read, counts as false; a byte other than 0 counts as
// true.
bool
read_flag(const BNode& node, const char* attribute)
{
	uint8 value = 0;
	return node.ReadAttr(attribute, B_BOOL_TYPE, 0, &value, 1) == 1 && value != 0;
}

bool
is_contact_type(const BNode& node)
{
	return read_text(node, kTypeAttribute, kTypeLength) == kPersonMimeType;
}

// Turns the byte count of WriteAttr into a status: a negative count is the error code itself, and
// a short write becomes B_IO_ERROR.
status_t
write_status(ssize_t written, size_t expected)
{
	if (written == ssize_t(expected))
		return B_OK;
	return written < 0 ? status_t(written) : B_IO_ERROR;
}

status_t
write_text(BNode& node, const char* attribute, const char* text)
{
	// The NUL is written too, so "Ann" takes 4 bytes and an empty text still stores 1.
	size_t length = strlen(text) + 1;
	return write_status(node.WriteAttr(attribute, B_STRING_TYPE, 0, text, length), length);
}

status_t
write_flag(BNode& node, const char* attribute, bool value)
{
	uint8 byte = value ? 1 : 0;
	return write_status(node.WriteAttr(attribute, B_BOOL_TYPE, 0, &byte, 1), 1);
}

} // namespace

VeskContactStore::VeskContactStore() :
	fPerson(),
	fUINs(),
	fCount(0)
{
}

std::string
VeskContactStore::_ContactsPath()
{
	return std::string(Vesk_uin_dir) + "/" + kContactsDirectory;
}

int32
VeskContactStore::Load()
{
	// Emptied before anything can fail, so an early return leaves no contact from the previous
	// Load within reach.
	fCount = 0;

	BDirectory user;
	BDirectory contacts;
	status_t status = user.SetTo(Vesk_uin_dir);
	if (status == B_OK) {
		status = contacts.SetTo(&user, kContactsDirectory);
		if (status == B_ENTRY_NOT_FOUND) {
			trace("Creating directory = '%s/%s'\n", Vesk_uin_dir, kContactsDirectory);
			// CreateDirectory also opens the new directory in contacts, so the loop below simply
			// finds it empty.
			status = user.CreateDirectory(kContactsDirectory, &contacts);
		}
	}
	if (status != B_OK) {
		trace("Could not open '%s/%s' (error %d)\n", Vesk_uin_dir, kContactsDirectory, int(status));
		return 0;
	}

	BEntry entry;
	while (contacts.GetNextEntry(&entry, false) == B_OK) {
		BNode node(&entry);
		if (node.InitCheck() != B_OK || !is_contact_type(node))
			continue;
		uint32 uin = 0;
		if (node.ReadAttr(kUINAttribute, B_UINT32_TYPE, 0, &uin, sizeof(uin)) < 1)
			continue;

		char file[B_FILE_NAME_LENGTH];
		if (entry.GetName(file) != B_OK)
			continue;
		// Goes on instead of stopping, so that each contact file left out gets its own trace line.
		if (fCount == kMaxContacts) {
			trace("The list holds %d contacts; '%s' is not loaded\n", int(kMaxContacts), file);
			continue;
		}
		std::string name = read_text(node, kNameAttribute, kNameLength);
		std::string email = read_text(node, kEmailAttribute, kEmailLength);
		std::string nickname = read_text(node, kNicknameAttribute, kNicknameLength);
		// The file name is passed apart from the name attribute because the two may differ, and
		// later writes go by the file name.
		_Append(file, uin, name.c_str(), email.c_str(), nickname.c_str(),
			read_flag(node, kAuthorisedAttribute), read_flag(node, kOnlineAlertAttribute),
			read_flag(node, kShowNickAttribute));
	}
	return fCount;
}

// Fills the same index in all three arrays. A 60-letter ASCII name is cut to 49 bytes in the
// Person, whose field has 50, but stays whole in fNames. fCount grows last, when the entry is
// complete.
status_t
VeskContactStore::_Append(const char* file, uint32 uin, const char* name, const char* email,
	const char* nick, bool authorised, bool onlineAlert, bool shownick)
{
	if (fCount >= kMaxContacts)
		return kContactListFull;
	Person& person = fPerson[fCount];
	// Clears what an earlier Load may have left in this slot.
	person = Person();
	person.uin = uin;
	copy_utf8(person.name, name, sizeof(person.name));
	copy_utf8(person.nickname, nick, sizeof(person.nickname));
	copy_utf8(person.email, email, sizeof(person.email));
	person.authorised = authorised;
	person.onlinealert = onlineAlert;
	person.shownick = shownick;
	fUINs[fCount] = uin;
	fNames[fCount] = FileNames { file, name, nick };
	fCount++;
	return B_OK;
}

status_t
VeskContactStore::AddContact(
	char* name, uint32 uin, const char* email, const char* nick, bool auth, int32* index)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (nick == nullptr)
		nick = kNoNickname;
	if (email == nullptr)
		email = "";
	// A slash would be taken as a directory separator in the file name. The caller's buffer is
	// changed, so "a/b" is "a\b" for the caller as well, and in the name attribute.
	for (char* slash = strchr(name, '/'); slash != nullptr; slash = strchr(slash + 1, '/'))
		*slash = '\\';
	// Tested before the disk is touched; left to _Append alone, a full store would be noticed only
	// after the file was made.
	if (fCount >= kMaxContacts)
		return kContactListFull;

	BDirectory contacts(_ContactsPath().c_str());
	status_t status = contacts.InitCheck();
	if (status != B_OK)
		return status;

	// Exclusively first, to know whether a failed write leaves a file of ours to take away; a
	// contact of the same name is then rewritten in place, as the user asked.
	BFile file;
	bool created = true;
	status = file.SetTo(&contacts, name, B_CREATE_FILE | B_FAIL_IF_EXISTS | B_WRITE_ONLY);
	if (status == B_FILE_EXISTS) {
		created = false;
		status = file.SetTo(&contacts, name, B_CREATE_FILE | B_WRITE_ONLY);
	}
	if (status != B_OK)
		return status;

	status = write_text(file, kTypeAttribute, kPersonMimeType);
	if (status == B_OK) {
		status = write_status(
			file.WriteAttr(kUINAttribute, B_UINT32_TYPE, 0, &uin, sizeof(uin)), sizeof(uin));
	}
	if (status == B_OK)
		status = write_text(file, kNameAttribute, name);
	if (status == B_OK)
		status = write_text(file, kEmailAttribute, email);
	if (status == B_OK)
		status = write_text(file, kNicknameAttribute, nick);
	if (status == B_OK)
		status = write_flag(file, kAuthorisedAttribute, auth);
	if (status == B_OK)
		status = write_flag(file, kOnlineAlertAttribute, false);
	if (status == B_OK)
		status = file.Sync();
	// The first failed step skips the rest and ends here. The file is closed before its entry is
	// removed, and a file that existed before this call is kept.
	if (status != B_OK) {
		file.Unset();
		if (created) {
			BEntry entry(&contacts, name);
			entry.Remove();
		}
		return status;
	}

	// Shown by nickname from the start: "who?" counts as one.
	status = _Append(name, uin, name, email, nick, auth, false, nick[0] != '\0');
	// _Append has just raised fCount, so the new contact is the last one. On an error *index stays
	// untouched.
	if (status == B_OK && index != nullptr)
		*index = fCount - 1;
	return status;
}

// Writes one flag to disk and leaves the record to the caller, which updates it only on B_OK.
// openMode decides about a missing file: B_CREATE_FILE makes it, without that the call fails.
status_t
VeskContactStore::_WriteFlag(int32 index, const char* attribute, bool value, uint32 openMode)
{
	if (index < 0 || index >= fCount)
		return B_BAD_INDEX;
	// By the name of the file the contact was read from or written to, which the record's name
	// (cut to its field) need not be.
	BDirectory contacts(_ContactsPath().c_str());
	status_t status = contacts.InitCheck();
	if (status != B_OK)
		return status;
	BFile file(&contacts, fNames[index].file.c_str(), openMode);
	status = file.InitCheck();
	if (status == B_OK)
		status = write_flag(file, attribute, value);
	if (status == B_OK)
		status = file.Sync();
	return status;
}

status_t
VeskContactStore::SaveNick(int32 index, bool shownick)
{
	status_t status = _WriteFlag(index, kShowNickAttribute, shownick, B_CREATE_FILE | B_WRITE_ONLY);
	if (status == B_OK)
		fPerson[index].shownick = shownick;
	return status;
}

status_t
VeskContactStore::SaveOnlineAlert(int32 index, bool on)
{
	status_t status = _WriteFlag(index, kOnlineAlertAttribute, on, B_WRITE_ONLY);
	if (status == B_OK)
		fPerson[index].onlinealert = on;
	return status;
}

status_t
VeskContactStore::SaveNickname(int32 index, const char* nickname)
{
	if (index < 0 || index >= fCount)
		return B_BAD_INDEX;
	if (nickname == nullptr)
		return B_BAD_VALUE;
	BDirectory contacts(_ContactsPath().c_str());
	status_t status = contacts.InitCheck();
	if (status != B_OK)
		return status;
	BFile file(&contacts, fNames[index].file.c_str(), B_WRITE_ONLY);
	status = file.InitCheck();
	if (status == B_OK)
		status = write_text(file, kNicknameAttribute, nickname);
	if (status == B_OK)
		status = file.Sync();
	if (status != B_OK)
		return status;
	// The file and fNames get the whole nickname, the record the part that fits its field.
	copy_utf8(fPerson[index].nickname, nickname, sizeof(fPerson[index].nickname));
	fNames[index].nickname = nickname;
	return B_OK;
}

// Goes through all records because several files can carry the same UIN. A UIN without a record
// gives B_OK.
status_t
VeskContactStore::Trash(uint32 uin, std::string* reason)
{
	for (int32 index = 0; index < fCount; index++) {
		if (fUINs[index] != uin)
			continue;
		std::string path = _ContactsPath() + "/" + fNames[index].file;
		status_t status = move_to_trash(path.c_str(), reason);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// With several files of one UIN the lowest index wins; the contact list relies on this, as it
// makes a row for that index alone.
int32
VeskContactStore::IndexOfContact(uint32 uin) const
{
	for (int32 index = 0; index < fCount; index++) {
		if (fUINs[index] == uin)
			return index;
	}
	return -1;
}

// Walks the directory and not the records, so that files Load left out for lack of room are marked
// too. A failed file does not stop the others; the first error is kept and returned in place of
// the count. Error codes are negative, so the caller can tell them from a count.
int32
VeskContactStore::MarkAuthorised(uint32 uin)
{
	BDirectory contacts(_ContactsPath().c_str());
	status_t status = contacts.InitCheck();
	if (status != B_OK)
		return status;

	int32 marked = 0;
	status_t firstError = B_OK;
	BEntry entry;
	while (contacts.GetNextEntry(&entry, false) == B_OK) {
		// A node, not a file opened for writing: attributes need no write access to the data,
		// and opening whatever lies in the directory (a FIFO) must not block.
		BNode node(&entry);
		uint32 fileUIN = 0;
		if (node.InitCheck() != B_OK || !is_contact_type(node)
			|| node.ReadAttr(kUINAttribute, B_UINT32_TYPE, 0, &fileUIN, sizeof(fileUIN))
				!= sizeof(fileUIN)
			|| fileUIN != uin)
			continue;
		status = write_flag(node, kAuthorisedAttribute, true);
		if (status == B_OK)
			status = node.Sync();
		if (status == B_OK)
			marked++;
		else if (firstError == B_OK)
			firstError = status;
	}
	// The records follow even when a file could not be written, so the running list treats the
	// contact as authorised.
	for (int32 index = 0; index < fCount; index++) {
		if (fUINs[index] == uin)
			fPerson[index].authorised = true;
	}
	return firstError != B_OK ? firstError : marked;
}

const Person*
VeskContactStore::ContactAt(int32 index) const
{
	return index >= 0 && index < fCount ? &fPerson[index] : nullptr;
}

// The pointer leads into the stored string and holds until the next Load replaces that entry.
const char*
VeskContactStore::FullName(int32 index) const
{
	return index >= 0 && index < fCount ? fNames[index].name.c_str() : "";
}

const char*
VeskContactStore::FullNickname(int32 index) const
{
	return index >= 0 && index < fCount ? fNames[index].nickname.c_str() : "";
}
