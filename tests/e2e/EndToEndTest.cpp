// The whole system as a user runs it: the real login server (build/vesk-server) on a free
// loopback port and real clients as processes, headless, each with a settings root of its own
// made by demo_profile. The clients are e2e_client (the application with a line protocol on
// standard input instead of clicks) or, where nothing needs choosing, build/vesk itself; a bare
// client of our codec plays an old session where one is needed. What is checked is what the
// processes show: their trace and status lines, and the event files the receiving client writes.

#include "ChildProcess.h"
#include "CodecClient.h"
#include "FakeLoginServer.h"
#include "FileContents.h"
#include "MessageTypes.h"
#include "NotificationService.h"
#include "TempFolder.h"
#include "VeskTextConversion.h"
#include "WaitUntil.h"

#include <Node.h>
#include <TypeConstants.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if !defined(VESK_SERVER_BINARY) || !defined(VESK_CLIENT_BINARY) || !defined(VESK_E2E_CLIENT)      \
	|| !defined(VESK_DEMO_PROFILE)
#error "the end-to-end tests need the programs' paths"
#endif

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const uint32_t kAnna = 1001;
const uint32_t kBert = 1002;

// Every line a test sends must reach the process.
class Process : public ChildProcess {
public:
	using ChildProcess::ChildProcess;

	void
	Send(const std::string& line)
	{
		if (!ChildProcess::Send(line))
			ADD_FAILURE() << "could not write to the process: " << line;
	}
};

