// The event files, on a temporary settings root, read back through the raw extended attributes
// and the file's bytes.

#include "VeskEvent.h"

#include "EventFileName.h"
#include "MessageTypes.h"
#include "VeskContactStore.h"
#include "VeskList.h"
#include "VeskMimeTypes.h"
#include "VeskViewAuth.h"
#include "VeskViewMessage.h"
#include "VeskViewURL.h"

#include <FileContents.h>
#include <OS.h>
#include <RawAttributes.h>
#include <ReceivedEvent.h>
#include <TempSettingsRoot.h>
#include <VeskPreferences.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The user's number names the settings directory, here Vesk-4242. Ann is added to the contact
// store in SetUp and the stranger never is, so a test picks a known or an unknown sender by
// choosing between the two numbers.
const uint32 kUser = 4242;
const uint32 kAnn = 1001;
const uint32 kStranger = 777;

// String attributes are stored with their terminating NUL, and the raw reader gives back that byte
// too, so "New" is expected as four bytes. The NUL is appended by count because appending the
// literal "\0" would add nothing.
std::string
cstr(const std::string& text)
{
	return text + std::string(1, '\0');
}

// Googletest builds a new fixture for each test, so the settings root, the contact store and the
// event directories start afresh and no file name is left over from another test.
class VeskEventTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready(kUser))
			return;
		fUserDir = fRoot.Settings() + "/Vesk-" + std::to_string(kUser);
		std::filesystem::create_directories(fUserDir + "/contacts");
		char name[] = "Ann Example";
		ASSERT_EQ(
			fContacts.AddContact(name, kAnn, "ann@example.org", "annie", true, nullptr), B_OK);
	}

	// The message is addressed to kUser, so the sender decides the directory. Tests that need a
	// sent message change "incoming" and "uinto" afterwards.
	BMessage
	Received(int32 type, uint32 from, const char* nick = "")
	{
		return received_event(type, from, kUser, nick);
	}

	// Constructing the event is what stores it. There is no separate save, so a test that wants
	// the printed trace has to start capturing before this call, and WriteStatus() tells
	// afterwards how it went. The file outlives the returned object.
	std::unique_ptr<VeskEvent>
	Write(const BMessage& message)
	{
		return std::make_unique<VeskEvent>(&message, &fContacts);
	}

	// The contact is the other party: the sender of a received event, the recipient of a sent one.
	// An event that could not be stored has an empty name, and then this gives the directory and
	// not a file.
	std::string
	EventPath(uint32 contact, const VeskEvent& event)
	{
		return fUserDir + "/" + std::to_string(contact) + "/" + event.Name();
	}

	// Every entry of a contact's event directory, hidden ones included.
	std::set<std::string>
	Entries(uint32 contact)
	{
		std::set<std::string> names;
		// With the error code a missing directory yields an empty set where the plain iterator
		// would throw. The tests of failed writes rely on this, as the contact's directory may
		// never have been made.
		std::error_code error;
		for (auto& entry :
			std::filesystem::directory_iterator(fUserDir + "/" + std::to_string(contact), error))
			names.insert(entry.path().filename());
		return names;
	}

	// Gives the attribute's bytes as they are, so strings are compared through cstr() and numbers
	// are copied out of four bytes. A wrong type fails the test but the data is still returned.
	// "<missing>" carries no NUL and so can't equal a value made by cstr().
	std::string
	Attr(const std::string& path, const char* name, const char* type = "CSTR")
	{
		auto value = read_raw_attribute(path, name);
		if (!value)
			return "<missing>";
		EXPECT_EQ(value->type, type) << name;
		return value->data;
	}

	TempSettingsRoot fRoot;
	std::string fUserDir;
	VeskContactStore fContacts;
};

} // namespace

