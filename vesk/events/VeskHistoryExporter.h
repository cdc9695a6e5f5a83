#ifndef VESK_HISTORY_EXPORTER_H
#define VESK_HISTORY_EXPORTER_H

// Every stored event of one contact, read from the contact's event directory oldest first, and
// written out for other programs: as JSON Lines (one object per event) or as an mbox mailbox
// (one message per event), so a mail reader or a script can take a history elsewhere.

#include <SupportDefs.h>
#include <string>
#include <vector>

class VeskHistoryExporter {
public:
	enum export_format { EXPORT_JSON_LINES, EXPORT_MBOX };

	enum direction { DIRECTION_RECEIVED, DIRECTION_SENT, DIRECTION_UNKNOWN };

	// What one event file holds.
	struct Event {
		int64 when; // seconds since 1970, UTC
		int32 type; // ICQ_MSG_TEXT, ICQ_MSG_URL or ICQ_MSG_AUTH_REQUEST
		direction way;
		std::string nickname;
		std::string fromName; // messages only ("MAIL:from"); empty otherwise
		std::string toName; // messages only ("MAIL:to")
		std::string text; // message text or request reason
		std::string url; // URLs
		std::string description; // URLs
		std::string name; // requests: the requester's name
		std::string email; // requests
		std::string file; // the event file's name
	};

	// ownUIN is the user's (0 when not known); the contact's events lie in "<Vesk_uin_dir>/<uin>".
	VeskHistoryExporter(uint32 contactUIN, uint32 ownUIN);

	// Reads the contact's events again. A contact with no directory has no events (B_OK); a
	// directory that cannot be read is its error. Files that are not events are skipped.
	status_t Read();

	const std::vector<Event>&
	Events() const
	{
		return fEvents;
	}

	// The events read, in the format, appended to out.
	void Format(export_format format, std::string* out) const;

	// Writes the export to a file: first under a temporary name beside it, then moved over the
	// path, so a failed export (a full disk) leaves any earlier file as it was.
	status_t WriteFile(export_format format, const char* path) const;

	// "jsonl" or "mbox"; false for anything else.
	static bool ParseFormat(const char* name, export_format* format);
	// A status of the storage kit in words, for the user.
	static std::string StatusText(status_t status);
	// "2026-12-24T08:22:57Z".
	static std::string IsoTime(int64 when);

private:
	void _FormatJson(const Event& event, std::string* out) const;
	void _FormatMbox(const Event& event, std::string* out) const;
	uint32 _Sender(const Event& event) const;
	uint32 _Recipient(const Event& event) const;

	uint32 fContactUIN;
	uint32 fOwnUIN;
	std::vector<Event> fEvents;
};

#endif // VESK_HISTORY_EXPORTER_H