class EndToEnd : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fTemp.Path().empty());
		fFolder = fTemp.Path();
		fDatabase = fFolder + "/users.db";
		if (!keeps_user_attributes(fFolder))
			GTEST_SKIP() << fFolder << " keeps no user extended attributes";
		for (auto [uin, nick, password] :
			{ std::tuple(kAnna, "Anna", "anna-pw"), std::tuple(kBert, "Bert", "bert-pw") }) {
			std::string output;
			ASSERT_EQ(run_child({ VESK_SERVER_BINARY, "--database", fDatabase, "add-user",
									std::to_string(uin), "--nick", nick },
						  {}, password, &output),
				0)
				<< output;
		}
		StartServer(0);
		MakeProfile("anna", kAnna, "anna-pw", kBert, "Bert");
		MakeProfile("bert", kBert, "bert-pw", kAnna, "Anna");
	}

	void
	TearDown() override
	{
		fClients.clear();
		fServer.reset();
	}

	// On `port`, or on a free one when 0; the port is kept for a restart.
	void
	StartServer(uint16_t port)
	{
		fServer = std::make_unique<Process>(std::vector<std::string> { VESK_SERVER_BINARY,
												"--listen", "127.0.0.1:" + std::to_string(port),
												"--database", fDatabase, "--retransmit-ms", "500" },
			std::vector<std::string> {});
		ASSERT_TRUE(fServer->Started());
		size_t line = fServer->WaitFor("listening on 127.0.0.1:", 0, 10s);
		ASSERT_NE(line, 0u) << fServer->Log();
		std::string log = fServer->Log();
		size_t at = log.find("127.0.0.1:") + strlen("127.0.0.1:");
		fPort = static_cast<uint16_t>(std::stoi(log.substr(at)));
		ASSERT_NE(fPort, 0);
	}

	std::vector<std::string>
	Environment(const std::string& root)
	{
		return { "XDG_CONFIG_HOME=" + fFolder + "/" + root, "HOME=" + fFolder + "/" + root,
			"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + fFolder };
	}

	void
	MakeProfile(const std::string& root, uint32_t uin, const std::string& password,
		uint32_t contact, const std::string& name, bool serverSend = false, bool waiting = false)
	{
		std::string output;
		std::vector<std::string> argv = { VESK_DEMO_PROFILE };
		if (serverSend)
			argv.push_back("--serversend");
		if (waiting)
			argv.push_back("--waiting");
		for (const std::string& argument : { std::to_string(uin),
				 "127.0.0.1:" + std::to_string(fPort), std::to_string(contact), name })
			argv.push_back(argument);
		ASSERT_EQ(run_child(argv, Environment(root), password, &output), 0) << output;
	}

	// A client on the settings root `root`; a driven one is logged in when this returns.
	Process&
	StartClient(const std::string& root, const char* program = VESK_E2E_CLIENT)
	{
		fClients.push_back(
			std::make_unique<Process>(std::vector<std::string> { program }, Environment(root)));
		Process& client = *fClients.back();
		EXPECT_TRUE(client.Started());
		if (strcmp(program, VESK_E2E_CLIENT) == 0) {
			EXPECT_NE(client.WaitFor("E2E:\tline Login successful!"), 0u) << client.Log();
		}
		return client;
	}

	// Asks until the client's contact list shows the contact with that status.
	bool
	Shows(Process& client, uint32_t contact, int status)
	{
		return Shows(client, contact, "status " + std::to_string(status) + " ");
	}

	// Asks until the client's answer for the contact holds `wanted` ("status 0 group Online").
	bool
	Shows(Process& client, uint32_t contact, const std::string& state)
	{
		std::string wanted = "E2E:\tcontact " + std::to_string(contact) + " " + state;
		auto deadline = std::chrono::steady_clock::now() + 20s;
		while (std::chrono::steady_clock::now() < deadline) {
			size_t from = client.Lines();
			client.Send("contact " + std::to_string(contact));
			size_t answer = client.WaitFor("E2E:\tcontact " + std::to_string(contact), from, 5s);
			if (answer != 0 && client.WaitFor(wanted, answer - 1, 0ms) == answer)
				return true;
			// The notice is on its way; ask again when the client has printed more.
			client.WaitFor("Server:\t", client.Lines(), 200ms);
		}
		return false;
	}

	// Sends one message and waits for its confirmation: the status line goes back from
	// "Sending Messages (1 left)..." to the status.
	bool
	SendAndConfirm(Process& client, const std::string& command)
	{
		size_t from = client.Lines();
		client.Send(command);
		size_t sending = client.WaitFor("E2E:\tline Sending Messages (1 left)...", from);
		return sending != 0 && client.WaitFor("E2E:\tline Online/Available", sending) != 0;
	}

	// The bodies of the events `root`'s user stored from `from`.
	std::vector<std::string>
	Events(const std::string& root, uint32_t user, uint32_t from)
	{
		std::vector<std::string> bodies;
		fs::path folder =
			fs::path(fFolder) / root / ("Vesk-" + std::to_string(user)) / std::to_string(from);
		std::error_code error;
		for (const auto& entry : fs::directory_iterator(folder, error)) {
			if (!entry.is_regular_file() || entry.path().filename().string().rfind("Vesk-", 0) != 0)
				continue;
			bodies.push_back(file_contents(entry.path()));
		}
		return bodies;
	}

	// Waits until `count` events from `from` are stored.
	std::vector<std::string>
	WaitForEvents(const std::string& root, uint32_t user, uint32_t from, size_t count)
	{
		std::vector<std::string> bodies;
		wait_until([&] { return (bodies = Events(root, user, from)).size() >= count; }, 20s);
		return bodies;
	}

	// Anna asks Bert for authorisation and waits until his client has stored the request.
	void
	RequestAndWait(Process& anna, Process& bert)
	{
		anna.Send("request 1002 Anna here, may I add you?");
		std::vector<std::string> events;
		auto deadline = std::chrono::steady_clock::now() + 20s;
		while (std::chrono::steady_clock::now() < deadline
			&& CountHolding(events = Events("bert", kBert, kAnna), "may I add you?") == 0)
			bert.WaitFor("Server:\t", bert.Lines(), 100ms);
		EXPECT_EQ(CountHolding(events, "Anna here, may I add you?"), 1u) << bert.Log();
		EXPECT_NE(bert.WaitFor("ProcessMessage type = 6, uinfrom = 1001"), 0u) << bert.Log();
	}

	// The "VESK:authorised" attribute of `user`'s contact file for `contact`; nothing when
	// there is no such file or it lacks the attribute.
	std::optional<bool>
	AuthorisedIn(const std::string& root, uint32_t user, uint32_t contact)
	{
		fs::path folder = fs::path(fFolder) / root / ("Vesk-" + std::to_string(user)) / "contacts";
		std::error_code error;
		for (const auto& entry : fs::directory_iterator(folder, error)) {
			BNode node(entry.path().c_str());
			uint32 uin = 0;
			bool authorised = false;
			if (node.ReadAttr("VESK:uin", B_UINT32_TYPE, 0, &uin, sizeof(uin)) == sizeof(uin)
				&& uin == contact
				&& node.ReadAttr("VESK:authorised", B_BOOL_TYPE, 0, &authorised, 1) == 1)
				return authorised;
		}
		return std::nullopt;
	}

	static size_t
	CountHolding(const std::vector<std::string>& bodies, const std::string& text)
	{
		size_t count = 0;
		for (const std::string& body : bodies)
			count += body.find(text) != std::string::npos;
		return count;
	}

	TempFolder fTemp { "vesk-e2e" };
	std::string fFolder;
	std::string fDatabase;
	uint16_t fPort = 0;
	std::unique_ptr<Process> fServer;
	std::vector<std::unique_ptr<Process>> fClients;
};

} // namespace

