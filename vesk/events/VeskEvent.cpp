#include "VeskEvent.h"

#include "EventFileName.h"
#include "MessageTypes.h"
#include "Utf8Copy.h"
#include "VeskContactStore.h"
#include "VeskMimeTypes.h"
#include "VeskPreferences.h"
#include "VeskViewAuth.h"
#include "VeskViewMessage.h"
#include "VeskViewURL.h"

#include <Directory.h>
#include <Entry.h>
#include <OS.h>
#include <Trace.h>
#include <TypeConstants.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace {

const BPrivate::TraceArea trace("Event:\t");

const char kUnknown[] = "Unknown";

const char kEmailType[] = "text/x-email";
const char kBookmarkType[] = "application/x-vnd.Be-bookmark";

const char kRequestText[] = "An authorisation request was received. \nRequested reason:\n";

// The limits of the event's paths, as the desktop's tools expect them.
const size_t kDirectoryPathSize = 2048;
const size_t kFilePathSize = 1024;

// While an event is being written its file has a hidden name that no event has, and no file
// type, in a hidden directory of the user's; only the finished file becomes "Vesk-<seconds>".
const char kWorkspace[] = ".partial";
const char kTemporaryPrefix[] = ".Vesk-partial-";
const char kTemporaryFormat[] = ".Vesk-partial-%lu-%lu";
const time_t kStaleSeconds = 3600;
std::atomic<uint32> sTemporaryCounter { 0 };

// For each event directory, the place in the current second that the next event takes. Received
// events are written on the application's thread, sent ones on the send windows' threads.
std::mutex sNextNamesLock;
std::map<std::string, EventFileOrder> sNextNames;

const char*
file_type(int32 type)
{
	switch (type) {
		case ICQ_MSG_TEXT:
			return kEmailType;
		case ICQ_MSG_URL:
			return kBookmarkType;
		case ICQ_MSG_AUTH_REQUEST:
			return kPersonMimeType;
		default:
			return nullptr;
	}
}

const char*
string_or(const BMessage& message, const char* name, const char* fallback)
{
	const char* value = nullptr;
	return message.FindString(name, &value) == B_OK && value != nullptr ? value : fallback;
}

const char kFromName[] = "fromname";
const char kFromNick[] = "fromnick";
const char kToName[] = "toname";

} // namespace

VeskEvent::VeskEvent(const BMessage* message) :
	VeskEvent(message, nullptr)
{
}

void
VeskEvent::AddContactNames(BMessage* message, const VeskContactStore* contacts)
{
	if (message == nullptr || contacts == nullptr)
		return;
	const Person* from =
		contacts->ContactAt(contacts->IndexOfContact(uint32(message->FindInt32("uinfrom"))));
	const Person* to =
		contacts->ContactAt(contacts->IndexOfContact(uint32(message->FindInt32("uinto"))));
	if (from != nullptr) {
		message->AddString(kFromName, from->name);
		message->AddString(kFromNick, from->nickname);
	}
	if (to != nullptr)
		message->AddString(kToName, to->name);
}

