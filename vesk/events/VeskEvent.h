#ifndef VESK_EVENT_H
#define VESK_EVENT_H

// One stored event: a message, URL or authorisation request received, or a message or URL sent.
// Constructing one writes its file, "Vesk-<seconds>" in the contact's event directory (the
// contact's UIN inside Vesk_uin_dir), with the data in typed attributes; the object then stays
// open read-write on it. The file's type is the desktop's own (mail, bookmark, person), so its
// file tools list and open these files.
//
// The file is written under a hidden temporary name in a directory of its own and only then moved
// to its event name, so a crash or a full disk never leaves a half-written event among the events.
// When the file cannot be written the failure is traced and InitCheck() says why; the event's texts
// are kept in memory either way, so a received event can still be shown.

#include <File.h>
#include <Message.h>
#include <string>

class BDirectory;
class BEntry;
class BBitmap;
class VeskViewBase;
class VeskContactStore;

class VeskEvent : public BFile {
public:
	// Fields read: "type", "incoming", "uinfrom", "uinto", "nickfrom", then "msg" (type 1),
	// "url" and "desc" (type 4) or "first", "last", "email" and "reason" (type 6). Names and
	// nicknames come from contacts, which may be nullptr (every UIN unknown).
	VeskEvent(const BMessage* message, const VeskContactStore* contacts);
	// The same, with the names the message carries ("fromname", "fromnick", "toname", as
	// AddContactNames puts them), so that no loop reads another loop's contact list.
	VeskEvent(const BMessage* message);
	virtual ~VeskEvent();

	// Copies into the message the names of its two contacts found in contacts, for an event
	// made later or on another thread; the caller holds the lock that guards contacts.
	static void AddContactNames(BMessage* message, const VeskContactStore* contacts);

	// A new view of the event for the incoming events window: VeskViewMessage, VeskViewURL or
	// VeskViewAuth for types 1, 4 and 6, nullptr for any other. The constructor keeps one for a
	// received event.
	VeskViewBase* CreateView();

	// The received event's view (owned by the event); nullptr for a sent one.
	VeskViewBase*
	GetView() const
	{
		return fView;
	}

	// The shared icon of the event's file type (never deleted by the caller); nullptr for a
	// type that has no file.
	BBitmap* GetIcon() const;

	uint32
	GetUINFrom() const
	{
		return fUINFrom;
	}

	int32
	Type() const
	{
		return fType;
	}

	// B_OK once the file is written; the write's error otherwise (BFile::InitCheck is then the
	// same error, or B_NO_INIT).
	status_t
	WriteStatus() const
	{
		return fWriteStatus;
	}

	// The event's file name ("Vesk-<seconds>", with the dots or the counter that keep the
	// events of one second apart, EventFileName.h); empty when none was written.
	const char*
	Name() const
	{
		return fName.c_str();
	}

	// What the file holds, kept for the views: the nickname (at most 31 bytes), the message
	// text (type 1) or request reason (type 6), the URL and description (type 4), the names of
	// the two contacts ("Unknown" when not in the list) and the event's time.
	const char*
	Nickname() const
	{
		return fNickname;
	}

	const BMessage&
	Message() const
	{
		return fMessage;
	}

	const char*
	FromName() const
	{
		return fFromName;
	}

	int32
	When() const
	{
		return fWhen;
	}

	// A received message not seen before becomes read ("MAIL:status" "New" to "Read"); any
	// other event or status is left as it is.
	void SetRead();
	// The same for the event file at that path, as an answer given elsewhere (a desktop
	// notification) marks it; false when there is no such file.
	static bool SetRead(const char* path);

private:
	static void _SetRead(BNode* node);
	status_t _Write();
	status_t _WriteAttributes();
	status_t _WriteText(const char* attribute, const char* text);
	status_t _WriteData(const char* attribute, type_code type, const void* data, size_t length);
	status_t _WriteBody(const void* data, size_t length);
	status_t _Workspace(BDirectory* workspace);
	static void _RemoveStale(BDirectory* workspace);
	status_t _Publish(BEntry* entry, BDirectory* directory, const char* directoryPath, uint32 now);

	VeskViewBase* fView;
	int32 fType;
	uint32 fUINFrom;
	uint32 fUINTo;
	bool fIncoming;
	BMessage fMessage;
	char fNickname[32];
	char fFromName[50];
	char fToName[50];
	int32 fWhen;
	std::string fName;
	status_t fWriteStatus;
};

#endif // VESK_EVENT_H