TEST_F(EndToEnd, TheShippedClientsLogInAndSeeEachOtherOnLine)
{
	Process& anna = StartClient("anna", VESK_CLIENT_BINARY);
	Process& bert = StartClient("bert", VESK_CLIENT_BINARY);
	EXPECT_NE(anna.WaitFor("SERVER_USER_ONLINE - 1002"), 0u) << anna.Log();
	EXPECT_NE(bert.WaitFor("SERVER_USER_ONLINE - 1001"), 0u) << bert.Log();
	// No password in any trace line.
	EXPECT_EQ(anna.Log().find("anna-pw"), std::string::npos);
	EXPECT_EQ(anna.Stop(SIGTERM), 0) << anna.Log();
	EXPECT_NE(bert.WaitFor("SERVER_USER_OFFLINE - 1001"), 0u) << bert.Log();
}

TEST_F(EndToEnd, EachSeesTheOtherWithTheStatusItChose)
{
	Process& anna = StartClient("anna");
	Process& bert = StartClient("bert");
	bert.Send("status 115"); // Away
	EXPECT_NE(bert.WaitFor("E2E:\tline Away"), 0u) << bert.Log();
	EXPECT_TRUE(Shows(anna, kBert, 1)) << anna.Log();
	EXPECT_TRUE(Shows(bert, kAnna, 0)) << bert.Log();

	anna.Send("status 118"); // Do not disturb
	EXPECT_TRUE(Shows(bert, kAnna, 19)) << bert.Log();
}

TEST_F(EndToEnd, ADirectAndAServerMessageEachArriveOnceAndAreStored)
{
	Process& anna = StartClient("anna");
	Process& bert = StartClient("bert");
	// A direct connection is taken only from a user the server reported on line.
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();
	ASSERT_TRUE(Shows(bert, kAnna, 0)) << bert.Log();

	EXPECT_TRUE(SendAndConfirm(anna, "send 1002 direct Hello over TCP")) << anna.Log();
	EXPECT_TRUE(SendAndConfirm(anna, "send 1002 server Hello through the server")) << anna.Log();

	std::vector<std::string> events = WaitForEvents("bert", kBert, kAnna, 2);
	EXPECT_EQ(events.size(), 2u);
	EXPECT_EQ(CountHolding(events, "Hello over TCP"), 1u);
	EXPECT_EQ(CountHolding(events, "Hello through the server"), 1u);
	// One came through the server, one over the direct connection.
	EXPECT_EQ(bert.Count("SERVER_INSTANT_MESSAGE - 1001"), 1u) << bert.Log();
	EXPECT_EQ(bert.Count("ClientSvr:\ttype = 1"), 1u) << bert.Log();
	EXPECT_EQ(anna.Count("could not be sent"), 0u);
}