VeskEvent::VeskEvent(const BMessage* message, const VeskContactStore* contacts) :
	fView(nullptr),
	fType(0),
	fUINFrom(0),
	fUINTo(0),
	fIncoming(false),
	fWhen(0),
	fWriteStatus(B_NO_INIT)
{
	if (message != nullptr)
		fMessage = *message;
	fType = fMessage.FindInt32("type");
	trace("Event created - type %lu\n", (unsigned long)fType);
	fIncoming = fMessage.FindBool("incoming");
	trace("incoming = %d\n", fIncoming);
	fUINFrom = uint32(fMessage.FindInt32("uinfrom"));
	trace("uinFrom = %lu\n", (unsigned long)fUINFrom);
	fUINTo = uint32(fMessage.FindInt32("uinto"));
	trace("uinTo = %lu\n", (unsigned long)fUINTo);
	const char* nick = string_or(fMessage, "nickfrom", nullptr);
	trace("nick = %s\n", nick != nullptr ? nick : "(none)");

	copy_utf8(fNickname, nick != nullptr ? nick : kUnknown, sizeof(fNickname));
	if (contacts != nullptr) {
		fMessage.RemoveName(kFromName);
		fMessage.RemoveName(kFromNick);
		fMessage.RemoveName(kToName);
		AddContactNames(&fMessage, contacts);
	}
	copy_utf8(fToName, string_or(fMessage, kToName, kUnknown), sizeof(fToName));
	copy_utf8(fFromName, string_or(fMessage, kFromName, kUnknown), sizeof(fFromName));
	// A sent event keeps the user's own nickname, which the send window put in "nickfrom".
	const char* contactNick = string_or(fMessage, kFromNick, nullptr);
	if (contactNick != nullptr && fIncoming)
		copy_utf8(fNickname, contactNick, sizeof(fNickname));

	fWriteStatus = _Write();
	if (fWriteStatus != B_OK) {
		trace("Could not store the event from %lu to %lu (error %d); it is kept in "
			  "memory only\n",
			(unsigned long)fUINFrom, (unsigned long)fUINTo, int(fWriteStatus));
	}

	if (fIncoming) {
		fView = CreateView();
		trace("CreateView = %p\n", static_cast<void*>(fView));
	}
}

VeskEvent::~VeskEvent()
{
	delete fView;
}

VeskViewBase*
VeskEvent::CreateView()
{
	switch (fType) {
		case ICQ_MSG_TEXT:
			return new VeskViewMessage(this);
		case ICQ_MSG_URL:
			return new VeskViewURL(this);
		case ICQ_MSG_AUTH_REQUEST: {
			VeskViewBase* view = new VeskViewAuth(this);
			trace("Return = %p\n", static_cast<void*>(view));
			return view;
		}
		default:
			return nullptr;
	}
}

status_t
VeskEvent::_Write()
{
	const char* type = file_type(fType);
	if (type == nullptr) {
		trace("No file for events of type %ld\n", (long)fType);
		return B_BAD_TYPE;
	}

	// The contact's directory: the sender's for a received event, the recipient's for a sent one.
	char uinText[16];
	snprintf(uinText, sizeof(uinText), "%lu", (unsigned long)(fIncoming ? fUINFrom : fUINTo));
	char directoryPath[kDirectoryPathSize];
	if (size_t(snprintf(directoryPath, sizeof(directoryPath), "%s/%s", Vesk_uin_dir, uinText))
		>= sizeof(directoryPath))
		return B_NAME_TOO_LONG;
	BDirectory directory;
	status_t status = directory.SetTo(directoryPath);
	if (status != B_OK) {
		BDirectory user(Vesk_uin_dir);
		status = user.InitCheck();
		if (status == B_OK)
			status = user.CreateDirectory(uinText, &directory);
		// Made a moment ago by another event of the same contact.
		if (status == B_FILE_EXISTS)
			status = directory.SetTo(directoryPath);
		if (status != B_OK)
			return status;
	}

	// Written in a directory of its own, beside the event directories, and moved into the
	// contact's directory once complete: a file cut short by a crash or a full disk is never
	// among the events, not even under a hidden name. Where that directory cannot be had the
	// contact's own serves, under a hidden name.
	BDirectory workspace;
	if (_Workspace(&workspace) != B_OK)
		workspace = directory;

	// The name's time; the event's own is read again just before its attributes.
	uint32 now = real_time_clock();
	char temporary[B_FILE_NAME_LENGTH];
	do {
		snprintf(temporary, sizeof(temporary), kTemporaryFormat, (unsigned long)now,
			(unsigned long)sTemporaryCounter.fetch_add(1, std::memory_order_relaxed));
		status = workspace.CreateFile(temporary, this, true);
	} while (status == B_FILE_EXISTS);
	if (status != B_OK)
		return status;

	trace("Setting Type - %s\n", type);
	status = _WriteAttributes();
	// The type goes last: an event cut short is not one of the desktop's mails.
	if (status == B_OK)
		status = _WriteText("BEOS:TYPE", type);
	if (status == B_OK)
		status = Sync();
	BEntry entry(&workspace, temporary);
	if (status == B_OK)
		status = _Publish(&entry, &directory, directoryPath, now);
	// Open on its event name from now on: the kit gives the descriptor of an idle file back and
	// opens it again by its path.
	if (status == B_OK)
		status = SetTo(&directory, fName.c_str(), B_READ_WRITE);
	if (status != B_OK) {
		Unset();
		entry.Remove();
	}
	return status;
}

