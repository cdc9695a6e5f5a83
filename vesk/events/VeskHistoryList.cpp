#include "VeskHistoryList.h"

#include "MessageTypes.h"
#include "Utf8Copy.h"
#include "VeskHistListItem.h"
#include "VeskMimeTypes.h"
#include "VeskPreferences.h"

#include <Entry.h>
#include <File.h>
#include <Font.h>
#include <List.h>
#include <Node.h>
#include <Trace.h>
#include <TypeConstants.h>
#include <Window.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

const BPrivate::TraceArea trace("HistList:\t");

const char kEmailType[] = "text/x-email";
const char kBookmarkType[] = "application/x-vnd.Be-bookmark";
const char kPersonType[] = "application/x-person";

// What the rows read of each file.
const size_t kNickRead = 63;
const size_t kTextRead = 767;

// How many threads read a long history, and how many files make another one worth starting.
const size_t kReaders = 4;
const size_t kNamesPerReader = 500;

// The attribute's text, terminated at its first NUL or after the bytes read.
void
read_text(BNode* node, const char* name, char* buffer, size_t most)
{
	ssize_t read = node->ReadAttr(name, B_STRING_TYPE, 0, buffer, most);
	if (read >= 0)
		buffer[read] = '\0';
}

// The row of one entry of the directory; nullptr for anything but an event file. `plain` says
// the listing showed a plain file already, so only other kinds are looked at again.
VeskHistListItem*
read_row(
	const std::string& directoryPath, const BDirectory& directory, const char* name, bool plain)
{
	// Only event files: no links, no directories (the half-written events' among them).
	if (!plain) {
		struct stat info;
		BEntry entry(&directory, name, false);
		if (entry.GetStat(&info) != B_OK || !S_ISREG(info.st_mode))
			return nullptr;
	}
	// One open file for the attributes, the body and the file's own times.
	BFile file(&directory, name, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return nullptr;
	struct stat info;
	if (file.GetStat(&info) != B_OK || !S_ISREG(info.st_mode))
		return nullptr;
	char type[64] = {};
	file.ReadAttr("BEOS:TYPE", B_STRING_TYPE, 0, type, sizeof(type) - 1);
	int32 eventType;
	if (memcmp(type, kEmailType, sizeof(kEmailType)) == 0)
		eventType = ICQ_MSG_TEXT;
	else if (memcmp(type, kBookmarkType, sizeof(kBookmarkType)) == 0)
		eventType = ICQ_MSG_URL;
	else if (memcmp(type, kPersonType, sizeof(kPersonType)) == 0)
		eventType = ICQ_MSG_AUTH_REQUEST;
	else
		return nullptr;

	char nick[kNickRead + 1] = "";
	char text[kTextRead + 1] = "Unknown";
	int32 when = int32(info.st_ctime);
	switch (eventType) {
		case ICQ_MSG_TEXT: {
			int32 stored = 0;
			if (file.ReadAttr("MAIL:when", B_TIME_TYPE, 0, &stored, sizeof(stored))
				== ssize_t(sizeof(stored)))
				when = stored;
			char body[kTextRead + 1];
			ssize_t read = file.Read(body, kTextRead);
			text[0] = '\0';
			if (read > 0) {
				body[read] = '\0';
				// The text follows the date line and the blank line.
				const char* lineBreak = strchr(body, '\n');
				if (lineBreak == nullptr)
					copy_utf8(text, body, sizeof(text));
				else if (lineBreak[1] != '\0')
					copy_utf8(text, lineBreak + 2, sizeof(text));
			}
			break;
		}
		case ICQ_MSG_URL:
			read_text(&file, "META:url", text, kTextRead);
			break;
		case ICQ_MSG_AUTH_REQUEST: {
			ssize_t read = file.Read(text, kTextRead);
			if (read >= 0)
				text[read] = '\0';
			break;
		}
	}
	read_text(&file, "META:nickname", nick, kNickRead);
	std::string path = directoryPath + "/" + name;
	VeskHistListItem* row = new VeskHistListItem(nick, &when, text, eventType, path.c_str());
	char status[8] = "";
	read_text(&file, "MAIL:status", status, sizeof(status) - 1);
	row->SetOutgoing(strcmp(status, "Sent") == 0);
	return row;
}

} // namespace

VeskHistoryList::VeskHistoryList(BRect frame, const char* name, uint32 uin, list_view_type type,
	uint32 resizingMode, uint32 flags) :
	BListView(frame, name, type, resizingMode, flags),
	fUIN(uin),
	fWidestMeasured(0)
{
	char path[B_PATH_NAME_LENGTH + 16];
	snprintf(path, sizeof(path), "%s/%lu", Vesk_uin_dir, (unsigned long)uin);
	fDirPath = path;
	trace("dir = %s\n", fDirPath.c_str());
	fDirectory.SetTo(fDirPath.c_str());
	trace("dir->InitCheck = %lX\n", (unsigned long)uint32(fDirectory.InitCheck()));
	if (fDirectory.InitCheck() == B_OK)
		Load();
}