TEST_F(EndToEnd, TextInEveryScriptArrivesExactDirectlyAndThroughTheServer)
{
	// Bert's notifications go to a stand-in service on a bus of this test's own.
	NotificationService notifications;
	ASSERT_EQ(notifications.Problem(), "");
	const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
							 "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0! " // Привет, Анна!
							 "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C " // 你好世界
							 "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD " // 😀👍🏽
							 "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93 " // café € –
							 "\xE2\x80\x9Cquotes\xE2\x80\x9D"; // “quotes”
	Process& anna = StartClient("anna");
	Process& bert = StartClient("bert");
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();
	ASSERT_TRUE(Shows(bert, kAnna, 0)) << bert.Log();

	EXPECT_TRUE(SendAndConfirm(anna, "send 1002 direct " + text)) << anna.Log();
	std::vector<std::string> events = WaitForEvents("bert", kBert, kAnna, 1);
	ASSERT_EQ(events.size(), 1u) << bert.Log();
	EXPECT_EQ(CountHolding(events, "\n\n" + text), 1u) << events[0];
	size_t from = bert.Lines();
	bert.Send("text Text Incoming Message");
	EXPECT_NE(bert.WaitFor("E2E:\ttext Text: " + text, from), 0u) << bert.Log();

	// Behind the desktop's other windows the next one is notified too.
	from = bert.Lines();
	bert.Send("minimize Incoming Message");
	ASSERT_NE(bert.WaitFor("E2E:\tminimized", from), 0u) << bert.Log();
	EXPECT_TRUE(SendAndConfirm(anna, "send 1002 server " + text)) << anna.Log();
	events = WaitForEvents("bert", kBert, kAnna, 2);
	ASSERT_EQ(events.size(), 2u) << bert.Log();
	EXPECT_EQ(CountHolding(events, "\n\n" + text), 2u);
	EXPECT_EQ(bert.Count("SERVER_INSTANT_MESSAGE - 1001"), 1u) << bert.Log();
	nlohmann::json shown = nlohmann::json::parse(notifications.WaitForShown(1));
	ASSERT_GE(shown.size(), 1u);
	EXPECT_EQ(shown.back()["summary"], "Anna");
	EXPECT_EQ(shown.back()["body"], text);
}

TEST_F(EndToEnd, ALatinOneMessageKeepsItsBytesOnTheWire)
{
	// What an older client of the network reads: Bert here is a bare client of our codec.
	Process& anna = StartClient("anna");
	CodecClient bert(fPort);
	ASSERT_TRUE(bert.LogIn(kBert, "bert-pw"));
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();
	anna.Send("send 1002 server caf\xC3\xA9 \xC3\xB1 \xE2\x82\xAC \xE2\x80\x93 ok");
	ServerDatagram relayed;
	ASSERT_TRUE(bert.WaitFor(SERVER_INSTANT_MESSAGE, &relayed, 20s)) << anna.Log();
	ASSERT_GT(relayed.bytes.size(), 24u);
	EXPECT_STREQ(reinterpret_cast<const char*>(&relayed.bytes[24]), "caf\xE9 \xF1 \x80 \x96 ok");
}

TEST_F(EndToEnd, ALongPasteArrivesWholeAndInOrderAsSeveralMessages)
{
	MakeProfile("anna", kAnna, "anna-pw", kBert, "Bert", true);
	std::string text;
	for (int i = 0; text.size() < 2000; i++)
		text += "line " + std::to_string(i)
			+ " \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xBD\xA0 \xF0\x9F\x91\x8D ";
	std::vector<std::string> pieces = splitForNetwork(text.c_str(), 450);
	ASSERT_GT(pieces.size(), 2u);

	Process& anna = StartClient("anna");
	Process& bert = StartClient("bert");
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();
	size_t from = anna.Lines();
	anna.Send("write 1002 " + text);
	ASSERT_NE(anna.WaitFor("E2E:\twritten", from), 0u) << anna.Log();

	// Bert's files, in the order they were written: Vesk-<second>, then with one dot more.
	std::vector<std::string> events = WaitForEvents("bert", kBert, kAnna, pieces.size());
	ASSERT_EQ(events.size(), pieces.size()) << bert.Log();
	std::vector<fs::path> files;
	for (const auto& entry :
		fs::directory_iterator(fs::path(fFolder) / "bert" / "Vesk-1002" / "1001")) {
		if (entry.path().filename().string().rfind("Vesk-", 0) == 0)
			files.push_back(entry.path());
	}
	auto written = [](const fs::path& file) {
		std::string name = file.filename();
		return std::make_pair(std::stol(name.substr(5)), name.size());
	};
	std::sort(files.begin(), files.end(),
		[&](const fs::path& a, const fs::path& b) { return written(a) < written(b); });
	std::string whole;
	for (size_t i = 0; i < files.size(); i++) {
		std::string bytes = file_contents(files[i]);
		size_t start = bytes.find("\n\n");
		ASSERT_NE(start, std::string::npos);
		// The body is stored with its terminating NUL.
		std::string shown = bytes.c_str() + start + 2;
		EXPECT_EQ(shown, pieces[i]) << i;
		whole += shown;
	}
	EXPECT_EQ(whole, text);
	EXPECT_EQ(anna.Count("could not be sent"), 0u);
}

