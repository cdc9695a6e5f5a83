#include "VeskHistoryExporter.h"

#include "DisplayText.h"
#include "EventFileName.h"
#include "MessageTypes.h"
#include "VeskPreferences.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Node.h>
#include <TypeConstants.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read compares these whole with a file's "BEOS:TYPE" to choose which attributes and which part of
// the body to take; a file of another type is skipped.
const char kEmailType[] = "text/x-email";
const char kBookmarkType[] = "application/x-vnd.Be-bookmark";
const char kPersonType[] = "application/x-person";

// An event file is a few hundred bytes; anything far larger is not one of ours and is read only
// this far.
const off_t kMostBody = 1 << 20;

// Addresses in the mailbox: ICQ users have numbers, not mail addresses.
const char kAddressDomain[] = "uin.icq";

// The attribute's text up to its first NUL, as valid UTF-8; empty when absent.
std::string
read_text(BNode& node, const char* name)
{
	attr_info info;
	if (node.GetAttrInfo(name, &info) != B_OK || info.size <= 0)
		return std::string();
	// The size comes from the file, so the buffer is capped at kMostBody before it is allocated; a
	// longer attribute is cut there.
	std::vector<char> bytes(size_t(std::min<off_t>(info.size, kMostBody)));
	ssize_t read = node.ReadAttr(name, B_STRING_TYPE, 0, bytes.data(), bytes.size());
	if (read <= 0)
		return std::string();
	return display_text(bytes.data(), size_t(read));
}

// The first kMostBody bytes of the file, or an empty vector when it cannot be opened, sized or
// read or has nothing in it. The caller can't tell these apart, so such an event is still listed,
// with empty text.
std::vector<char>
read_body(BFile* file)
{
	off_t size = 0;
	std::vector<char> body;
	if (file->InitCheck() != B_OK || file->GetSize(&size) != B_OK || size <= 0)
		return body;
	body.resize(size_t(std::min(size, kMostBody)));
	ssize_t read = file->ReadAt(0, body.data(), body.size());
	// Shrinks to the bytes really read, so a short read leaves no zero bytes at the end and a
	// failed one leaves nothing.
	body.resize(read > 0 ? size_t(read) : 0);
	return body;
}

const char*
type_name(int32 type)
{
	switch (type) {
		case ICQ_MSG_TEXT:
			return "message";
		case ICQ_MSG_URL:
			return "url";
		// Read stores three types only, so what remains here is ICQ_MSG_AUTH_REQUEST.
		default:
			return "authorization-request";
	}
}

const char*
direction_name(VeskHistoryExporter::direction way)
{
	switch (way) {
		case VeskHistoryExporter::DIRECTION_RECEIVED:
			return "received";
		case VeskHistoryExporter::DIRECTION_SENT:
			return "sent";
		default:
			return "unknown";
	}
}