TEST_F(VeskEventTest, AReceivedMessageIsAnEmailFileInTheSendersDirectory)
{
	BMessage message = Received(ICQ_MSG_TEXT, kAnn);
	message.AddString("msg", "Hello there");
	// The clock is read on both sides of the write, since the second may turn in between; the
	// stamp in the name has to lie within the two readings.
	uint32 before = real_time_clock();
	auto event = Write(message);
	uint32 after = real_time_clock();
	ASSERT_EQ(event->WriteStatus(), B_OK);
	EXPECT_EQ(event->InitCheck(), B_OK);

	std::string name = event->Name();
	ASSERT_EQ(name.rfind("Vesk-", 0), 0u) << name;
	// Skips the five characters of "Vesk-". The conversion stops at the first character that is no
	// digit, so dots after the seconds would do no harm.
	uint32 stamp = uint32(std::stoul(name.substr(5)));
	EXPECT_GE(stamp, before);
	EXPECT_LE(stamp, after);
	// Nothing else is left in the directory, nor in the one it was written in.
	EXPECT_EQ(Entries(kAnn), std::set<std::string> { name });
	EXPECT_TRUE(std::filesystem::is_empty(fUserDir + "/.partial"));

	std::string path = EventPath(kAnn, *event);
	EXPECT_EQ(Attr(path, "BEOS:TYPE"), cstr("text/x-email"));
	char mime[64] = {};
	// This second copy of the type has no NUL: 12 is the bare length of "text/x-email", while
	// BEOS:TYPE above holds 13 bytes. Keeping back one byte of the zeroed buffer leaves the result
	// terminated for the string comparison.
	EXPECT_EQ(getxattr(path.c_str(), "user.mime_type", mime, sizeof(mime) - 1), 12);
	EXPECT_STREQ(mime, "text/x-email");
	// A contact's own nickname replaces the empty one the server relays.
	EXPECT_EQ(Attr(path, "META:nickname"), cstr("annie"));
	EXPECT_EQ(Attr(path, "MAIL:subject"), cstr("Received ICQ message"));
	EXPECT_EQ(Attr(path, "MAIL:status"), cstr("New"));
	EXPECT_EQ(Attr(path, "MAIL:to"), cstr("Unknown"));
	EXPECT_EQ(Attr(path, "MAIL:from"), cstr("Ann Example"));
	std::string when = Attr(path, "MAIL:when", "TIME");
	ASSERT_EQ(when.size(), 4u);
	int32 seconds = 0;
	memcpy(&seconds, when.data(), 4);
	EXPECT_EQ(seconds, event->When());
	// At or after the stamp, not equal to it, which leaves room for the second to turn between the
	// two.
	EXPECT_GE(uint32(seconds), stamp);

	time_t clock = seconds;
	struct tm local;
	localtime_r(&clock, &local);
	char date[256];
	strftime(date, sizeof(date), "Date: %A %d %B, %Y  %I:%M %p", &local);
	// The body is the date line, an empty line, the text and a final NUL, which counts as part of
	// the file.
	EXPECT_EQ(file_contents(path), std::string(date) + "\n\nHello there" + std::string(1, '\0'));
	// The comparison above uses the same strftime pattern for what it expects, so it can't tell
	// whether the result reads as meant. This checks the form on its own: a day name, a two-digit
	// day, a four-digit year and a 12-hour clock.
	EXPECT_TRUE(std::regex_match(date,
		std::regex("Date: [A-Z][a-z]+day [0-3][0-9] [A-Z][a-z]+, "
				   "[0-9]{4}  [01][0-9]:[0-5][0-9] [AP]M")))
		<< date;
}