TEST_F(EndToEnd, AMessageToAUserOffLineIsDeliveredAfterTheirLogin)
{
	Process& anna = StartClient("anna");
	ASSERT_TRUE(SendAndConfirm(anna, "send 1002 server Read this when you are back")) << anna.Log();
	EXPECT_TRUE(Events("bert", kBert, kAnna).empty());

	Process& bert = StartClient("bert");
	std::vector<std::string> events = WaitForEvents("bert", kBert, kAnna, 1);
	ASSERT_EQ(events.size(), 1u) << bert.Log();
	EXPECT_NE(events[0].find("Read this when you are back"), std::string::npos);
	// Stored messages come before the server's all-sent.
	size_t stored = bert.WaitFor("SERVER_RECEIVE_MESSAGE - 1001");
	EXPECT_NE(stored, 0u) << bert.Log();
	EXPECT_NE(bert.WaitFor("SERVER_ALL_MSG_SENT", stored), 0u) << bert.Log();
}

TEST_F(EndToEnd, ADirectMessageToAUserOffLineGoesThroughTheServerWithServerSend)
{
	// What the demo sets up: the direct send fails, the server keeps the message.
	MakeProfile("anna", kAnna, "anna-pw", kBert, "Bert", true);
	Process& anna = StartClient("anna");
	ASSERT_TRUE(SendAndConfirm(anna, "send 1002 direct Sent while you were away")) << anna.Log();
	EXPECT_NE(anna.WaitFor("Going to send message through server"), 0u) << anna.Log();

	Process& bert = StartClient("bert");
	std::vector<std::string> events = WaitForEvents("bert", kBert, kAnna, 1);
	ASSERT_EQ(events.size(), 1u) << bert.Log();
	EXPECT_NE(events[0].find("Sent while you were away"), std::string::npos);
}

TEST_F(EndToEnd, ASearchByUINAndByNicknameFindsTheOtherUser)
{
	Process& anna = StartClient("anna");
	for (const char* command : { "search-uin 1002", "search-nick Bert" }) {
		size_t from = anna.Lines();
		anna.Send(command);
		size_t found = anna.WaitFor("E2E:\tfound 1002 Bert", from);
		EXPECT_NE(found, 0u) << command << "\n" << anna.Log();
		EXPECT_NE(anna.WaitFor("E2E:\tsearch done", found), 0u) << command;
	}
	size_t from = anna.Lines();
	anna.Send("search-nick Nobody");
	size_t done = anna.WaitFor("E2E:\tsearch done", from);
	EXPECT_NE(done, 0u) << anna.Log();
	EXPECT_EQ(anna.WaitFor("E2E:\tfound", from, 0ms), 0u) << anna.Log();
}

TEST_F(EndToEnd, ACyrillicNicknameIsFoundInLowerCase)
{
	// Аня, added as the server's own tool adds users, and stored in UTF-8.
	const std::string nick = "\xD0\x90\xD0\xBD\xD1\x8F";
	std::string output;
	fServer.reset();
	ASSERT_EQ(run_child({ VESK_SERVER_BINARY, "--database", fDatabase, "add-user", "1003", "--nick",
							nick },
				  {}, "anya-pw", &output),
		0)
		<< output;
	StartServer(fPort);
	Process& anna = StartClient("anna");
	size_t from = anna.Lines();
	anna.Send("search-nick \xD0\xB0\xD0\xBD"); // ан
	size_t found = anna.WaitFor("E2E:\tfound 1003 " + nick, from);
	EXPECT_NE(found, 0u) << anna.Log();
	EXPECT_NE(anna.WaitFor("E2E:\tsearch done", found), 0u) << anna.Log();
}

