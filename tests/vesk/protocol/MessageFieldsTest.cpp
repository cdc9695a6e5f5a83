#include "MessageFields.h"

#include "MessageTypes.h"
#include "Messages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// One row: type and text go into Decode, expected is what must come out, and why names the row
// when a check fails.
struct Layout {
	const char* why;
	int16 type;
	const char* text;
	MessageFields expected;
};

// With 0 this is the expected result for a text that must be refused: no event and every other
// field at its default.
MessageFields
fields(uint32 what)
{
	MessageFields result;
	result.what = what;
	return result;
}

MessageFields
text(const char* value)
{
	MessageFields result = fields(MSG_MESSAGE_RECEIVED);
	result.text = value;
	return result;
}

MessageFields
link(const char* description, const char* url)
{
	MessageFields result = fields(MSG_URL_RECEIVED);
	result.description = description;
	result.url = url;
	return result;
}

// Shared by requests and added notices. The default reason is empty, so rows that leave it out
// also check that Decode reports no reason.
MessageFields
person(uint32 what, const char* nick, const char* first, const char* last, const char* email,
	bool allow, const char* reason = "")
{
	MessageFields result = fields(what);
	result.nick = nick;
	result.first = first;
	result.last = last;
	result.email = email;
	result.allow = allow;
	result.reason = reason;
	return result;
}

MessageFields
reason(uint32 what, const char* value)
{
	MessageFields result = fields(what);
	result.reason = value;
	return result;
}

// '|' stands for the separator byte in the texts below.
const Layout kLayouts[] = {
	{ "text converted, CR LF becomes LF", ICQ_MSG_TEXT, "two\r\nlines \xE9",
		text("two\nlines \xC3\xA9") },
	{ "text keeps separators as characters", ICQ_MSG_TEXT, "a|b",
		text("a\xC3\xBE"
			 "b") },
	{ "empty text", ICQ_MSG_TEXT, "", text("") },
	{ "url after the first separator", ICQ_MSG_URL, "Look |abc", link("Look ", "abc") },
	{ "url keeps later separators", ICQ_MSG_URL, "d|http://x/|y", link("d", "http://x/\xC3\xBEy") },
	{ "url with both fields empty", ICQ_MSG_URL, "|", link("", "") },
	{ "url without a separator", ICQ_MSG_URL, "no separator", fields(0) },
	{ "request with reason", ICQ_MSG_AUTH_REQUEST, "nick|first|last|e@x|1|let me in",
		person(MSG_AUTH_REQUEST_RECEIVED, "nick", "first", "last", "e@x", true, "let me in") },
	{ "request reason keeps its separators", ICQ_MSG_AUTH_REQUEST, "n||||0|r|s",
		person(MSG_AUTH_REQUEST_RECEIVED, "n", "", "", "", false, "r\xC3\xBEs") },
	{ "request with the flag alone", ICQ_MSG_AUTH_REQUEST, "n|f|l|e|0",
		person(MSG_AUTH_REQUEST_RECEIVED, "n", "f", "l", "e", false) },
	{ "request with no flag at all", ICQ_MSG_AUTH_REQUEST, "n|f|l|e|",
		person(MSG_AUTH_REQUEST_RECEIVED, "n", "f", "l", "e", false) },
	{ "request one separator short", ICQ_MSG_AUTH_REQUEST, "n|f|l", fields(0) },
	{ "added, names converted", ICQ_MSG_ADDED, "n\xE9|f|l|e|1",
		person(MSG_YOU_WERE_ADDED, "n\xC3\xA9", "f", "l", "e", true) },
	{ "added one separator short", ICQ_MSG_ADDED, "n|f|l|e", fields(0) },
	{ "denied, the reason whole", ICQ_MSG_AUTH_DENIED, "not now | ever",
		reason(MSG_AUTH_DENIED, "not now \xC3\xBE ever") },
	{ "granted, the text ignored", ICQ_MSG_AUTH_GRANTED, "anything", fields(MSG_AUTH_GRANTED) },
	{ "a marked url: the mark covers both fields", ICQ_MSG_URL,
		"\xEF\xBB\xBF\xD0\xA1\xD0\xBC|http://x/\xC3\xBC",
		link("\xD0\xA1\xD0\xBC", "http://x/\xC3\xBC") },
	{ "a marked url's later separator is no character", ICQ_MSG_URL,
		"\xEF\xBB\xBF"
		"d|u|v",
		link("d", "u\xEF\xBF\xBDv") },
	{ "a marked request: every name and the reason", ICQ_MSG_AUTH_REQUEST,
		"\xEF\xBB\xBF\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0|\xE4\xBD\xA0|\xC3\xA9|e@x|1|\xF0\x9F\x98\x80",
		person(MSG_AUTH_REQUEST_RECEIVED, "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "\xE4\xBD\xA0",
			"\xC3\xA9", "e@x", true, "\xF0\x9F\x98\x80") },
	{ "type 2 is not a message type", 2, "x", fields(0) },
	{ "type 9 is not a message type", 9, "x", fields(0) },
	{ "flags in the high byte make another type", static_cast<int16>(0x8001), "x", fields(0) },
};

} // namespace

TEST(MessageFields, DecodesEachLayout)
{
	for (const Layout& layout : kLayouts) {
		SCOPED_TRACE(layout.why);
		std::string network = layout.text;
		// Only separators that divide fields disappear. In "n||||0|r|s" the first five end the
		// nick, three empty names and the flag; the sixth belongs to the reason, which becomes
		// "r\xC3\xBEs" because a separator inside free text is converted like any other character.
		std::replace(network.begin(), network.end(), '|', kFieldSeparator);
		MessageFields got = MessageFields::Decode(layout.type, network.c_str());
		const MessageFields& want = layout.expected;
		// EXPECT rather than ASSERT, so one run shows all the wrong fields of a row and still goes
		// on to the next rows.
		EXPECT_EQ(got.what, want.what);
		EXPECT_EQ(got.nick, want.nick);
		EXPECT_EQ(got.text, want.text);
		EXPECT_EQ(got.description, want.description);
		EXPECT_EQ(got.url, want.url);
		EXPECT_EQ(got.first, want.first);
		EXPECT_EQ(got.last, want.last);
		EXPECT_EQ(got.email, want.email);
		EXPECT_EQ(got.allow, want.allow);
		EXPECT_EQ(got.reason, want.reason);
	}
}

// A null text must act like an empty one: a plain message with no text, and for a URL the same
// refusal as a text without a separator.
TEST(MessageFields, NullTextIsEmpty)
{
	EXPECT_EQ(MessageFields::Decode(ICQ_MSG_TEXT, nullptr).text, "");
	EXPECT_EQ(MessageFields::Decode(ICQ_MSG_URL, nullptr).what, 0u);
}