std::string
address(uint32 uin)
{
	return (uin != 0 ? std::to_string(uin) : std::string("unknown")) + "@" + kAddressDomain;
}

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. Missing
// bytes at the end count as zero and their digits become '=': "Hi" is 0x486900 and gives "SGk=".
// The uint8 casts keep bytes from 0x80 up from being sign-extended into the other bits.
void
append_base64(const std::string& bytes, size_t start, size_t length, std::string* out)
{
	static const char kDigits[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	for (size_t i = 0; i < length; i += 3) {
		uint32 chunk = uint8(bytes[start + i]) << 16;
		if (i + 1 < length)
			chunk |= uint8(bytes[start + i + 1]) << 8;
		if (i + 2 < length)
			chunk |= uint8(bytes[start + i + 2]);
		out->push_back(kDigits[(chunk >> 18) & 63]);
		out->push_back(kDigits[(chunk >> 12) & 63]);
		out->push_back(i + 1 < length ? kDigits[(chunk >> 6) & 63] : '=');
		out->push_back(i + 2 < length ? kDigits[chunk & 63] : '=');
	}
}

// A display name for a header: quoted when plain printable ASCII, else as UTF-8 encoded words of
// whole characters, so neither a non-ASCII nickname nor a line break in one can break the header.
std::string
header_name(const std::string& name)
{
	bool plain = true;
	for (unsigned char c : name)
		plain = plain && c >= 0x20 && c < 0x7F;
	std::string out;
	if (plain) {
		out = "\"";
		for (char c : name) {
			// Inside a quoted string a quote or backslash needs a backslash before it, or the name
			// would end early: Al "X" becomes "Al \"X\"".
			if (c == '"' || c == '\\')
				out += '\\';
			out += c;
		}
		return out + "\"";
	}
	// At most 45 bytes a word keeps each within the 75 characters a word may have.
	size_t start = 0;
	while (start < name.size()) {
		// 45 bytes make 60 Base64 digits, 72 characters with the "=?UTF-8?B?" and "?=" around
		// them. If the cut falls inside a character, end steps back to its first byte: with a
		// two-byte character at 44 and 45 the word stops at 44. This needs valid UTF-8, where at
		// most three continuation bytes follow each other, so end stays beyond start and the loop
		// moves on.
		size_t end = std::min(name.size(), start + 45);
		while (end < name.size() && end > start && (uint8(name[end]) & 0xC0) == 0x80)
			end--;
		// Encoded words must be parted by white space; a reader drops it between two of them, so
		// the name joins up again without a gap.
		if (!out.empty())
			out += ' ';
		out += "=?UTF-8?B?";
		append_base64(name, start, end - start, &out);
		out += "?=";
		start = end;
	}
	return out;
}

void
append_mailbox_header(const char* field, const std::string& name, uint32 uin, std::string* out)
{
	*out += field;
	*out += ": ";
	// Without a name the header holds the bare address in angle brackets.
	if (!name.empty()) {
		*out += header_name(name);
		*out += ' ';
	}
	*out += '<' + address(uin) + ">\n";
}

// Body lines, with line ends made "\n" and every line that reads as a message separator
// (">From " with any number of ">" before it) given one more ">", as mbox readers expect.
void
append_mbox_body(const std::string& text, std::string* out)
{
	size_t position = 0;
	// The "<=" lets an empty text in once, so it still gives one empty line.
	while (position <= text.size()) {
		size_t end = text.find_first_of("\r\n", position);
		std::string line = text.substr(position, end == std::string::npos ? end : end - position);
		size_t quotes = line.find_first_not_of('>');
		if (quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0)
			*out += '>';
		*out += line;
		*out += '\n';
		if (end == std::string::npos)
			break;
		position = end + 1;
		// A "\r\n" pair counts as one line end; without this step its "\n" would add an empty
		// line.
		if (text[end] == '\r' && position < text.size() && text[position] == '\n')
			position++;
		// A line end that closes the text starts no further line: "a\r\nb\n" comes out as
		// "a\nb\n".
		if (position == text.size())
			break;
	}
}

std::string
formatted_time(int64 when, const char* format)
{
	time_t seconds = time_t(when);
	struct tm utc;
	// Stays empty, and so does the result, when gmtime_r can't express the time.
	char buffer[64] = "";
	if (gmtime_r(&seconds, &utc) != nullptr)
		strftime(buffer, sizeof(buffer), format, &utc);
	return buffer;
}

// The C locale's names, whatever the user's locale: mail dates are always English.
std::string
mail_time(int64 when, bool separator)
{
	static const char* const kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
	static const char* const kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
		"Sep", "Oct", "Nov", "Dec" };
	time_t seconds = time_t(when);
	struct tm utc;
	if (gmtime_r(&seconds, &utc) == nullptr)
		return std::string();
	char buffer[64];
	// The separator form is "Thu Dec 24 08:22:57 2026", its day padded with a space to two places;
	// the Date header's form is "Thu, 24 Dec 2026 08:22:57 +0000". Both are in UTC, which the
	// fixed "+0000" relies on.
	if (separator) {
		snprintf(buffer, sizeof(buffer), "%s %s %2d %02d:%02d:%02d %d", kDays[utc.tm_wday],
			kMonths[utc.tm_mon], utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
			utc.tm_year + 1900);
	} else {
		snprintf(buffer, sizeof(buffer), "%s, %d %s %d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
			utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
			utc.tm_sec);
	}
	return buffer;
}

} // namespace