TEST_F(EndToEnd, AnAuthorisationRequestRoundTripsAndTheGrantMovesTheContactOutOfWaiting)
{
	// Anna has Bert in her list, but he has not authorised her yet.
	MakeProfile("anna-asks", kAnna, "anna-pw", kBert, "Bert", false, true);
	Process& anna = StartClient("anna-asks");
	Process& bert = StartClient("bert");
	ASSERT_TRUE(Shows(anna, kBert, "status 0 group Waiting authorised 0")) << anna.Log();
	ASSERT_TRUE(AuthorisedIn("anna-asks", kAnna, kBert).has_value());
	EXPECT_FALSE(*AuthorisedIn("anna-asks", kAnna, kBert));

	RequestAndWait(anna, bert);
	// Bert presses "Authorize" in his incoming events window.
	size_t from = bert.Lines();
	bert.Send("click authorize Authorisation Request");
	EXPECT_NE(bert.WaitFor("E2E:\tclicked authorize", from), 0u) << bert.Log();

	EXPECT_NE(anna.WaitFor("ProcessMessage type = 8, uinfrom = 1002"), 0u) << anna.Log();
	from = anna.Lines();
	anna.Send("alert OK");
	size_t alert = anna.WaitFor(
		"E2E:\talert Authorisation granted: Bert (1002) granted you authorisation to add them.",
		from);
	EXPECT_NE(alert, 0u) << anna.Log();
	EXPECT_NE(anna.WaitFor("E2E:\talert answered", alert), 0u) << anna.Log();

	// Answered, the grant is kept in the contact's file and the list, and Bert, added to the
	// server's list again, shows on line.
	EXPECT_TRUE(Shows(anna, kBert, "status 0 group Online authorised 1")) << anna.Log();
	EXPECT_EQ(AuthorisedIn("anna-asks", kAnna, kBert), std::optional<bool>(true));
}

TEST_F(EndToEnd, ARefusedAuthorisationRequestIsToldWithTheReasonAndChangesNothing)
{
	MakeProfile("anna-asks", kAnna, "anna-pw", kBert, "Bert", false, true);
	Process& anna = StartClient("anna-asks");
	Process& bert = StartClient("bert");
	RequestAndWait(anna, bert);
	size_t from = bert.Lines();
	bert.Send("click deny Authorisation Request");
	EXPECT_NE(bert.WaitFor("E2E:\tclicked deny", from), 0u) << bert.Log();

	// The reason is what the window's reason field held.
	from = anna.Lines();
	anna.Send("alert OK");
	size_t alert = anna.WaitFor(
		"E2E:\talert ok: You were denied authorization to add 1002||Reason:|'no reason'", from);
	EXPECT_NE(alert, 0u) << anna.Log();
	EXPECT_NE(anna.WaitFor("E2E:\talert answered", alert), 0u) << anna.Log();
	EXPECT_TRUE(Shows(anna, kBert, "status 0 group Waiting authorised 0")) << anna.Log();
	EXPECT_EQ(AuthorisedIn("anna-asks", kAnna, kBert), std::optional<bool>(false));
}

TEST_F(EndToEnd, AnInvisibleUserShowsOffLine)
{
	Process& anna = StartClient("anna");
	Process& bert = StartClient("bert");
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();

	bert.Send("status 119"); // Invisible
	EXPECT_NE(bert.WaitFor("E2E:\tline Invisible"), 0u) << bert.Log();
	EXPECT_TRUE(Shows(anna, kBert, -1)) << anna.Log();

	// Logging out while invisible leaves no one showing Bert on line, and a later visible
	// login shows him again.
	bert.Send("status 112");
	bert.Send("status 113");
	EXPECT_TRUE(Shows(anna, kBert, 0)) << anna.Log();
}