TEST_F(VeskEventTest, NicknamesAndNamesFollowTheSenderAndTheDirection)
{
	// In the last case the nickname is 28 digits and two characters of two bytes, 32 bytes in all.
	// The limit of 31 would split the second character, so that one is dropped whole and 30 bytes
	// stay. A null nickname ends as "Unknown", while an empty one stays empty.
	const struct {
		bool incoming;
		uint32 from;
		uint32 to;
		const char* nickfrom;
		uint32 directory;
		const char* nickname;
		const char* mailFrom;
		const char* mailTo;
		const char* subject;
		const char* status;
		const char* why;
	} kCases[] = {
		{ true, kStranger, kUser, "", kStranger, "", "Unknown", "Unknown", "Received ICQ message",
			"New", "an unknown sender keeps the relayed (empty) nickname" },
		{ true, kStranger, kUser, "peer nick", kStranger, "peer nick", "Unknown", "Unknown",
			"Received ICQ message", "New", "an unknown sender's own nickname" },
		{ true, kStranger, kUser, nullptr, kStranger, "Unknown", "Unknown", "Unknown",
			"Received ICQ message", "New", "no nickname at all" },
		{ false, kUser, kAnn, "myself", kAnn, "myself", "Unknown", "Ann Example",
			"Sent ICQ message", "Sent", "sent: the recipient's directory, the user's nickname" },
		{ true, kAnn, kUser, "0123456789012345678901234567\xc3\xa9\xc3\xa9", kAnn, "annie",
			"Ann Example", "Unknown", "Received ICQ message", "New",
			"a known sender's nickname wins over a long one" },
		{ true, kStranger, kUser, "0123456789012345678901234567\xc3\xa9\xc3\xa9", kStranger,
			"0123456789012345678901234567\xc3\xa9", "Unknown", "Unknown", "Received ICQ message",
			"New", "31 bytes at most, cut between characters" },
	};

	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.why);
		// Put together by hand, because Received() always gives a nickname and the user as
		// recipient, and these cases vary both.
		BMessage message;
		message.AddInt32("type", ICQ_MSG_TEXT);
		message.AddInt32("uinfrom", int32(entry.from));
		// Leaving the field out is a different case from adding an empty string, and the expected
		// nicknames differ.
		if (entry.nickfrom != nullptr)
			message.AddString("nickfrom", entry.nickfrom);
		message.AddInt32("uinto", int32(entry.to));
		message.AddString("msg", "text");
		message.AddBool("incoming", entry.incoming);
		auto event = Write(message);
		ASSERT_EQ(event->WriteStatus(), B_OK);
		// Only a received event is shown, so only it has a view.
		EXPECT_EQ(event->GetView() != nullptr, entry.incoming);
		// For the sent case this is Ann's directory, though the message comes from the user. The
		// user is not in the contact store, hence "Unknown" as its MAIL:from.
		std::string path = EventPath(entry.directory, *event);
		ASSERT_TRUE(std::filesystem::exists(path)) << path;
		EXPECT_EQ(Attr(path, "META:nickname"), cstr(entry.nickname));
		EXPECT_EQ(Attr(path, "MAIL:from"), cstr(entry.mailFrom));
		EXPECT_EQ(Attr(path, "MAIL:to"), cstr(entry.mailTo));
		EXPECT_EQ(Attr(path, "MAIL:subject"), cstr(entry.subject));
		EXPECT_EQ(Attr(path, "MAIL:status"), cstr(entry.status));
		EXPECT_STREQ(event->Nickname(), entry.nickname);
	}
}

TEST_F(VeskEventTest, AURLIsABookmarkWithoutBodyOrTime)
{
	BMessage full = Received(ICQ_MSG_URL, kAnn);
	full.AddString("desc", "a page");
	full.AddString("url", "http://example.org/");
	auto event = Write(full);
	ASSERT_EQ(event->WriteStatus(), B_OK);
	std::string path = EventPath(kAnn, *event);
	EXPECT_EQ(Attr(path, "BEOS:TYPE"), cstr("application/x-vnd.Be-bookmark"));
	EXPECT_EQ(Attr(path, "META:url"), cstr("http://example.org/"));
	EXPECT_EQ(Attr(path, "META:title"), cstr("a page"));
	EXPECT_EQ(Attr(path, "META:nickname"), cstr("annie"));
	EXPECT_EQ(Attr(path, "MAIL:when"), "<missing>");
	EXPECT_EQ(Attr(path, "MAIL:status"), "<missing>");
	// What a bookmark holds is in its attributes, so the file itself stays empty.
	EXPECT_EQ(std::filesystem::file_size(path), 0u);

	// A URL message without its URL is still stored. The lack is printed, and the attributes are
	// left out altogether instead of being written empty.
	BMessage bare = Received(ICQ_MSG_URL, kAnn);
	testing::internal::CaptureStdout();
	auto without = Write(bare);
	std::string trace = testing::internal::GetCapturedStdout();
	ASSERT_EQ(without->WriteStatus(), B_OK);
	EXPECT_NE(trace.find("Event:\tNo URL found in incoming URL message!\n"), std::string::npos);
	std::string barePath = EventPath(kAnn, *without);
	EXPECT_EQ(Attr(barePath, "META:url"), "<missing>");
	EXPECT_EQ(Attr(barePath, "META:title"), "<missing>");
}

