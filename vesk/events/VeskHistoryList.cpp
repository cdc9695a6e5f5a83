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
#include <Message.h>
#include <Node.h>
#include <Trace.h>
#include <TypeConstants.h>
#include <Window.h>
#include <algorithm>
#include <climits>
#include <cmath>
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

// How long one message of the window wraps rows in the background.
const bigtime_t kWrapSlice = 4000;

// How much of the directory's listing is read at a time.
const size_t kListingBytes = 256 * 1024;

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
	// One open file for the attributes, the body and, when the event has no time of its own, the
	// file's.
	BFile file(&directory, name, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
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
	int32 when = 0;
	bool timed = false;
	switch (eventType) {
		case ICQ_MSG_TEXT: {
			timed = file.ReadAttr("MAIL:when", B_TIME_TYPE, 0, &when, sizeof(when))
				== ssize_t(sizeof(when));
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
	if (!timed) {
		struct stat info;
		if (file.GetStat(&info) != B_OK)
			return nullptr;
		when = int32(info.st_ctime);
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
	fWidestMeasured(0),
	fWrapNext(INT32_MAX),
	fWrapPosted(false),
	fDrawing(false),
	fWrappingInView(false)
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
	switch (message->what) {
		case MSG_HIST_WRAP_MORE:
			fWrapPosted = false;
			_WrapMore();
			break;
		default:
			BListView::MessageReceived(message);
	}
}

void
VeskHistoryList::Draw(BRect updateRect)
{
	int32 first = IndexOf(BPoint(0, std::max(0.0f, updateRect.top)));
	if (first >= 0) {
		BFont font;
		GetFont(&font);
		bool wider = false;
		bool unwrapped = false;
		for (int32 i = first; i < CountItems(); i++) {
			VeskHistListItem* row = static_cast<VeskHistListItem*>(ItemAt(i));
			if (row->Measure(font) && row->Width() > fWidestMeasured) {
				fWidestMeasured = row->Width();
				wider = true;
			}
			unwrapped = unwrapped || !row->IsWrapped();
			if (ItemFrame(i).bottom >= updateRect.bottom)
				break;
		}
		if (wider && Window() != nullptr)
			Window()->PostMessage(MSG_HIST_ROWS_MEASURED);
		// Rows change their height only between drawings: a row come into view some other way
		// (the list grown taller) is wrapped by the next message, and drawn again.
		if (unwrapped && Window() != nullptr && !fWrapPosted) {
			fWrapPosted = true;
			Window()->PostMessage(MSG_HIST_WRAP_MORE, this);
		}
	}
	fDrawing = true;
	BListView::Draw(updateRect);
	fDrawing = false;
}

void
VeskHistoryList::ScrollTo(BPoint where)
{
	if (!fWrappingInView && !fDrawing && Window() != nullptr) {
		bool changed = _WrapInView(&where.y);
		BListView::ScrollTo(where);
		// The rows kept in view stand where they stood, but the pixels were moved with the
		// scroll.
		if (changed)
			Invalidate();
		return;
	}
	BListView::ScrollTo(where);
}

void
VeskHistoryList::SetFont(const BFont* font, uint32 mask)
{
	// A row drawing itself in a face of its own changes the font only for its drawing.
	if (fDrawing || Window() == nullptr) {
		BListView::SetFont(font, mask);
		return;
	}
	// The row at the top of the view, or the end of the list, stays in view as every row takes
	// its new height.
	int32 count = CountItems();
	float top = Bounds().top;
	int32 anchor = IndexOf(BPoint(0, top));
	float offset = anchor >= 0 ? top - ItemFrame(anchor).top : 0;
	bool atEnd = count > 0 && top > 0 && Bounds().bottom >= ItemFrame(count - 1).bottom;
	fWrappingInView = true;
	BListView::SetFont(font, mask);
	fWrappingInView = false;
	_StartWrapping();
	if (count == 0)
		return;
	if (atEnd)
		top = ItemFrame(count - 1).bottom + 1 - Bounds().Height() - 1;
	else if (anchor >= 0)
		top = ItemFrame(anchor).top + std::min(offset, ItemFrame(anchor).Height());
	_WrapInView(&top);
	top = std::max(0.0f, top);
	if (top != Bounds().top) {
		fWrappingInView = true;
		BListView::ScrollTo(BPoint(Bounds().left, top));
		fWrappingInView = false;
	}
	Invalidate();
}

bool
VeskHistoryList::_WrapInView(float* top)
{
	int32 count = CountItems();
	if (count == 0 || !static_cast<VeskHistListItem*>(ItemAt(0))->ShowsAllLines())
		return false;
	fWrappingInView = true;
	BFont font;
	GetFont(&font);
	float height = Bounds().Height();
	bool changed = false;
	// A row that shrank may bring rows before it into view: a few rounds settle it.
	for (int round = 0; round < 8; round++) {
		float total = ItemFrame(count - 1).bottom + 1;
		float y = std::clamp(*top, 0.0f, std::max(0.0f, total - height - 1));
		int32 first = std::max(int32(0), IndexOf(BPoint(0, y)));
		int32 anchor = -1;
		for (int32 i = first; i < count && ItemFrame(i).top <= y + height; i++) {
			if (static_cast<VeskHistListItem*>(ItemAt(i))->IsWrapped()) {
				anchor = i;
				break;
			}
		}
		bool atEnd = y + height + 1 >= total && y > 0;
		float anchorTop = anchor >= 0 ? ItemFrame(anchor).top : 0;
		int32 firstChanged = -1;
		float rowTop = ItemFrame(first).top;
		for (int32 i = first; i < count && rowTop <= y + height; i++) {
			VeskHistListItem* row = static_cast<VeskHistListItem*>(ItemAt(i));
			if (row->Wrap(font) && firstChanged < 0)
				firstChanged = i;
			rowTop += std::max(0.0f, ceilf(row->Height()));
		}
		if (firstChanged < 0)
			break;
		changed = true;
		RowsChanged(firstChanged);
		if (anchor >= 0)
			*top = y + ItemFrame(anchor).top - anchorTop;
		else if (atEnd)
			*top = y + ItemFrame(count - 1).bottom + 1 - total;
		else
			*top = y;
	}
	fWrappingInView = false;
	return changed;
}

void
VeskHistoryList::_StartWrapping()
{
	if (CountItems() == 0 || !static_cast<VeskHistListItem*>(ItemAt(0))->ShowsAllLines()) {
		fWrapNext = INT32_MAX;
		return;
	}
	fWrapNext = 0;
	if (!fWrapPosted && Window() != nullptr) {
		fWrapPosted = true;
		Window()->PostMessage(MSG_HIST_WRAP_MORE, this);
	}
}

void
VeskHistoryList::_WrapMore()
{
	int32 count = CountItems();
	if (count > 0 && static_cast<VeskHistListItem*>(ItemAt(0))->ShowsAllLines()) {
		// Rows in view first, then the rest from the top.
		float top = Bounds().top;
		if (_WrapInView(&top)) {
			BListView::ScrollTo(BPoint(Bounds().left, top));
			Invalidate();
		}
	}
	if (!IsWrapping())
		return;
	BFont font;
	GetFont(&font);
	// The row at the top of the view stays where it is while rows above it change height.
	float top = Bounds().top;
	int32 anchor = IndexOf(BPoint(0, top));
	float offset = anchor >= 0 ? top - ItemFrame(anchor).top : 0;
	bigtime_t until = system_time() + kWrapSlice;
	int32 firstChanged = -1;
	int32 next = fWrapNext;
	for (; next < count; next++) {
		if (static_cast<VeskHistListItem*>(ItemAt(next))->Wrap(font) && firstChanged < 0)
			firstChanged = next;
		if (next % 64 == 63 && system_time() >= until) {
			next++;
			break;
		}
	}
	if (next >= count) {
		// Rows sorted again or taken out meanwhile may have moved behind the rows done.
		next = count;
		for (int32 i = 0; i < count; i++) {
			if (!static_cast<VeskHistListItem*>(ItemAt(i))->IsWrapped()) {
				next = i;
				break;
			}
		}
	}
	fWrapNext = next < count ? next : INT32_MAX;
	if (firstChanged >= 0) {
		RowsChanged(firstChanged);
		if (anchor >= 0 && firstChanged < anchor) {
			fWrappingInView = true;
			BListView::ScrollTo(BPoint(Bounds().left, ItemFrame(anchor).top + offset));
			fWrappingInView = false;
			Invalidate();
		}
	}
	if (IsWrapping() && !fWrapPosted && Window() != nullptr) {
		fWrapPosted = true;
		Window()->PostMessage(MSG_HIST_WRAP_MORE, this);
	}
}

void
VeskHistoryList::Load()
{
	// The names, whether the listing already says each is a plain file, and its node, many at a
	// time: a listing taken up again after each batch costs the file system a search.
	struct Name {
		std::string name;
		bool plain;
		ino_t inode;
	};

	std::vector<Name> names;
	fDirectory.Rewind();
	std::vector<dirent> buffer(kListingBytes / sizeof(dirent));
	int32 count;
	while ((count = fDirectory.GetNextDirents(buffer.data(), buffer.size() * sizeof(dirent))) > 0) {
		const char* next = reinterpret_cast<const char*>(buffer.data());
		for (int32 i = 0; i < count; i++) {
			const dirent* entry = reinterpret_cast<const dirent*>(next);
			names.push_back(Name { entry->d_name, entry->d_type == DT_REG, entry->d_ino });
			next += entry->d_reclen;
		}
	}

	// Reading the files is most of the work and each is apart from the others: a long history
	// is read by a few threads side by side, each a run of files in the order of their nodes,
	// which lie side by side on the disk as the events were written. The rows then come nearly
	// in order of time too. The icons are loaded before, once.
	VeskMimeTypes icons;
	size_t workers = std::min<size_t>(kReaders, 1 + names.size() / kNamesPerReader);
	std::vector<std::vector<VeskHistListItem*>> found(workers);
	std::sort(
		names.begin(), names.end(), [](const Name& a, const Name& b) { return a.inode < b.inode; });
	auto read = [&](size_t worker) {
		size_t end = (worker + 1) * names.size() / workers;
		for (size_t i = worker * names.size() / workers; i < end; i++) {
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