TEST_F(EndToEnd, ALoginAgainSurvivesTheOldSessionsLateLogout)
{
	// The old session is a bare client of our codec: it must send its logout after the new
	// login, which a real client, told to go away by then, no longer does.
	Process& anna = StartClient("anna");
	CodecClient oldBert(fPort);
	ASSERT_TRUE(oldBert.LogIn(kBert, "bert-pw"));
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();

	Process& bert = StartClient("bert");
	bert.Send("status 115");
	ASSERT_TRUE(Shows(anna, kBert, 1)) << anna.Log();

	EXPECT_TRUE(oldBert.WaitForAck(oldBert.Logout()));
	EXPECT_TRUE(Shows(anna, kBert, 1)) << anna.Log();
	EXPECT_EQ(anna.Count("SERVER_USER_OFFLINE - 1002"), 0u) << anna.Log();
	anna.Send("send 1002 server Still there?");
	std::vector<std::string> events = WaitForEvents("bert", kBert, kAnna, 1);
	ASSERT_EQ(events.size(), 1u) << bert.Log();
	EXPECT_NE(events[0].find("Still there?"), std::string::npos);
}

TEST_F(EndToEnd, ARestartedServerIsLoggedInToAgain)
{
	Process& anna = StartClient("anna");
	Process& bert = StartClient("bert");
	ASSERT_TRUE(Shows(anna, kBert, 0)) << anna.Log();

	uint16_t port = fPort;
	EXPECT_EQ(fServer->Stop(SIGTERM), 0) << fServer->Log();
	// The stop told both to go away: their sessions are closed, and nothing shows on line.
	EXPECT_NE(anna.WaitFor("Disconnection finished"), 0u) << anna.Log();
	StartServer(port);

	// Choosing a status again logs in to the new server.
	for (Process* client : { &anna, &bert }) {
		size_t before = client->Lines();
		client->Send("status 113");
		EXPECT_NE(client->WaitFor("E2E:\tline Login successful!", before), 0u) << client->Log();
	}
	EXPECT_TRUE(Shows(anna, kBert, 0)) << anna.Log();
	EXPECT_TRUE(Shows(bert, kAnna, 0)) << bert.Log();
}

// The server counts an acknowledged message as delivered: killed in the middle of a flood, the
// client has stored every message it acknowledged, each once and whole, and has acknowledged
// nothing it did not store.
TEST_F(EndToEnd, AKillDuringAFloodLosesNothingAcknowledged)
{
	FakeLoginServer server;
	fPort = server.Port();
	MakeProfile("killed", kBert, "bert-pw", kAnna, "Anna");
	Process& client = StartClient("killed", VESK_CLIENT_BINARY);
	ClientDatagram login;
	ASSERT_TRUE(server.WaitForCommand(CLIENT_LOGIN, &login, 20s)) << client.Log();

	auto acknowledged = [&server] {
		std::set<uint16> acks;
		for (const ClientDatagram& datagram : server.Received()) {
			if (datagram.command == CLIENT_ACK)
				acks.insert(datagram.sequence);
		}
		return acks;
	};
	// Sent in a window of unacknowledged messages, so no datagram overflows a socket buffer;
	// the kill comes while a window's worth is on its way.
	const int kMessages = 400;
	const size_t kKillAfter = 150;
	const size_t kWindow = 16;
	std::map<uint16, int> numbers;
	std::set<uint16> acks;
	for (int index = 0; index < kMessages && acks.size() < kKillAfter; index++) {
		std::vector<uint8> body;
		FakeLoginServer::Put32(body, kAnna);
		FakeLoginServer::Put16(body, ICQ_MSG_TEXT);
		std::string text = "flood " + std::to_string(index);
		FakeLoginServer::PutString(body, text);
		numbers[server.SendPacket(SERVER_INSTANT_MESSAGE, body)] = index;
		auto deadline = std::chrono::steady_clock::now() + 10s;
		while ((acks = acknowledged()).size() + kWindow <= numbers.size()
			&& std::chrono::steady_clock::now() < deadline)
			server.WaitForCount(CLIENT_ACK, acks.size() + 1, 50ms);
		ASSERT_GT(acks.size() + kWindow, numbers.size()) << "the client stopped acknowledging";
	}
	client.Stop(SIGKILL);
	acks = acknowledged();
	ASSERT_GE(acks.size(), kKillAfter);

	std::map<int, int> stored;
	for (const std::string& body : Events("killed", kBert, kAnna)) {
		size_t at = body.find("\n\nflood ");
		ASSERT_NE(at, std::string::npos) << "an event cut short: " << body;
		stored[std::stoi(body.substr(at + strlen("\n\nflood ")))]++;
	}
	size_t storedOnly = 0;
	for (const auto& [sequence, index] : numbers) {
		SCOPED_TRACE("flood " + std::to_string(index));
		bool acked = acks.count(sequence) != 0;
		int copies = stored.count(index) != 0 ? stored[index] : 0;
		EXPECT_LE(copies, 1);
		if (acked)
			EXPECT_EQ(copies, 1) << "acknowledged but not stored";
		else
			storedOnly += copies;
	}
	// Stored but killed before its acknowledgement went out: the server sends it again.
	EXPECT_LE(storedOnly, kWindow);
	std::printf("acknowledged %zu, stored %zu (%zu of them not yet acknowledged)\n", acks.size(),
		acks.size() + storedOnly, storedOnly);
}

