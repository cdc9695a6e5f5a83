// A contact's history exported as JSON Lines and as mbox, from event files written by VeskEvent on
// a temporary settings root, read back by the JSON library and by Python's mailbox module; and
// the client's `--export` command line run as a program.

#include "VeskHistoryExporter.h"

#include "MessageTypes.h"
#include "VeskContactStore.h"
#include "VeskEvent.h"

#include <FileContents.h>
#include <RawAttributes.h>
#include <TempSettingsRoot.h>
#include <VeskPreferences.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The two UINs differ so that a mix-up of sender and receiver shows in the exported "from" and
// "to". kUser owns the settings root, kAnn is the contact whose events are exported.
const uint32 kUser = 4242;
const uint32 kAnn = 1001;

// Holds what an export can break: multi-byte UTF-8, embedded newlines that would cut a JSON line
// in two unless escaped, a line that opens like an mbox separator, and one that already looks
// quoted. There is no final newline.
const char kGreeting[] = "Grüße aus Köln — 日本語 ✓\nFrom the station, see you.\n>From quoted";

struct ProgramRun {
	// Exit code of the command, or -1 when popen() failed or the shell did not exit normally.
	int status;
	std::string out;
	std::string err;
};

// Runs a shell command line (arguments are our own, quoted by the caller), capturing both outputs.
ProgramRun
run(const std::string& command, const std::string& scratch)
{
	std::string errPath = scratch + "/stderr";
	// popen() gives back standard output only, so standard error goes to a file in the scratch
	// directory. Each run reuses that file, so err must be copied out before the next call. The
	// redirection is appended last and applies to the end of the command line, which may hold a
	// redirection of its own.
	FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r");
	ProgramRun result { -1, "", "" };
	if (pipe == nullptr)
		return result;
	char buffer[4096];
	size_t read;
	// Read to end of file before pclose(): a program with more output than the pipe holds would
	// otherwise block or be cut off.
	while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		result.out.append(buffer, read);
	int status = pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	result.err = file_contents(errPath);
	return result;
}

class VeskHistoryExporterTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
		// The user as the client sets one up: the UIN in the root's settings file.
		{
			VeskPreferences root(B_READ_WRITE);
			ASSERT_EQ(root.uidSave(kUser, "secret"), B_OK);
		}
		// The global names the user's directory from kVeskSettingsRoot, while fUserDir names it
		// through the temporary root. Both must end in Vesk-4242, or the paths that Store()
		// returns would miss the files written.
		snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
		fUserDir = fRoot.Settings() + "/Vesk-" + std::to_string(kUser);
		std::filesystem::create_directories(fUserDir + "/contacts");
		char name[] = "Ann Exämple";
		// Name and nickname differ so the tests can tell which one is exported: "Änni" is the
		// nickname and the mail sender of a received message, "Ann Exämple" is "from_name" and the
		// recipient of a sent one.
		ASSERT_EQ(fContacts.AddContact(name, kAnn, "ann@example.org", "Änni", true, nullptr), B_OK);
	}

	// Writes one event through VeskEvent and returns the path of its file. The message is taken by
	// value, so the fields added here stay out of the caller's copy. Both directions land in the
	// contact's directory, 1001, since a history belongs to the contact and not to the sender.
	std::string
	Store(BMessage message, bool incoming)
	{
		message.AddInt32("uinfrom", int32(incoming ? kAnn : kUser));
		message.AddInt32("uinto", int32(incoming ? kUser : kAnn));
		message.AddBool("incoming", incoming);
		VeskEvent event(&message, &fContacts);
		EXPECT_EQ(event.WriteStatus(), B_OK);
		return fUserDir + "/" + std::to_string(kAnn) + "/" + event.Name();
	}

	// Four events of Ann's, stored so that file order and time order disagree: the reply is
	// written first but dated an hour later than the message it answers.
	void
	StoreHistory()
	{
		BMessage sent;
		sent.AddInt32("type", ICQ_MSG_TEXT);
		sent.AddString("nickfrom", "me");
		sent.AddString("msg", "Thanks!");
		std::string reply = Store(sent, false);

		// No "nickfrom" here, unlike the sent message: the nickname "Änni" that the tests expect
		// can only come from the contact store handed to VeskEvent.
		BMessage received;
		received.AddInt32("type", ICQ_MSG_TEXT);
		received.AddString("msg", kGreeting);
		std::string greeting = Store(received, true);

		// 1700000000 is 2023-11-14T22:13:20Z, and 3600 more gives 23:13:20Z, the two times the
		// tests compare with.
		int32 early = 1700000000;
		int32 later = early + 3600;
		// The attribute value is the raw four bytes of the int32, in the machine's own byte order.
		ASSERT_TRUE(write_raw_attribute(
			greeting, "MAIL:when", "TIME", std::string(reinterpret_cast<char*>(&early), 4)));
		ASSERT_TRUE(write_raw_attribute(
			reply, "MAIL:when", "TIME", std::string(reinterpret_cast<char*>(&later), 4)));

		BMessage url;
		url.AddInt32("type", ICQ_MSG_URL);
		url.AddString("url", "https://example.org/ü");
		url.AddString("desc", "A page");
		Store(url, true);

		BMessage request;
		request.AddInt32("type", ICQ_MSG_AUTH_REQUEST);
		request.AddString("first", "Ann");
		request.AddString("last", "Exämple");
		request.AddString("email", "ann@example.org");
		request.AddString("reason", "From work");
		Store(request, true);

		// Not events: a file of another type and a directory.
		make_file(fUserDir + "/" + std::to_string(kAnn) + "/notes.txt", "x");
		// The counts of four in the tests rely on this directory and notes.txt being skipped.
		std::filesystem::create_directories(fUserDir + "/" + std::to_string(kAnn) + "/sub");
	}

	std::string
	Client() const
	{
		return VESK_CLIENT_BINARY;
	}

	// Declared before fContacts, so the temporary root is set up before the contact store is
	// constructed and removed after it is destroyed.
	TempSettingsRoot fRoot;
	std::string fUserDir;
	VeskContactStore fContacts;
};

} // namespace

TEST_F(VeskHistoryExporterTest, JsonLinesHoldEveryEventOldestFirst)
{
	StoreHistory();
	// Contact first, then user. Both are plain UINs, so swapped arguments would still compile.
	VeskHistoryExporter exporter(kAnn, kUser);
	ASSERT_EQ(exporter.Read(), B_OK);
	std::string text;
	exporter.Format(VeskHistoryExporter::EXPORT_JSON_LINES, &text);

	std::vector<nlohmann::json> lines;
	std::istringstream stream(text);
	// parse() throws on anything but one complete JSON value, so an unescaped newline from the
	// greeting would fail the test here.
	for (std::string line; std::getline(stream, line);)
		lines.push_back(nlohmann::json::parse(line));
	ASSERT_EQ(lines.size(), 4u) << text;

	const nlohmann::json& greeting = lines[0];
	EXPECT_EQ(greeting["time"], "2023-11-14T22:13:20Z");
	EXPECT_EQ(greeting["direction"], "received");
	EXPECT_EQ(greeting["type"], "message");
	EXPECT_EQ(greeting["from"], kAnn);
	EXPECT_EQ(greeting["to"], kUser);
	EXPECT_EQ(greeting["nickname"], "Änni");
	EXPECT_EQ(greeting["from_name"], "Ann Exämple");
	EXPECT_EQ(greeting["text"], kGreeting);

	const nlohmann::json& reply = lines[1];
	EXPECT_EQ(reply["time"], "2023-11-14T23:13:20Z");
	EXPECT_EQ(reply["direction"], "sent");
	EXPECT_EQ(reply["from"], kUser);
	EXPECT_EQ(reply["to"], kAnn);
	EXPECT_EQ(reply["nickname"], "me");
	EXPECT_EQ(reply["text"], "Thanks!");

	// URL and request: dated by the file, so after the two messages of 2023.
	std::map<std::string, nlohmann::json> byType;
	// The order of the last two events is left open, so they are looked up by type instead of by
	// position.
	for (size_t i = 2; i < lines.size(); i++)
		byType[lines[i]["type"]] = lines[i];
	// Checked before the lookups because operator[] on a map adds an empty entry for a missing
	// key.
	ASSERT_EQ(byType.count("url"), 1u);
	EXPECT_EQ(byType["url"]["url"], "https://example.org/ü");
	EXPECT_EQ(byType["url"]["description"], "A page");
	// A URL file does not record which way it went.
	EXPECT_EQ(byType["url"]["direction"], "unknown");
	EXPECT_TRUE(byType["url"]["from"].is_null());
	ASSERT_EQ(byType.count("authorization-request"), 1u);
	EXPECT_EQ(byType["authorization-request"]["name"], "Ann Exämple");
	EXPECT_EQ(byType["authorization-request"]["email"], "ann@example.org");
	EXPECT_EQ(byType["authorization-request"]["text"], "From work");
	EXPECT_EQ(byType["authorization-request"]["direction"], "received");
}