VeskHistoryList::~VeskHistoryList()
{
	for (int32 i = CountItems() - 1; i >= 0; i--)
		delete ItemAt(i);
	// The rows of a long history are megabytes, many of them taken by the reading threads in
	// pools of their own that the allocator would keep for later: they go back to the system.
	malloc_trim(0);
}

void
VeskHistoryList::MessageReceived(BMessage* message)
{
	BListView::MessageReceived(message);
}

void
VeskHistoryList::Draw(BRect updateRect)
{
	int32 first = IndexOf(BPoint(0, std::max(0.0f, updateRect.top)));
	if (first >= 0) {
		BFont font;
		GetFont(&font);
		bool wider = false;
		for (int32 i = first; i < CountItems(); i++) {
			VeskHistListItem* row = static_cast<VeskHistListItem*>(ItemAt(i));
			if (row->Measure(font) && row->Width() > fWidestMeasured) {
				fWidestMeasured = row->Width();
				wider = true;
			}
			if (ItemFrame(i).bottom >= updateRect.bottom)
				break;
		}
		if (wider && Window() != nullptr)
			Window()->PostMessage(MSG_HIST_ROWS_MEASURED);
	}
	BListView::Draw(updateRect);
}

void
VeskHistoryList::Load()
{
	// The names, and whether the listing already says each is a plain file, a batch at a time.
	struct Name {
		std::string name;
		bool plain;
	};

	std::vector<Name> names;
	fDirectory.Rewind();
	alignas(dirent) char buffer[16384];
	int32 count;
	while ((count = fDirectory.GetNextDirents(reinterpret_cast<dirent*>(buffer), sizeof(buffer)))
		> 0) {
		const char* next = buffer;
		for (int32 i = 0; i < count; i++) {
			const dirent* entry = reinterpret_cast<const dirent*>(next);
			names.push_back(Name { entry->d_name, entry->d_type == DT_REG });
			next += entry->d_reclen;
		}
	}

	// Reading the files is most of the work and each is apart from the others: a long history
	// is read by a few threads side by side. The icons are loaded before, once.
	VeskMimeTypes icons;
	size_t workers = std::min<size_t>(kReaders, 1 + names.size() / kNamesPerReader);
	std::vector<std::vector<VeskHistListItem*>> found(workers);
	auto read = [&](size_t worker) {
		for (size_t i = worker; i < names.size(); i += workers) {
			if (VeskHistListItem* row =
					read_row(fDirPath, fDirectory, names[i].name.c_str(), names[i].plain))
				found[worker].push_back(row);
		}
	};
	std::vector<std::thread> threads;
	for (size_t worker = 1; worker < workers; worker++)
		threads.emplace_back(read, worker);
	read(0);
	for (std::thread& thread : threads)
		thread.join();

	BList rows;
	for (const auto& part : found) {
		for (VeskHistListItem* row : part)
			rows.AddItem(row);
	}
	AddList(&rows);
	SortItems(VeskHistListItem::compare_func);
}

bool
VeskHistoryList::Delete()
{
	return _Delete(true);
}

bool
VeskHistoryList::DeleteAll()
{
	return _Delete(false);
}

bool
VeskHistoryList::_Delete(bool selectedOnly)
{
	std::vector<VeskHistListItem*> rows;
	std::vector<bool> chosen;
	for (int32 i = 0; i < CountItems(); i++) {
		rows.push_back(static_cast<VeskHistListItem*>(ItemAt(i)));
		chosen.push_back(!selectedOnly || ItemAt(i)->IsSelected());
	}
	// The list forgets every row first and takes back those that stay, all at once: taking rows
	// out one by one would move every row behind each of them.
	DeselectAll();
	MakeEmpty();

	BList kept;
	std::vector<VeskHistListItem*> failed;
	for (size_t i = 0; i < rows.size(); i++) {
		if (chosen[i] && rows[i]->Delete()) {
			delete rows[i];
			continue;
		}
		if (chosen[i]) {
			trace("could not remove %s\n", rows[i]->Path());
			failed.push_back(rows[i]);
		}
		kept.AddItem(rows[i]);
	}
	AddList(&kept);
	// The widest row may be gone: the next rows measured are told of again.
	fWidestMeasured = 0;
	// What could not be removed stays listed and selected, for the user to see.
	for (VeskHistListItem* row : failed)
		Select(IndexOf(row), true);
	return failed.empty();
}