// Unread events hold no descriptor each: with 256 descriptors in all, 10,000 messages from one
// contact are all stored and all wait in the incoming events window.
TEST_F(EndToEnd, TenThousandUnreadMessagesFitInAFewDescriptors)
{
	FakeLoginServer server;
	fPort = server.Port();
	MakeProfile("many", kBert, "bert-pw", kAnna, "Anna");
	fClients.push_back(
		std::make_unique<Process>(std::vector<std::string> { "/bin/sh", "-c",
									  std::string("ulimit -n 256 && exec ") + VESK_E2E_CLIENT },
			Environment("many")));
	Process& client = *fClients.back();
	ASSERT_NE(client.WaitFor("E2E:\tline Login successful!"), 0u) << client.Log();

	// Under TSan the client runs about ten times slower: fewer, still many times the descriptors.
#if defined(__SANITIZE_THREAD__)
	const int kMessages = 2000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
	const int kMessages = 2000;
#else
	const int kMessages = 10000;
#endif
#else
	const int kMessages = 10000;
#endif
	const size_t kWindow = 64;
	// All from one contact: one folder, many events of each second.
	std::vector<uint32_t> senders = { 5000 };
	size_t sent = 0;
	auto deadline = std::chrono::steady_clock::now() + 120s;
	while (sent < size_t(kMessages) && std::chrono::steady_clock::now() < deadline) {
		size_t acked = server.Count(CLIENT_ACK);
		// The login reply's acknowledgement is one of them.
		while (sent < size_t(kMessages) && sent + 1 < acked + kWindow) {
			std::vector<uint8> body;
			FakeLoginServer::Put32(body, senders[sent % senders.size()]);
			FakeLoginServer::Put16(body, ICQ_MSG_TEXT);
			FakeLoginServer::PutString(body, "unread " + std::to_string(sent));
			server.SendPacket(SERVER_INSTANT_MESSAGE, body);
			sent++;
		}
		server.WaitForCount(CLIENT_ACK, acked + 1, 1s);
	}
	ASSERT_EQ(sent, size_t(kMessages)) << server.Count(CLIENT_ACK) << " acknowledged";
	ASSERT_TRUE(server.WaitForCount(CLIENT_ACK, kMessages + 1, 60s))
		<< server.Count(CLIENT_ACK) << " acknowledged";
	size_t stored = 0;
	for (uint32_t sender : senders)
		stored += Events("many", kBert, sender).size();
	EXPECT_EQ(stored, size_t(kMessages));
	EXPECT_EQ(client.Count("kept in memory only"), 0u);

	size_t from = client.Lines();
	client.Send("incoming");
	size_t answer = client.WaitFor("E2E:\tincoming ", from, 60s);
	ASSERT_NE(answer, 0u);
	EXPECT_NE(client.WaitFor("E2E:\tincoming " + std::to_string(kMessages), answer - 1, 0ms), 0u)
		<< client.Log().substr(client.Log().rfind("E2E:\tincoming"), 40);
}