TEST_F(VeskHistoryExporterTest, InvalidUtf8AndCutFilesStillExport)
{
	// A message body that is not UTF-8 and one with no date line, written by hand.
	std::string directory = fUserDir + "/" + std::to_string(kAnn);
	std::filesystem::create_directories(directory);

	// The rows must stand in date order, as the exported lines are matched to them by index. The
	// first row needs its length, 19 bytes: 7 for the date line, 2 newlines, 10 for the text with
	// its invalid byte. Text starts after the blank line, and 0xFF becomes U+FFFD. Without a blank
	// line the whole body is text, and an empty file still gives an event.
	struct Case {
		const char* file;
		std::string body;
		const char* text;
	} cases[] = {
		{ "Vesk-10", std::string("Date: x\n\nbad \xFF byte", 19), "bad \xEF\xBF\xBD byte" },
		{ "Vesk-20", "no date line", "no date line" },
		{ "Vesk-30", "", "" },
	};

	int32 when = 10;
	for (const Case& c : cases) {
		std::string path = directory + "/" + c.file;
		ASSERT_TRUE(make_file(path, c.body));
		// Files made by hand need the mail type and a date of their own. The dates run 10, 20, 30
		// seconds after the epoch, so oldest first is the order of the table.
		ASSERT_TRUE(write_raw_string(path, "BEOS:TYPE", "text/x-email"));
		ASSERT_TRUE(write_raw_attribute(
			path, "MAIL:when", "TIME", std::string(reinterpret_cast<char*>(&when), 4)));
		when += 10;
	}
	VeskHistoryExporter exporter(kAnn, kUser);
	ASSERT_EQ(exporter.Read(), B_OK);
	std::string text;
	exporter.Format(VeskHistoryExporter::EXPORT_JSON_LINES, &text);
	std::istringstream stream(text);
	size_t i = 0;
	for (std::string line; std::getline(stream, line); i++) {
		// Stops before cases[i] is read out of range if there are too many lines. Too few are
		// caught by the count after the loop.
		ASSERT_LT(i, std::size(cases));
		nlohmann::json event = nlohmann::json::parse(line);
		EXPECT_EQ(event["file"], cases[i].file);
		EXPECT_EQ(event["text"], cases[i].text) << cases[i].file;
		// No status: the file does not say who sent it.
		EXPECT_EQ(event["direction"], "unknown");
	}
	EXPECT_EQ(i, std::size(cases));
}