VeskHistoryExporter::VeskHistoryExporter(uint32 contactUIN, uint32 ownUIN) :
	fContactUIN(contactUIN),
	fOwnUIN(ownUIN)
{
}

status_t
VeskHistoryExporter::Read()
{
	fEvents.clear();
	char path[B_PATH_NAME_LENGTH + 16];
	snprintf(path, sizeof(path), "%s/%lu", Vesk_uin_dir, (unsigned long)fContactUIN);
	BDirectory directory(path);
	status_t status = directory.InitCheck();
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;

	BEntry entry;
	while (directory.GetNextEntry(&entry, false) == B_OK) {
		// Only event files: no links and no directories.
		struct stat info;
		if (entry.GetStat(&info) != B_OK || !S_ISREG(info.st_mode))
			continue;
		BNode node(&entry);
		if (node.InitCheck() != B_OK)
			continue;
		std::string type = read_text(node, "BEOS:TYPE");
		char name[B_FILE_NAME_LENGTH] = "";
		entry.GetName(name);

		Event event;
		event.when = int64(info.st_ctime);
		event.way = DIRECTION_UNKNOWN;
		event.file = name;
		event.nickname = read_text(node, "META:nickname");
		if (type == kEmailType) {
			event.type = ICQ_MSG_TEXT;
			int32 stored = 0;
			if (node.ReadAttr("MAIL:when", B_TIME_TYPE, 0, &stored, sizeof(stored))
				== ssize_t(sizeof(stored)))
				event.when = stored;
			std::string status = read_text(node, "MAIL:status");
			if (status == "Sent")
				event.way = DIRECTION_SENT;
			else if (status == "New" || status == "Read")
				event.way = DIRECTION_RECEIVED;
			event.fromName = read_text(node, "MAIL:from");
			event.toName = read_text(node, "MAIL:to");
			BFile file(&entry, B_READ_ONLY);
			std::vector<char> body = read_body(&file);
			std::string whole = display_text(body.data(), body.size());
			// The text follows the date line and the blank line after it.
			size_t lineBreak = whole.find('\n');
			if (lineBreak == std::string::npos)
				event.text = whole;
			else if (lineBreak + 2 <= whole.size())
				event.text = whole.substr(lineBreak + 2);
		} else if (type == kBookmarkType) {
			event.type = ICQ_MSG_URL;
			event.url = read_text(node, "META:url");
			event.description = read_text(node, "META:title");
		} else if (type == kPersonType) {
			event.type = ICQ_MSG_AUTH_REQUEST;
			// Only ever received.
			event.way = DIRECTION_RECEIVED;
			event.name = read_text(node, "META:name");
			event.email = read_text(node, "META:email");
			BFile file(&entry, B_READ_ONLY);
			std::vector<char> body = read_body(&file);
			std::string whole = display_text(body.data(), body.size());
			// The reason follows the fixed text's second line.
			size_t lineBreak = whole.find('\n');
			if (lineBreak != std::string::npos)
				lineBreak = whole.find('\n', lineBreak + 1);
			event.text = lineBreak == std::string::npos ? whole : whole.substr(lineBreak + 1);
		} else
			continue;
		fEvents.push_back(std::move(event));
	}

	// Oldest first; events of one time in the order they were stored, which their names keep.
	std::stable_sort(fEvents.begin(), fEvents.end(), [](const Event& a, const Event& b) {
		if (a.when != b.when)
			return a.when < b.when;
		return event_file_before(a.file, b.file);
	});
	return B_OK;
}

uint32
VeskHistoryExporter::_Sender(const Event& event) const
{
	switch (event.way) {
		case DIRECTION_RECEIVED:
			return fContactUIN;
		case DIRECTION_SENT:
			return fOwnUIN;
		default:
			// 0 means not known, as it does for an fOwnUIN of 0, so the formatters treat both
			// alike: null in JSON, "unknown" in an address.
			return 0;
	}
}