TEST_F(VeskEventTest, ARequestCarriesThePersonAttributesAndItsReasonWithoutNul)
{
	BMessage message = Received(ICQ_MSG_AUTH_REQUEST, kStranger, "asker");
	message.AddString("first", "Gus");
	message.AddString("last", "Grey");
	message.AddString("email", "gus@example.org");
	message.AddString("reason", "please add me");
	auto event = Write(message);
	ASSERT_EQ(event->WriteStatus(), B_OK);
	std::string path = EventPath(kStranger, *event);
	EXPECT_EQ(Attr(path, "BEOS:TYPE"), cstr("application/x-person"));
	// The number is kept as four raw bytes in the machine's own order, not as text, so the size is
	// checked before the copy.
	std::string uin = Attr(path, "VESK:uin", "ULNG");
	ASSERT_EQ(uin.size(), 4u);
	uint32 value = 0;
	memcpy(&value, uin.data(), 4);
	EXPECT_EQ(value, kStranger);
	EXPECT_EQ(Attr(path, "META:name"), cstr("Gus Grey"));
	EXPECT_EQ(Attr(path, "META:email"), cstr("gus@example.org"));
	EXPECT_EQ(Attr(path, "META:nickname"), cstr("asker"));
	// Unlike a text message, a request has neither a date line nor a closing NUL. The whole
	// content is compared, so either one would fail here.
	EXPECT_EQ(file_contents(path),
		"An authorisation request was received. \nRequested reason:\nplease add me");
}

TEST_F(VeskEventTest, EventsOfOneSecondGetDotsAndOverwriteNothing)
{
	// Whatever second the events fall in, its name and its name with one dot are taken already.
	std::string directory = fUserDir + "/" + std::to_string(kAnn);
	std::filesystem::create_directories(directory);
	// Three seconds are prepared because the clock may move on before the events are written. With
	// only the current second taken, a late write would find its plain name free and get no dots.
	uint32 now = real_time_clock();
	for (uint32 second = now; second < now + 3; second++) {
		ASSERT_TRUE(make_file(directory + "/Vesk-" + std::to_string(second), "first"));
		ASSERT_TRUE(make_file(directory + "/Vesk-" + std::to_string(second) + ".", "second"));
	}
	BMessage message = Received(ICQ_MSG_TEXT, kAnn);
	message.AddString("msg", "third");
	auto third = Write(message);
	auto fourth = Write(message);
	ASSERT_EQ(third->WriteStatus(), B_OK);
	ASSERT_EQ(fourth->WriteStatus(), B_OK);
	std::string base = std::string(third->Name()).substr(0, std::string(third->Name()).find('.'));
	// Makes sure the event fell within the prepared seconds; outside them the two dots expected
	// next would not hold.
	ASSERT_LT(std::stoul(base.substr(5)), now + 3);
	// The bare name and the one with a single dot exist already, so the first free place is two
	// dots.
	EXPECT_EQ(third->Name(), base + "..");
	// The fourth event may fall in the next second, where it has another base and starts again at
	// two dots. Three dots are expected only if it shares the third one's second.
	if (std::string(fourth->Name()).rfind(base, 0) == 0) {
		EXPECT_EQ(fourth->Name(), base + "...");
	}
	for (uint32 second = now; second < now + 3; second++) {
		EXPECT_EQ(file_contents(directory + "/Vesk-" + std::to_string(second)), "first");
		EXPECT_EQ(file_contents(directory + "/Vesk-" + std::to_string(second) + "."), "second");
	}
	EXPECT_NE(file_contents(EventPath(kAnn, *third)).find("third"), std::string::npos);

	// Many in a row: every name its own, none half-made; past the first few of a second a
	// counter follows the dot, and each name sorts after the one before.
	std::vector<std::string> names;
	for (int i = 0; i < 50; i++) {
		auto event = Write(message);
		ASSERT_EQ(event->WriteStatus(), B_OK);
		names.push_back(event->Name());
	}
	for (size_t i = 1; i < names.size(); i++)
		EXPECT_TRUE(event_file_before(names[i - 1], names[i])) << names[i - 1] << " " << names[i];
	// Takes in hidden entries as well, so a temporary file left in the contact's directory would
	// not match and would fail here.
	for (const std::string& entry : Entries(kAnn))
		EXPECT_TRUE(std::regex_match(entry, std::regex("Vesk-[0-9]+(\\.*|\\.[0-9]{6,})"))) << entry;
}