TEST_F(VeskHistoryExporterTest, MboxReadsBackWithPythonsMailbox)
{
	StoreHistory();
	VeskHistoryExporter exporter(kAnn, kUser);
	ASSERT_EQ(exporter.Read(), B_OK);
	std::string path = fRoot.Base() + "/ann.mbox";
	ASSERT_EQ(exporter.WriteFile(VeskHistoryExporter::EXPORT_MBOX, path.c_str()), B_OK);

	// An independent reader: Python's mailbox and email packages, answering in JSON.
	std::string script = fRoot.Base() + "/read.py";
	// The unnamed stream is destroyed at the end of this statement, which flushes and closes the
	// script before Python runs it. In the script, create=False makes a missing mailbox an error
	// instead of an empty one, decode_header undoes the header encoding, and
	// get_payload(decode=True) undoes the transfer encoding. json.dumps writes plain ASCII by
	// default, so the locale cannot spoil the answer.
	std::ofstream(script) << R"(import json, mailbox, sys
from email.header import decode_header, make_header
from email.utils import parsedate_to_datetime
out = []
for message in mailbox.mbox(sys.argv[1], create=False):
    out.append({
        "from": str(make_header(decode_header(message["From"]))),
        "to": str(make_header(decode_header(message["To"]))),
        "subject": message["Subject"],
        "date": parsedate_to_datetime(message["Date"]).isoformat(),
        "separator": message.get_from(),
        "id": message["Message-ID"],
        "body": message.get_payload(decode=True).decode("utf-8"),
    })
print(json.dumps(out))
)";
	// An exception in the script, such as for a date it cannot parse, ends Python with a nonzero
	// status and leaves the traceback in reader.err.
	ProgramRun reader = run("python3 '" + script + "' '" + path + "'", fRoot.Base());
	ASSERT_EQ(reader.status, 0) << reader.err;
	nlohmann::json messages = nlohmann::json::parse(reader.out);
	// A body line "From the station" splits no message.
	ASSERT_EQ(messages.size(), 4u) << file_contents(path);

	const nlohmann::json& greeting = messages[0];
	EXPECT_EQ(greeting["from"], "Änni <1001@uin.icq>");
	EXPECT_EQ(greeting["to"], "<4242@uin.icq>") << "the user is not in their own list";
	EXPECT_EQ(greeting["subject"], "Received ICQ message");
	EXPECT_TRUE(std::regex_match(
		std::string(greeting["id"]), std::regex("<1001\\.[0-9]+\\.[0-9]+@uin\\.icq>")))
		<< greeting["id"];
	EXPECT_EQ(greeting["date"], "2023-11-14T22:13:20+00:00");
	// mboxrd quoting: one ">" more before any line that reads as a separator.
	EXPECT_EQ(greeting["body"],
		"Grüße aus Köln — 日本語 ✓\n>From the station, see you.\n>>From quoted\n");

	const nlohmann::json& reply = messages[1];
	// The quotes are part of the header: an ASCII name is written as a quoted string, whereas
	// "Änni" and "Ann Exämple" come back from decoding without quotes.
	EXPECT_EQ(reply["from"], "\"me\" <4242@uin.icq>");
	EXPECT_EQ(reply["to"], "Ann Exämple <1001@uin.icq>");
	EXPECT_EQ(reply["subject"], "Sent ICQ message");
	// Two events of one second, one file name with a dot more: still two message IDs.
	EXPECT_NE(reply["id"], greeting["id"]);
	EXPECT_EQ(reply["body"], "Thanks!\n");

	std::map<std::string, std::string> bodies;
	for (size_t i = 2; i < messages.size(); i++)
		bodies[messages[i]["subject"]] = messages[i]["body"];
	EXPECT_EQ(bodies["ICQ URL"], "https://example.org/ü\n\nA page\n");
	// The reason "From work" starts like a separator, so quoting is checked for text outside
	// ordinary messages too.
	EXPECT_EQ(bodies["Received ICQ authorisation request"],
		"Name: Ann Exämple\nE-mail: ann@example.org\n\n>From work\n");
}