status_t
VeskEvent::_Workspace(BDirectory* workspace)
{
	BDirectory user(Vesk_uin_dir);
	status_t status = user.InitCheck();
	if (status != B_OK)
		return status;
	status = workspace->SetTo(&user, kWorkspace);
	if (status == B_ENTRY_NOT_FOUND) {
		status = user.CreateDirectory(kWorkspace, workspace);
		if (status == B_FILE_EXISTS)
			status = workspace->SetTo(&user, kWorkspace);
	}
	if (status == B_OK)
		_RemoveStale(workspace);
	return status;
}

void
VeskEvent::_RemoveStale(BDirectory* workspace)
{
	// What a crash left behind is never finished: after an hour nobody is writing it any more.
	// The directory is empty but for events being written, so this costs one look.
	time_t now = time(nullptr);
	BEntry entry;
	while (workspace->GetNextEntry(&entry, false) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		time_t modified = 0;
		if (entry.GetName(name) == B_OK
			&& strncmp(name, kTemporaryPrefix, strlen(kTemporaryPrefix)) == 0
			&& entry.GetModificationTime(&modified) == B_OK && now - modified > kStaleSeconds)
			entry.Remove();
	}
	workspace->Rewind();
}

status_t
VeskEvent::_WriteAttributes()
{
	status_t status = _WriteText("META:nickname", fNickname);
	if (status != B_OK)
		return status;

	fWhen = int32(real_time_clock());
	switch (fType) {
		case ICQ_MSG_TEXT: {
			char subject[32];
			snprintf(subject, sizeof(subject), "%s ICQ message", fIncoming ? "Received" : "Sent");
			status = _WriteText("MAIL:subject", subject);
			if (status == B_OK)
				status = _WriteText("MAIL:status", fIncoming ? "New" : "Sent");
			if (status == B_OK)
				status = _WriteText("MAIL:to", fToName);
			if (status == B_OK)
				status = _WriteText("MAIL:from", fFromName);
			if (status == B_OK) {
				time_t when = fWhen;
				struct tm local;
				char date[256] = "";
				if (localtime_r(&when, &local) != nullptr)
					strftime(date, sizeof(date), "Date: %A %d %B, %Y  %I:%M %p", &local);
				// The whole text is kept, however long; readers find its end by the NUL.
				std::string body = std::string(date) + "\n\n" + string_or(fMessage, "msg", "");
				status = _WriteBody(body.c_str(), body.size() + 1);
			}
			if (status == B_OK)
				status = _WriteData("MAIL:when", B_TIME_TYPE, &fWhen, sizeof(fWhen));
			return status;
		}

		case ICQ_MSG_URL: {
			const char* url = string_or(fMessage, "url", nullptr);
			const char* description = string_or(fMessage, "desc", nullptr);
			if (url != nullptr) {
				status = _WriteText("META:url", url);
			} else {
				trace("No URL found in incoming URL message!\n");
			}
			if (status == B_OK && description != nullptr)
				status = _WriteText("META:title", description);
			return status;
		}

		case ICQ_MSG_AUTH_REQUEST: {
			status = _WriteData("VESK:uin", B_UINT32_TYPE, &fUINFrom, sizeof(fUINFrom));
			if (status == B_OK) {
				std::string name = std::string(string_or(fMessage, "first", "")) + " "
					+ string_or(fMessage, "last", "");
				status = _WriteText("META:name", name.c_str());
			}
			if (status == B_OK)
				status = _WriteText("META:email", string_or(fMessage, "email", ""));
			if (status == B_OK) {
				std::string body = std::string(kRequestText) + string_or(fMessage, "reason", "");
				status = _WriteBody(body.data(), body.size());
			}
			return status;
		}
	}
	return B_BAD_TYPE;
}