// A name stands for a second and a place within it. Places 0 to 3 are written as that many dots,
// and from 4 on as a dot and a counter of at least six digits.
TEST(EventFileNameTest, NamesKeepTheirPlaceInTheirSecond)
{
	struct Case {
		const char* name;
		bool isEvent;
		uint32 seconds;
		uint32 index;
	};

	// Place 2 is written "..", so ".000002" is refused, which keeps the counter from giving that
	// place a second spelling. 99999999999 is refused because it does not fit in 32 bits, whose
	// largest value is 4294967295.
	const Case cases[] = {
		{ "Vesk-1700000000", true, 1700000000, 0 },
		{ "Vesk-1700000000...", true, 1700000000, 3 },
		{ "Vesk-1700000000.000004", true, 1700000000, 4 },
		{ "Vesk-1700000000.1234567", true, 1700000000, 1234567 },
		// Older versions added a dot for every event of the second.
		{ "Vesk-1700000000.......", true, 1700000000, 7 },
		// A counter never stands for the first four, and nothing may follow.
		{ "Vesk-1700000000.000002", false, 0, 0 },
		{ "Vesk-1700000000..5", false, 0, 0 },
		{ "Vesk-1700000000.000005x", false, 0, 0 },
		{ "Vesk-", false, 0, 0 },
		{ "Vesk-99999999999", false, 0, 0 },
		{ "notes.txt", false, 0, 0 },
	};
	for (const Case& c : cases) {
		EventFileOrder order;
		ASSERT_EQ(parse_event_file_name(c.name, &order), c.isEvent) << c.name;
		// For a refused name the return value is the whole result; there is no second or place to
		// compare.
		if (!c.isEvent)
			continue;
		EXPECT_EQ(order.seconds, c.seconds) << c.name;
		EXPECT_EQ(order.index, c.index) << c.name;
		// Names are written back as they were read, except the one with seven dots: it is still
		// understood as place 7, but that place is now written with a counter.
		if (std::string(c.name).find("......") == std::string::npos)
			EXPECT_EQ(event_file_name(order), c.name);
	}
	// Arrival order across a second's end, and as plain bytes within one second.
	std::vector<std::string> arrived;
	// Twelve places cross the change from dots to counter at 4. Plain byte order survives it
	// because a dot sorts before a digit: "..." comes before ".000004".
	for (uint32 index = 0; index < 12; index++)
		arrived.push_back(event_file_name(EventFileOrder { 1700000000, index }));
	arrived.push_back(event_file_name(EventFileOrder { 1700000001, 0 }));
	for (size_t i = 1; i < arrived.size(); i++) {
		EXPECT_TRUE(event_file_before(arrived[i - 1], arrived[i])) << arrived[i];
		// The reverse has to be false too, or a comparison that answers true to everything would
		// pass.
		EXPECT_FALSE(event_file_before(arrived[i], arrived[i - 1])) << arrived[i];
		EXPECT_LT(arrived[i - 1], arrived[i]);
	}
	// A name that is no event's has no time to compare and comes after the event.
	EXPECT_TRUE(event_file_before("Vesk-1700000001", "notes.txt"));
}