TEST_F(VeskHistoryExporterTest, CommandLineWritesOrRefusesClearly)
{
	StoreHistory();
	std::string client = "'" + Client() + "' --export ";
	std::string file = fRoot.Base() + "/out.jsonl";

	ProgramRun toFile = run(client + "1001 --format mbox '" + file + "'", fRoot.Base());
	EXPECT_EQ(toFile.status, 0) << toFile.err;
	EXPECT_EQ(toFile.out, "") << "traces stay off standard output";
	// Also covers the "=" spelling of the option. With no file argument the export goes to
	// standard output, byte for byte what the file got.
	ProgramRun toStdout = run(client + "1001 --format=mbox", fRoot.Base());
	EXPECT_EQ(toStdout.status, 0) << toStdout.err;
	EXPECT_EQ(toStdout.out, file_contents(file));
	EXPECT_EQ(toStdout.out.compare(0, 5, "From "), 0);
	// Without --format the output is JSON Lines. Four newlines for four events means the last line
	// is ended as well.
	ProgramRun jsonl = run(client + "1001", fRoot.Base());
	EXPECT_EQ(jsonl.status, 0) << jsonl.err;
	EXPECT_EQ(std::count(jsonl.out.begin(), jsonl.out.end(), '\n'), 4) << jsonl.out;

	// Status 2 stands for a command line that cannot be used, 1 for a valid one that could not be
	// carried out. 4294967296 is 2^32, one past the largest uint32, and would wrap to 0 if it were
	// cut down. In the last row the shell sends output to /dev/full, where writes fail for lack of
	// space, so the client has to notice a failed write.
	struct Case {
		const char* arguments;
		int status;
		const char* error;
	} cases[] = {
		{ "", 2, "needs the contact's UIN" },
		{ "abc", 2, "not a UIN" },
		{ "0", 2, "not a UIN" },
		{ "-5", 2, "unknown option" },
		{ "4294967296", 2, "not a UIN" },
		{ "1001 --format xml", 2, "unknown format" },
		{ "1001 --format", 2, "--format needs" },
		{ "1001 a b", 2, "too many arguments" },
		{ "999", 1, "no stored events for UIN 999" },
		{ "1001 /nonexistent-dir/out.jsonl", 1, "cannot write /nonexistent-dir/out.jsonl" },
		{ "1001 >/dev/full", 1, "cannot write to standard output" },
	};

	for (const Case& c : cases) {
		ProgramRun result = run(client + c.arguments, fRoot.Base());
		EXPECT_EQ(result.status, c.status) << c.arguments;
		// Searched for as a part, since standard error may carry other output around the message.
		EXPECT_NE(result.err.find(c.error), std::string::npos) << c.arguments << ": " << result.err;
	}
}

TEST_F(VeskHistoryExporterTest, AFailedWriteLeavesTheEarlierFile)
{
	StoreHistory();
	// A directory of its own, so that only the export is locked and the entry count below sees
	// nothing else.
	std::string directory = fRoot.Base() + "/exports";
	std::filesystem::create_directories(directory);
	std::string path = directory + "/ann.jsonl";
	ASSERT_TRUE(make_file(path, "earlier export\n"));
	VeskHistoryExporter exporter(kAnn, kUser);
	ASSERT_EQ(exporter.Read(), B_OK);
	{
		ReadOnlyDirectory locked(directory);
		if (!locked.IsReadOnly())
			GTEST_SKIP() << "cannot make " << directory << " read-only here";
		// Overwriting ann.jsonl in place needs no write permission on the directory and would
		// succeed. The expected failure therefore also shows that the export is first written to a
		// new file beside it.
		EXPECT_NE(exporter.WriteFile(VeskHistoryExporter::EXPORT_JSON_LINES, path.c_str()), B_OK);
	}
	EXPECT_EQ(file_contents(path), "earlier export\n");
	// One entry, the earlier export itself: the failed attempt leaves no partial file behind.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
				  std::filesystem::directory_iterator()),
		1);
	// And once it can be written, it is replaced whole.
	ASSERT_EQ(exporter.WriteFile(VeskHistoryExporter::EXPORT_JSON_LINES, path.c_str()), B_OK);
	std::string written = file_contents(path);
	EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4) << written;
}

TEST_F(VeskHistoryExporterTest, NoHistoryIsAnEmptyExport)
{
	// Nothing was stored, so the contact has no directory under the user's, and Read() must still
	// return B_OK. Treating an empty history as an error is left to the command line, which
	// answers UIN 999 with status 1.
	VeskHistoryExporter exporter(kAnn, kUser);
	ASSERT_EQ(exporter.Read(), B_OK);
	std::string text;
	exporter.Format(VeskHistoryExporter::EXPORT_MBOX, &text);
	EXPECT_EQ(text, "");
}