status_t
VeskEvent::_WriteText(const char* attribute, const char* text)
{
	return _WriteData(attribute, B_STRING_TYPE, text, strlen(text) + 1);
}

status_t
VeskEvent::_WriteData(const char* attribute, type_code type, const void* data, size_t length)
{
	ssize_t written = WriteAttr(attribute, type, 0, data, length);
	if (written == ssize_t(length))
		return B_OK;
	return written < 0 ? status_t(written) : B_IO_ERROR;
}

status_t
VeskEvent::_WriteBody(const void* data, size_t length)
{
	ssize_t written = WriteAt(0, data, length);
	if (written == ssize_t(length))
		return B_OK;
	return written < 0 ? status_t(written) : B_DEVICE_FULL;
}

status_t
VeskEvent::_Publish(BEntry* entry, BDirectory* directory, const char* directoryPath, uint32 now)
{
	// A move that never replaces: a name already taken, by an event of the same second, is
	// passed over for the next, so neither event overwrites the other. The place to try first
	// is remembered for each directory, so a burst tries one name an event, not one more for
	// each event before it in that second.
	EventFileOrder order { now, 0 };
	{
		std::lock_guard<std::mutex> guard(sNextNamesLock);
		auto next = sNextNames.find(directoryPath);
		if (next != sNextNames.end() && next->second.seconds == now)
			order.index = next->second.index;
	}
	// The place is only a guess where the name before it is not there (the folder was emptied,
	// or the path now leads to another folder): then the names are tried from the first.
	if (order.index > 0
		&& !BEntry(directory, event_file_name(EventFileOrder { now, order.index - 1 }).c_str())
				.Exists())
		order.index = 0;
	size_t directoryLength = strlen(directoryPath);
	for (;;) {
		std::string name = event_file_name(order);
		if (directoryLength + 1 + name.size() >= kFilePathSize)
			return B_NAME_TOO_LONG;
		status_t status = entry->MoveTo(directory, name.c_str(), false);
		if (status == B_OK) {
			fName = name;
			std::lock_guard<std::mutex> guard(sNextNamesLock);
			EventFileOrder& next = sNextNames[directoryPath];
			if (next.seconds != now || next.index <= order.index)
				next = EventFileOrder { now, order.index + 1 };
			return B_OK;
		}
		if (status != B_FILE_EXISTS)
			return status;
		if (order.index == UINT32_MAX)
			return B_NAME_IN_USE;
		order.index++;
	}
}

BBitmap*
VeskEvent::GetIcon() const
{
	switch (fType) {
		case ICQ_MSG_TEXT:
			return VeskMimeTypes::GetBitmap(MIME_ICON_EMAIL);
		case ICQ_MSG_URL:
			return VeskMimeTypes::GetBitmap(MIME_ICON_BOOKMARK);
		case ICQ_MSG_AUTH_REQUEST:
			return VeskMimeTypes::GetBitmap(MIME_ICON_PERSON);
		default:
			return nullptr;
	}
}

void
VeskEvent::SetRead()
{
	if (InitCheck() != B_OK)
		return;
	_SetRead(this);
}

bool
VeskEvent::SetRead(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	BNode node(path);
	if (node.InitCheck() != B_OK)
		return false;
	_SetRead(&node);
	return true;
}

void
VeskEvent::_SetRead(BNode* node)
{
	char type[64] = {};
	node->ReadAttr("BEOS:TYPE", B_STRING_TYPE, 0, type, sizeof(type) - 1);
	if (memcmp(type, kEmailType, sizeof(kEmailType)) != 0)
		return;
	char status[64] = {};
	node->ReadAttr("MAIL:status", B_STRING_TYPE, 0, status, sizeof(status) - 1);
	if (memcmp(status, "New", 4) == 0)
		node->WriteAttr("MAIL:status", B_STRING_TYPE, 0, "Read", 5);
}