TEST_F(VeskEventTest, SetReadChangesOnlyANewMessage)
{
	BMessage text = Received(ICQ_MSG_TEXT, kAnn);
	text.AddString("msg", "hi");
	// The copy keeps Ann as "uinfrom". Only the direction and the recipient are changed, and since
	// a sent event is filed under its recipient, it lands in Ann's directory as well.
	BMessage sent = text;
	sent.ReplaceBool("incoming", false);
	sent.ReplaceInt32("uinto", int32(kAnn));
	BMessage url = Received(ICQ_MSG_URL, kAnn);
	url.AddString("url", "http://example.org/");
	BMessage request = Received(ICQ_MSG_AUTH_REQUEST, kAnn);

	auto message = Write(text);
	std::string path = EventPath(kAnn, *message);
	message->SetRead();
	EXPECT_EQ(Attr(path, "MAIL:status"), cstr("Read"));
	// A second call must leave the status as it is.
	message->SetRead();
	EXPECT_EQ(Attr(path, "MAIL:status"), cstr("Read"));

	auto mine = Write(sent);
	mine->SetRead();
	EXPECT_EQ(Attr(EventPath(kAnn, *mine), "MAIL:status"), cstr("Sent"));

	// Bookmarks and requests have no MAIL:status, and marking them read must not create one.
	for (const BMessage* other : { &url, &request }) {
		auto event = Write(*other);
		ASSERT_EQ(event->WriteStatus(), B_OK);
		event->SetRead();
		EXPECT_EQ(Attr(EventPath(kAnn, *event), "MAIL:status"), "<missing>");
	}
}

TEST_F(VeskEventTest, AnEventThatCannotBeStoredIsReportedAndKeepsItsText)
{
	const struct {
		bool readOnlyUserDir;
		const char* why;
	} kCases[] = {
		{ false, "the contact's event directory is read-only" },
		{ true, "the event directory is missing and cannot be made" },
	};

	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.why);
		std::string directory = fUserDir + "/" + std::to_string(kAnn);
		// Each case starts without the contact's directory, so nothing of the case before counts
		// among the entries checked at the end.
		std::filesystem::remove_all(directory);
		// In the first case the contact's directory exists and is locked while the user's stays
		// writable; in the second the user's own is locked, so the contact's can't be created in
		// it.
		std::string locked = fUserDir;
		if (!entry.readOnlyUserDir) {
			std::filesystem::create_directories(directory);
			locked = directory;
		}
		ReadOnlyDirectory readOnly(locked);
		// Permission bits don't stop a privileged user such as root, and then the write would
		// succeed and the test would prove nothing.
		if (!readOnly.IsReadOnly())
			GTEST_SKIP() << "cannot make " << locked << " read-only here";

		BMessage message = Received(ICQ_MSG_TEXT, kAnn);
		message.AddString("msg", "do not lose me");
		testing::internal::CaptureStdout();
		auto event = Write(message);
		std::string trace = testing::internal::GetCapturedStdout();
		// Permissions come back before the checks, and the next round needs them to remove the
		// directory.
		readOnly.Undo();

		EXPECT_NE(event->WriteStatus(), B_OK);
		EXPECT_NE(event->InitCheck(), B_OK);
		EXPECT_STREQ(event->Name(), "");
		EXPECT_NE(trace.find("Event:\tCould not store the event from 1001"), std::string::npos)
			<< trace;
		// The event object still holds the message and the looked-up names although no file
		// exists, so the text can still be shown to the user.
		EXPECT_STREQ(event->Message().FindString("msg"), "do not lose me");
		EXPECT_STREQ(event->Nickname(), "annie");
		EXPECT_STREQ(event->FromName(), "Ann Example");
		EXPECT_TRUE(Entries(kAnn).empty());
		// Nothing to mark read, and no crash trying.
		event->SetRead();
	}
}

