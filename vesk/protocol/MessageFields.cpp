#include "MessageFields.h"

#include "MessageTypes.h"
#include "Messages.h"
#include "VeskTextConversion.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A network field in the client's UTF-8. The mark that makes a text UTF-8 comes once, before its
// first field, and holds for every field of it.
std::string
field_text(const std::string& network, bool marked)
{
	char* utf8 = strdupToBe(marked ? (kUtf8Mark + network).c_str() : network.c_str());
	std::string result = utf8 != nullptr ? utf8 : "";
	free(utf8);
	return result;
}

// The text cut at its first `wanted` separators into wanted + 1 fields; false when it has fewer.
bool
split(const char* text, size_t wanted, std::vector<std::string>* fields)
{
	fields->clear();
	const char* cursor = text;
	while (fields->size() < wanted) {
		const char* separator = strchr(cursor, kFieldSeparator);
		if (separator == nullptr)
			return false;
		fields->emplace_back(cursor, separator);
		cursor = separator + 1;
	}
	fields->emplace_back(cursor);
	return true;
}

} // namespace

MessageFields
MessageFields::Decode(int16 type, const char* text)
{
	MessageFields result;
	if (text == nullptr)
		text = "";
	bool marked = strncmp(text, kUtf8Mark, kUtf8MarkLength) == 0;
	if (marked)
		text += kUtf8MarkLength;
	auto converted = [marked](const std::string& field) { return field_text(field, marked); };
	std::vector<std::string> fields;

	switch (type) {
		case ICQ_MSG_TEXT:
			result.what = MSG_MESSAGE_RECEIVED;
			result.text = converted(text);
			break;

		case ICQ_MSG_URL:
			// Only the first separator counts: a URL may hold the byte itself.
			if (!split(text, 1, &fields))
				break;
			result.what = MSG_URL_RECEIVED;
			result.description = converted(fields[0]);
			result.url = converted(fields[1]);
			break;

		case ICQ_MSG_AUTH_REQUEST:
		case ICQ_MSG_ADDED: {
			if (!split(text, 4, &fields))
				break;
			// The flag is the one character after the fourth separator; for a request the
			// reason follows the flag and one more separator.
			const std::string& flag = fields[4];
			result.what = type == ICQ_MSG_ADDED ? MSG_YOU_WERE_ADDED : MSG_AUTH_REQUEST_RECEIVED;
			result.nick = converted(fields[0]);
			result.first = converted(fields[1]);
			result.last = converted(fields[2]);
			result.email = converted(fields[3]);
			result.allow = !flag.empty() && flag[0] == '1';
			if (flag.size() > 1)
				result.reason = converted(flag.substr(2));
			break;
		}

		case ICQ_MSG_AUTH_DENIED:
			result.what = MSG_AUTH_DENIED;
			result.reason = converted(text);
			break;

		case ICQ_MSG_AUTH_GRANTED:
			result.what = MSG_AUTH_GRANTED;
			break;

		default:
			break;
	}
	return result;
}
