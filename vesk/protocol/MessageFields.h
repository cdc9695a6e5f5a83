#ifndef MESSAGE_FIELDS_H
#define MESSAGE_FIELDS_H

// The fields of a relayed or stored message text, decoded by its type: a pure function from the
// network text to UTF-8 fields, with no loop or socket, so that its layouts are tested as a table
// and fuzzed on their own. VeskServer::ProcessMessage turns the result into the event it posts.

#include <SupportDefs.h>
#include <string>

struct MessageFields {
	// The event the text makes (MSG_MESSAGE_RECEIVED ...), 0 for an unknown type or a text that
	// lacks the separators its type needs.
	uint32 what = 0;
	std::string nick;
	std::string text; // a plain message
	std::string description; // a URL's
	std::string url;
	std::string first;
	std::string last;
	std::string email;
	bool allow = false;
	std::string reason;

	static MessageFields Decode(int16 type, const char* text);
};

#endif // MESSAGE_FIELDS_H