TEST_F(VeskEventTest, AWriteThatFailsHalfWayLeavesNoFileBehind)
{
	// No file system keeps an attribute this large: the URL's write fails after the nickname's
	// went through, as a full disk would make it.
	BMessage message = Received(ICQ_MSG_URL, kAnn);
	// The URL comes to 70019 bytes, 19 for the address and 70000 for the run of x's, above the
	// 65536 that Linux allows for one attribute value.
	message.AddString("url", ("http://example.org/" + std::string(70000, 'x')).c_str());
	testing::internal::CaptureStdout();
	auto event = Write(message);
	std::string trace = testing::internal::GetCapturedStdout();
	EXPECT_NE(event->WriteStatus(), B_OK);
	EXPECT_NE(trace.find("Event:\tCould not store"), std::string::npos) << trace;
	// Both places are checked, since a half-written file could be left in the contact's directory
	// or in the one where files are prepared.
	EXPECT_TRUE(Entries(kAnn).empty());
	EXPECT_TRUE(std::filesystem::is_empty(fUserDir + "/.partial"));

	// The next event of that contact is stored as usual.
	BMessage next = Received(ICQ_MSG_URL, kAnn);
	next.AddString("url", "http://example.org/");
	auto stored = Write(next);
	EXPECT_EQ(stored->WriteStatus(), B_OK);
	EXPECT_EQ(Entries(kAnn).size(), 1u);
}

TEST_F(VeskEventTest, TypesWithoutAFileAreSaidSoAndEachReceivedTypeGetsItsView)
{
	// The capture spans all four events, so the trace looked at below is theirs together.
	testing::internal::CaptureStdout();
	auto denied = Write(Received(ICQ_MSG_AUTH_DENIED, kAnn));
	BMessage text = Received(ICQ_MSG_TEXT, kAnn);
	text.AddString("msg", "hi");
	auto received = Write(text);
	BMessage url = Received(ICQ_MSG_URL, kAnn);
	url.AddString("url", "http://example.org/");
	auto receivedURL = Write(url);
	auto request = Write(Received(ICQ_MSG_AUTH_REQUEST, kAnn));
	std::string trace = testing::internal::GetCapturedStdout();

	// A type that has no file form is told apart from a failed write by its own error code.
	EXPECT_EQ(denied->WriteStatus(), B_BAD_TYPE);
	EXPECT_EQ(denied->GetView(), nullptr);
	EXPECT_EQ(denied->GetIcon(), nullptr);
	EXPECT_EQ(received->GetIcon(), VeskMimeTypes::GetBitmap(MIME_ICON_EMAIL));
	// Needed beside the comparison above, which would also hold if both icons were null.
	EXPECT_NE(received->GetIcon(), nullptr);
	// Four events were made but three files exist: the denial left none.
	EXPECT_EQ(Entries(kAnn).size(), 3u);
	EXPECT_NE(dynamic_cast<VeskViewMessage*>(received->GetView()), nullptr);
	EXPECT_NE(dynamic_cast<VeskViewURL*>(receivedURL->GetView()), nullptr);
	EXPECT_NE(dynamic_cast<VeskViewAuth*>(request->GetView()), nullptr);
	// The views are of different classes but share one name, so whichever an event has can be
	// found by the same lookup.
	for (VeskViewBase* view : { received->GetView(), receivedURL->GetView(), request->GetView() })
		EXPECT_STREQ(view->Name(), "mainview");
	// The address after "0x" differs from run to run, so just the start of the line is looked for.
	EXPECT_NE(trace.find("Event:\tCreateView = 0x"), std::string::npos) << trace;
	EXPECT_NE(trace.find("Event:\tReturn = 0x"), std::string::npos) << trace;
	EXPECT_NE(trace.find("Event:\tEvent created - type 1\n"), std::string::npos);
	EXPECT_NE(trace.find("Event:\tSetting Type - text/x-email\n"), std::string::npos);
	EXPECT_NE(trace.find("Event:\tuinFrom = 1001\n"), std::string::npos);
}