uint32
VeskHistoryExporter::_Recipient(const Event& event) const
{
	switch (event.way) {
		case DIRECTION_RECEIVED:
			return fOwnUIN;
		case DIRECTION_SENT:
			return fContactUIN;
		default:
			return 0;
	}
}

void
VeskHistoryExporter::Format(export_format format, std::string* out) const
{
	// A rough size per event that only saves reallocations; longer events still fit.
	out->reserve(out->size() + fEvents.size() * 320);
	for (const Event& event : fEvents) {
		if (format == EXPORT_MBOX)
			_FormatMbox(event, out);
		else
			_FormatJson(event, out);
	}
}

void
VeskHistoryExporter::_FormatJson(const Event& event, std::string* out) const
{
	// The ordered kind keeps the keys in the order they are set here. Line breaks in a text are
	// escaped by the dump, which is what keeps each event on one line.
	nlohmann::ordered_json object;
	object["time"] = IsoTime(event.when);
	object["direction"] = direction_name(event.way);
	object["type"] = type_name(event.type);
	object["contact"] = fContactUIN;
	// null where the file does not say (a URL does not record its direction).
	uint32 sender = _Sender(event);
	uint32 recipient = _Recipient(event);
	object["from"] = sender != 0 ? nlohmann::ordered_json(sender) : nlohmann::ordered_json();
	object["to"] = recipient != 0 ? nlohmann::ordered_json(recipient) : nlohmann::ordered_json();
	if (event.type == ICQ_MSG_TEXT) {
		object["from_name"] = event.fromName;
		object["to_name"] = event.toName;
	}
	object["nickname"] = event.nickname;
	switch (event.type) {
		case ICQ_MSG_TEXT:
			object["text"] = event.text;
			break;
		case ICQ_MSG_URL:
			object["url"] = event.url;
			object["description"] = event.description;
			break;
		default:
			object["name"] = event.name;
			object["email"] = event.email;
			object["text"] = event.text;
			break;
	}
	// The file name is the one text here that did not pass through display_text. The dump's
	// replace handler puts U+FFFD for invalid UTF-8, where the default handler would throw.
	object["file"] = event.file;
	*out += object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
	*out += '\n';
}

void
VeskHistoryExporter::_FormatMbox(const Event& event, std::string* out) const
{
	uint32 sender = _Sender(event);
	uint32 recipient = _Recipient(event);
	*out += "From " + address(sender) + " " + mail_time(event.when, true) + "\n";
	*out += "Date: " + mail_time(event.when, false) + "\n";
	// The nickname is the sender's: the contact's for a received event, the user's own for a sent
	// one.
	append_mailbox_header("From", event.nickname, sender, out);
	std::string recipientName;
	if (event.type == ICQ_MSG_TEXT && event.toName != "Unknown")
		recipientName = event.toName;
	append_mailbox_header("To", recipientName, recipient, out);
	const char* prefix = event.way == DIRECTION_RECEIVED ? "Received "
		: event.way == DIRECTION_SENT                    ? "Sent "
														 : "";
	const char* subject = event.type == ICQ_MSG_TEXT ? "ICQ message"
		: event.type == ICQ_MSG_URL                  ? "ICQ URL"
													 : "ICQ authorisation request";
	*out += std::string("Subject: ") + prefix + subject + "\n";
	// From the file's name, whose trailing dots would make two dots in a row: the event of
	// second s with place n among that second's ("Vesk-<s>" with n dots, or with its counter n)
	// becomes "<contact>.<s>.<n>".
	std::string stem = event.file;
	size_t place = 0;
	EventFileOrder order;
	if (parse_event_file_name(event.file.c_str(), &order)) {
		stem = std::to_string(order.seconds);
		place = order.index;
	} else {
		while (!stem.empty() && stem.back() == '.') {
			stem.pop_back();
			place++;
		}
		if (stem.compare(0, 5, "Vesk-") == 0)
			stem.erase(0, 5);
	}
	*out += "Message-ID: <" + std::to_string(fContactUIN) + "." + stem + "." + std::to_string(place)
		+ "@" + kAddressDomain + ">\n";
	*out += "MIME-Version: 1.0\n"
			"Content-Type: text/plain; charset=UTF-8\n"
			"Content-Transfer-Encoding: 8bit\n";
	*out += std::string("X-Vesk-Direction: ") + direction_name(event.way) + "\n\n";

	std::string body;
	switch (event.type) {
		case ICQ_MSG_TEXT:
			body = event.text;
			break;
		case ICQ_MSG_URL:
			body = event.url;
			if (!event.description.empty())
				body += "\n\n" + event.description;
			break;
		default:
			body = "Name: " + event.name + "\nE-mail: " + event.email + "\n\n" + event.text;
			break;
	}
	append_mbox_body(body, out);
	// The blank line that ends a message before the next separator.
	*out += '\n';
}