TEST_F(VeskEventTest, TheNamesCopiedFromTheContactListAreStored)
{
	VeskList* list = new VeskList(BRect(0, 0, 99, 99), "Contacts");
	BMessage message = Received(ICQ_MSG_TEXT, kAnn);
	message.AddString("msg", "hi");
	// The names are copied into the message itself, and the one-argument constructor below takes
	// them from there, as it is given no contact store.
	VeskEvent::AddContactNames(&message, &list->Store());
	// The list may be gone by the time the event is made.
	delete list;
	VeskEvent event(&message);
	ASSERT_EQ(event.WriteStatus(), B_OK);
	EXPECT_EQ(Attr(EventPath(kAnn, event), "MAIL:from"), cstr("Ann Example"));
	EXPECT_EQ(Attr(EventPath(kAnn, event), "META:nickname"), cstr("annie"));

	// The same contact without that step: the fixture's store knows Ann, but this constructor is
	// not handed it, so the name comes out as "Unknown".
	BMessage without = Received(ICQ_MSG_TEXT, kAnn);
	without.AddString("msg", "hi");
	VeskEvent unknown(&without);
	EXPECT_EQ(Attr(EventPath(kAnn, unknown), "MAIL:from"), cstr("Unknown"));
}

TEST_F(VeskEventTest, AnEventIsStoredWhenOnlyItsContactsDirectoryIsWritable)
{
	// The user's directory takes no new entries, so the event is written in the contact's own.
	std::string directory = fUserDir + "/" + std::to_string(kAnn);
	// The contact's directory has to exist before its parent is locked, as it could not be created
	// afterwards.
	std::filesystem::create_directories(directory);
	ReadOnlyDirectory readOnly(fUserDir);
	if (!readOnly.IsReadOnly())
		GTEST_SKIP() << "cannot make " << fUserDir << " read-only here";
	BMessage message = Received(ICQ_MSG_TEXT, kAnn);
	message.AddString("msg", "still here");
	auto event = Write(message);
	readOnly.Undo();
	ASSERT_EQ(event->WriteStatus(), B_OK);
	// Hidden entries are listed too, so this also shows that no temporary file stayed beside the
	// event when it was prepared in this directory.
	EXPECT_EQ(Entries(kAnn), std::set<std::string> { event->Name() });
	EXPECT_NE(file_contents(EventPath(kAnn, *event)).find("still here"), std::string::npos);
}

TEST_F(VeskEventTest, WhatACrashLeftHalfWrittenIsClearedAwayLater)
{
	// Three files separate the two conditions for clearing: an old partial file, a fresh partial
	// file, and an old file with another name. Only the one that has both the age and the name may
	// go.
	std::string workspace = fUserDir + "/.partial";
	std::filesystem::create_directories(workspace);
	ASSERT_TRUE(make_file(workspace + "/.Vesk-partial-1-1", "cut short"));
	ASSERT_TRUE(make_file(workspace + "/.Vesk-partial-2-2", "being written"));
	ASSERT_TRUE(make_file(workspace + "/notes", "someone else's"));
	// Access and modification times are set two hours back (7200 seconds) for two of the files.
	// The second partial file keeps the present time, as one still being written would.
	struct timespec old[2] = { { time(nullptr) - 7200, 0 }, { time(nullptr) - 7200, 0 } };
	ASSERT_EQ(utimensat(AT_FDCWD, (workspace + "/.Vesk-partial-1-1").c_str(), old, 0), 0);
	ASSERT_EQ(utimensat(AT_FDCWD, (workspace + "/notes").c_str(), old, 0), 0);

	BMessage message = Received(ICQ_MSG_TEXT, kAnn);
	message.AddString("msg", "hi");
	// Storing any event is what sets off the clearing; nothing else is called for it here.
	ASSERT_EQ(Write(message)->WriteStatus(), B_OK);
	EXPECT_FALSE(std::filesystem::exists(workspace + "/.Vesk-partial-1-1"));
	// A recent partial file may belong to a write still going on, and removing it would lose that
	// event.
	EXPECT_TRUE(std::filesystem::exists(workspace + "/.Vesk-partial-2-2"));
	EXPECT_TRUE(std::filesystem::exists(workspace + "/notes"));
}