status_t
VeskHistoryExporter::WriteFile(export_format format, const char* path) const
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string text;
	Format(format, &text);

	// The process number keeps two programs that export to the same path from writing into one
	// temporary file.
	std::string temporary = std::string(path) + ".partial-" + std::to_string(getpid());
	BFile file(temporary.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	status_t status = file.InitCheck();
	if (status != B_OK)
		return status;
	ssize_t written = file.Write(text.data(), text.size());
	// A negative result is the error itself; a write that stops short without one is reported as a
	// full disk.
	if (written < 0)
		status = status_t(written);
	else if (size_t(written) != text.size())
		status = B_DEVICE_FULL;
	// The data is flushed before the rename, so the earlier file is not replaced by one whose
	// contents have yet to reach the disk.
	if (status == B_OK)
		status = file.Sync();
	file.Unset();
	BEntry entry(temporary.c_str());
	// The temporary file lies beside the target, so its leaf name is all the move needs.
	const char* leaf = strrchr(path, '/');
	leaf = leaf != nullptr ? leaf + 1 : path;
	// A path ending in a slash has an empty leaf and is refused as a directory; the "true" lets
	// Rename replace an existing file.
	if (status == B_OK)
		status = leaf[0] != '\0' ? entry.Rename(leaf, true) : B_IS_A_DIRECTORY;
	// Whichever step failed, the temporary file is taken away again.
	if (status != B_OK)
		entry.Remove();
	return status;
}

bool
VeskHistoryExporter::ParseFormat(const char* name, export_format* format)
{
	// The match is exact, case included, and format is left untouched when the result is false.
	if (name == nullptr)
		return false;
	if (strcmp(name, "jsonl") == 0)
		*format = EXPORT_JSON_LINES;
	else if (strcmp(name, "mbox") == 0)
		*format = EXPORT_MBOX;
	else
		return false;
	return true;
}

std::string
VeskHistoryExporter::IsoTime(int64 when)
{
	return formatted_time(when, "%Y-%m-%dT%H:%M:%SZ");
}

std::string
VeskHistoryExporter::StatusText(status_t status)
{
	switch (status) {
		case B_PERMISSION_DENIED:
			return "permission denied";
		case B_ENTRY_NOT_FOUND:
		case B_FILE_NOT_FOUND:
			return "no such file or directory";
		case B_NOT_A_DIRECTORY:
			return "a part of the path is not a directory";
		case B_IS_A_DIRECTORY:
			return "is a directory";
		case B_NAME_TOO_LONG:
			return "name too long";
		case B_DEVICE_FULL:
			return "no space left on the device";
		case B_READ_ONLY_DEVICE:
			return "read-only file system";
		case B_IO_ERROR:
			return "input/output error";
		case B_NO_MEMORY:
			return "out of memory";
		case B_BAD_VALUE:
			return "invalid path";
		default:
			// A status without words of its own is shown as its signed number.
			return "error " + std::to_string(int32(status));
	}
}
