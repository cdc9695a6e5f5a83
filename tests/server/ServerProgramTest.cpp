// build/vesk-server as a program: the user commands on a real database, and a server that a
// SIGTERM stops after telling its users to go.

#include "CodecClient.h"
#include "LoginServerFixture.h"
#include "TempFolder.h"
#include "VeskUserStore.h"
#include "WaitUntil.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef VESK_SERVER_BINARY
#error "the program test needs VESK_SERVER_BINARY"
#endif

namespace {

// Drives the server binary as a child process and judges it by its exit status, its printed output
// and what it leaves in the database. Commands that end by themselves go through run(), which
// feeds standard input and collects both output streams. The SIGTERM test forks its own long-lived
// server instead, because it has to log in and start a rival while that server is still up. Within
// a test, successive runs share one database path, so each sees what earlier ones stored; the
// fixture gives every test a new folder and deletes it afterwards.
struct ProgramRun {
	int status = -1;
	std::string out;
	std::string err;
};

// Runs the program with the arguments, feeding `input` on standard input.
ProgramRun
run(const std::vector<std::string>& arguments, const std::string& input)
{
	int in[2];
	int out[2];
	int err[2];
	EXPECT_EQ(pipe(in), 0);
	EXPECT_EQ(pipe(out), 0);
	EXPECT_EQ(pipe(err), 0);
	pid_t child = fork();
	if (child == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		dup2(err[1], 2);
		// After dup2 the originals must go, in[1] above all: a child holding a write end of its
		// own input pipe would never see end of file on standard input.
		for (int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
			close(fd);
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(VESK_SERVER_BINARY));
		for (const std::string& argument : arguments)
			argv.push_back(const_cast<char*>(argument.c_str()));
		argv.push_back(nullptr);
		execv(VESK_SERVER_BINARY, argv.data());
		// Reached only when execv fails. _exit skips the exit handlers and buffered output copied
		// from the test process by fork.
		_exit(127);
	}
	// The parent gives up the child's ends, otherwise the read loops below would wait forever for
	// an end of file that its own open write ends prevent.
	close(in[0]);
	close(out[1]);
	close(err[1]);
	// A program that refuses its arguments may be gone before its input is written: that is no
	// fault, and it must not kill the test with SIGPIPE.
	signal(SIGPIPE, SIG_IGN);
	if (!input.empty() && write(in[1], input.data(), input.size()) < 0 && errno != EPIPE)
		ADD_FAILURE() << "write: " << strerror(errno);
	// Closing signals end of input, so a command that gets an empty `input` reads nothing instead
	// of blocking.
	close(in[1]);
	ProgramRun result;
	char buffer[4096];
	ssize_t got;
	while ((got = read(out[0], buffer, sizeof(buffer))) > 0)
		result.out.append(buffer, got);
	while ((got = read(err[0], buffer, sizeof(buffer))) > 0)
		result.err.append(buffer, got);
	close(out[0]);
	close(err[0]);
	int status = 0;
	waitpid(child, &status, 0);
	// A child killed by a signal has no exit code; it becomes -1, which matches none of the
	// statuses expected here.
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

// Starts the server on the address ("127.0.0.1:0" for any port); its port, or 0 when it did not
// say it listens. Its standard output stays open in *output, and its standard error in *errors
// when asked for.
pid_t
serve(const std::string& database, const std::string& listen, uint16* port, FILE** output,
	FILE** errors = nullptr, const std::vector<std::string>& options = {})
{
	*port = 0;
	int out[2];
	int err[2] = { -1, -1 };
	if (pipe(out) != 0 || (errors != nullptr && pipe(err) != 0))
		return -1;
	pid_t child = fork();
	if (child == 0) {
		dup2(out[1], 1);
		if (errors != nullptr)
			dup2(err[1], 2);
		for (int fd : { out[0], out[1], err[0], err[1] }) {
			if (fd >= 0)
				close(fd);
		}
		std::vector<const char*> argv = { VESK_SERVER_BINARY, "--listen", listen.c_str(),
			"--database", database.c_str() };
		for (const std::string& option : options)
			argv.push_back(option.c_str());
		argv.push_back(nullptr);
		execv(VESK_SERVER_BINARY, const_cast<char* const*>(argv.data()));
		_exit(127);
	}
	close(out[1]);
	if (errors != nullptr) {
		close(err[1]);
		*errors = fdopen(err[0], "r");
	}
	*output = fdopen(out[0], "r");
	char line[512] = {};
	if (fgets(line, sizeof(line), *output) == nullptr)
		return child;
	const char* at = strstr(line, "listening on 127.0.0.1:");
	if (at != nullptr)
		*port = static_cast<uint16>(atoi(strchr(at, ':') + 1));
	return child;
}

std::string
text_at(const ServerDatagram& datagram, size_t offset)
{
	if (offset >= datagram.bytes.size())
		return std::string();
	return std::string(reinterpret_cast<const char*>(&datagram.bytes[offset]));
}

// What a login brings of the messages stored for the user, in order.
std::vector<std::string>
stored_after_login(CodecClient& client)
{
	std::vector<std::string> texts;
	client.Command(CLIENT_AFTER_LOGIN_1);
	if (!client.WaitFor(SERVER_ALL_MSG_SENT))
		ADD_FAILURE() << "no end of the stored messages";
	ServerDatagram stored;
	while (client.WaitFor(SERVER_RECEIVE_MESSAGE, &stored, std::chrono::milliseconds(0)))
		texts.push_back(text_at(stored, 30));
	return texts;
}

class ServerProgram : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fTemp.Path().empty());
		fFolder = fTemp.Path();
		fDatabase = fFolder + "/nested/users.db";
	}

	TempFolder fTemp { "vesk-server-program" };
	std::string fFolder;
	std::string fDatabase;
};

} // namespace

TEST_F(ServerProgram, AddsListsAndRemovesUsersWithTheirDetails)
{
	ProgramRun added =
		run({ "--database", fDatabase, "add-user", "2001", "--nick", "Dora", "--first", "Dora",
				"--last", "Lind", "--email", "dora@example.org", "--authorization" },
			"dora-pw\n");
	ASSERT_EQ(added.status, 0) << added.err;
	EXPECT_EQ(std::filesystem::status(fDatabase).permissions() & std::filesystem::perms::all,
		std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

	struct Case {
		const char* why;
		std::vector<std::string> arguments;
		std::string input;
		int status;
		const char* error;
	} refused[] = {
		{ "a UIN already taken", { "add-user", "2001" }, "x\n", 1, "already taken" },
		{ "no password", { "add-user", "2002" }, "", 2, "no password" },
		{ "longer than the client sends", { "add-user", "2003" }, "123456789\n", 2, "at most 8" },
		{ "not a UIN", { "add-user", "0" }, "x\n", 2, "needs a UIN" },
		{ "no such user", { "remove-user", "2999" }, "", 1, "no user 2999" },
		{ "an unknown word", { "frobnicate" }, "", 2, "unknown command" },
		{ "a bound of nothing", { "--max-contacts", "0" }, "", 2, "--max-contacts takes" },
		{ "a quota that is no number", { "--offline-quota", "many" }, "", 2,
			"--offline-quota takes" },
	};

	for (const Case& c : refused) {
		std::vector<std::string> arguments = { "--database", fDatabase };
		arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
		ProgramRun result = run(arguments, c.input);
		EXPECT_EQ(result.status, c.status) << c.why << ": " << result.err;
		EXPECT_NE(result.err.find(c.error), std::string::npos) << c.why << ": " << result.err;
	}

	ProgramRun listed = run({ "--database", fDatabase, "list-users" }, "");
	ASSERT_EQ(listed.status, 0) << listed.err;
	EXPECT_NE(
		listed.out.find("2001\tDora\tDora\tLind\tdora@example.org\tneeded"), std::string::npos)
		<< listed.out;
	EXPECT_EQ(listed.out.find("dora-pw"), std::string::npos);
	EXPECT_EQ(listed.out.find("argon2"), std::string::npos);

	ProgramRun removed = run({ "--database", fDatabase, "remove-user", "2001" }, "");
	EXPECT_EQ(removed.status, 0) << removed.err;
	listed = run({ "--database", fDatabase, "list-users" }, "");
	EXPECT_EQ(listed.out.find("2001"), std::string::npos);
}

TEST_F(ServerProgram, AUserAddedByTheCommandWhileItServesIsFoundAtOnce)
{
	ASSERT_EQ(run({ "--database", fDatabase, "add-user", "2001" }, "pw\n").status, 0);
	uint16 port = 0;
	FILE* output = nullptr;
	pid_t child = serve(fDatabase, "127.0.0.1:0", &port, &output);
	ASSERT_NE(port, 0);
	CodecClient dora(port);
	ASSERT_TRUE(dora.LogIn(2001, "pw"));
	// Searched for before, so that the shard's connection has read the table already.
	dora.SearchUser("Erik", "", "", "", 1);
	ASSERT_TRUE(dora.WaitFor(SERVER_SEARCH_DONE));
	EXPECT_EQ(dora.Count(SERVER_USER_FOUND), 0u);

	ProgramRun added = run({ "--database", fDatabase, "add-user", "2002", "--nick", "Erik",
							   "--first", "\xC3\x89rik", "--last", "Holm" },
		"erik-pw\n");
	ASSERT_EQ(added.status, 0) << added.err;

	struct Search {
		const char* how;
		std::function<void(int16)> send;
	} searches[] = {
		{ "by UIN", [&](int16 id) { dora.SearchUIN(2002, id); } },
		{ "by nickname", [&](int16 id) { dora.SearchUser("erik", "", "", "", id); } },
		{ "by first name", [&](int16 id) { dora.SearchUser("", "\xC9r", "", "", id); } },
	};

	int16 id = 2;
	for (const Search& search : searches) {
		search.send(id++);
		ServerDatagram found;
		ASSERT_TRUE(dora.WaitFor(SERVER_SEARCH_DONE)) << search.how;
		ASSERT_TRUE(dora.WaitFor(SERVER_USER_FOUND, &found, std::chrono::milliseconds(0)))
			<< search.how;
		EXPECT_EQ(found.U32(16), 2002u) << search.how;
	}
	CodecClient erik(port);
	EXPECT_TRUE(erik.LogIn(2002, "erik-pw"));

	kill(child, SIGTERM);
	waitpid(child, nullptr, 0);
	fclose(output);
}

TEST_F(ServerProgram, ServesUntilSIGTERMThenTellsEveryoneToGo)
{
	ASSERT_EQ(run({ "--database", fDatabase, "add-user", "2001" }, "dora-pw\n").status, 0);

	uint16 port = 0;
	FILE* output = nullptr;
	pid_t child = serve(fDatabase, "127.0.0.1:0", &port, &output);
	ASSERT_NE(port, 0);

	CodecClient client(port);
	ASSERT_TRUE(client.LogIn(2001, "dora-pw"));

	// A second server on the same port must refuse rather than share it.
	ProgramRun second =
		run({ "--listen", "127.0.0.1:" + std::to_string(port), "--database", fDatabase }, "");
	EXPECT_EQ(second.status, 1);
	EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
	// And a second server on the same database, which would hand out the same message ids.
	ProgramRun sameFile = run({ "--listen", "127.0.0.1:0", "--database", fDatabase }, "");
	EXPECT_EQ(sameFile.status, 1);
	EXPECT_NE(sameFile.err.find("already serves"), std::string::npos) << sameFile.err;

	kill(child, SIGTERM);
	EXPECT_TRUE(client.WaitFor(SERVER_GO_AWAY));
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	fclose(output);
}

TEST_F(ServerProgram, WhatItAcknowledgedSurvivesSIGKILLAndAStaleClientIsToldToLogIn)
{
	for (const char* uin : { "2001", "2002", "2003" })
		ASSERT_EQ(run({ "--database", fDatabase, "add-user", uin }, "pw\n").status, 0);
	uint16 port = 0;
	FILE* output = nullptr;
	pid_t child = serve(fDatabase, "127.0.0.1:0", &port, &output);
	ASSERT_NE(port, 0);

	// Emil is on line but never acknowledges; Finn acknowledges everything, so some of his
	// deletions are committed before the kill and some not.
	CodecClient dora(port);
	CodecClient emil(port);
	CodecClient finn(port);
	ASSERT_TRUE(dora.LogIn(2001, "pw"));
	ASSERT_TRUE(emil.LogIn(2002, "pw"));
	ASSERT_TRUE(finn.LogIn(2003, "pw"));
	emil.SetAutoAck(false);
	const int kCount = 100;
	std::vector<uint16> sent;
	for (int i = 0; i < kCount; i++) {
		sent.push_back(dora.Message(2002, ("to emil " + std::to_string(i)).c_str()));
		sent.push_back(dora.Message(2003, ("to finn " + std::to_string(i)).c_str()));
	}
	for (uint16 sequence : sent)
		ASSERT_TRUE(dora.WaitForAck(sequence)) << "reported sent";
	for (int i = 0; i < kCount; i++)
		ASSERT_TRUE(finn.WaitFor(SERVER_INSTANT_MESSAGE));

	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	fclose(output);
	// The dead server's socket is still there; the commands open the file themselves.
	ProgramRun listed = run({ "--database", fDatabase, "list-users" }, "");
	EXPECT_EQ(listed.status, 0) << listed.err;
	EXPECT_NE(listed.out.find("2003"), std::string::npos) << listed.out;
	child = serve(fDatabase, "127.0.0.1:" + std::to_string(port), &port, &output);
	ASSERT_NE(port, 0);

	// Dora's client still thinks it is logged in: its message is not acknowledged, and it is told
	// to log in again.
	uint16 late = dora.Message(2002, "after the crash");
	ASSERT_TRUE(dora.WaitFor(SERVER_NOT_CONNECTED));
	EXPECT_FALSE(dora.WaitForAck(late, std::chrono::milliseconds(0)));

	CodecClient emilAgain(port);
	ASSERT_TRUE(emilAgain.LogIn(2002, "pw"));
	std::vector<std::string> expected;
	for (int i = 0; i < kCount; i++)
		expected.push_back("to emil " + std::to_string(i));
	EXPECT_EQ(stored_after_login(emilAgain), expected) << "every one, once, in order";

	// Finn had them all; those whose deletion the kill cut off come again.
	CodecClient finnAgain(port);
	ASSERT_TRUE(finnAgain.LogIn(2003, "pw"));
	std::vector<std::string> again = stored_after_login(finnAgain);
	std::set<std::string> distinct(again.begin(), again.end());
	EXPECT_EQ(distinct.size(), again.size());
	EXPECT_LE(again.size(), static_cast<size_t>(kCount));
	for (const std::string& text : again)
		EXPECT_EQ(text.rfind("to finn ", 0), 0u) << text;
	RecordProperty("duplicates after the kill", static_cast<int>(again.size()));
	printf(
		"duplicates after the kill: %zu of %d delivered and acknowledged\n", again.size(), kCount);

	// Logged in again, Dora's client sends it again and it goes.
	ASSERT_TRUE(dora.LogIn(2001, "pw"));
	ASSERT_TRUE(dora.WaitForAck(dora.Message(2002, "after the crash")));
	ServerDatagram relayed;
	ASSERT_TRUE(emilAgain.WaitFor(SERVER_INSTANT_MESSAGE, &relayed));
	EXPECT_EQ(text_at(relayed, 24), "after the crash");

	kill(child, SIGTERM);
	waitpid(child, nullptr, 0);
	fclose(output);
}

TEST_F(ServerProgram, ADatabaseMadeImmutableWhileItServesIsReportedAndLosesNothing)
{
	for (const char* uin : { "2001", "2002" })
		ASSERT_EQ(run({ "--database", fDatabase, "add-user", uin }, "pw\n").status, 0);
	uint16 port = 0;
	FILE* output = nullptr;
	FILE* errors = nullptr;
	pid_t child = serve(fDatabase, "127.0.0.1:0", &port, &output, &errors);
	ASSERT_NE(port, 0);
	CodecClient dora(port);
	ASSERT_TRUE(dora.LogIn(2001, "pw"));
	const int kCount = 20;
	for (int i = 0; i < kCount; i++)
		ASSERT_TRUE(dora.WaitForAck(dora.Message(2002, ("before " + std::to_string(i)).c_str())));

	// Written back first, so that the next write to any mapped page of the files faults at once
	// rather than whenever the kernel gets to it.
	sync();
	if (!set_database_immutable(fDatabase, true)) {
		kill(child, SIGKILL);
		waitpid(child, nullptr, 0);
		GTEST_SKIP() << "cannot make the database immutable here (needs root and ext4 or tmpfs)";
	}
	std::vector<uint16> sent;
	for (int i = 0; i < kCount; i++)
		sent.push_back(dora.Message(2002, ("during " + std::to_string(i)).c_str()));
	// Answered in order: once the keep-alive is, every message before it was or never will be.
	bool answered = dora.WaitForAck(dora.Command(CLIENT_KEEP_ALIVE));
	std::vector<uint16> unacknowledged;
	for (uint16 sequence : sent) {
		if (!dora.WaitForAck(sequence, std::chrono::milliseconds(0)))
			unacknowledged.push_back(sequence);
	}
	int status = 0;
	pid_t ended = waitpid(child, &status, WNOHANG);
	set_database_immutable(fDatabase, false);
	ASSERT_EQ(ended, 0) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "it exited");
	ASSERT_TRUE(answered);
	EXPECT_EQ(unacknowledged.size(), sent.size()) << "nothing unwritten is acknowledged";

	// Writable again: the client's copies are taken.
	for (uint16 sequence : unacknowledged)
		dora.SendAgain(sequence);
	for (uint16 sequence : unacknowledged)
		ASSERT_TRUE(dora.WaitForAck(sequence)) << sequence;
	kill(child, SIGTERM);
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	fclose(output);
	std::string reported;
	char line[512];
	while (fgets(line, sizeof(line), errors) != nullptr)
		reported += line;
	fclose(errors);
	EXPECT_NE(reported.find("cannot write to " + fDatabase), std::string::npos) << reported;
	EXPECT_NE(reported.find("writing to " + fDatabase + " again"), std::string::npos) << reported;

	VeskUserStore store;
	std::string error;
	ASSERT_TRUE(store.Open(fDatabase, &error)) << error;
	std::multiset<std::string> texts;
	for (const StoredMessage& message : store.MessagesFor(2002, 0, 4 * kCount))
		texts.insert(message.text);
	EXPECT_EQ(texts.size(), static_cast<size_t>(2 * kCount)) << "each once";
	for (int i = 0; i < kCount; i++) {
		EXPECT_EQ(texts.count("before " + std::to_string(i)), 1u) << i;
		EXPECT_EQ(texts.count("during " + std::to_string(i)), 1u) << i;
	}
}

TEST_F(ServerProgram, ChecksTheDatabaseAndCopiesItWhileItRelays)
{
	for (const char* uin : { "2001", "2002" })
		ASSERT_EQ(run({ "--database", fDatabase, "add-user", uin }, "pw\n").status, 0);
	ProgramRun sound = run({ "--database", fDatabase, "check" }, "");
	EXPECT_EQ(sound.status, 0) << sound.err;
	EXPECT_NE(sound.out.find(": ok"), std::string::npos) << sound.out;

	uint16 port = 0;
	FILE* output = nullptr;
	// Messages for Emil, off line, are stored one after another while the copy is made: on a fast
	// machine more than the offline quota's thousand while the commands run.
	pid_t child = serve(fDatabase, "127.0.0.1:0", &port, &output, nullptr,
		{ "--offline-quota", "1000000", "--offline-quota-bytes", "1000000000" });
	ASSERT_NE(port, 0);
	CodecClient dora(port);
	ASSERT_TRUE(dora.LogIn(2001, "pw"));
	std::atomic<bool> stop(false);
	std::atomic<int> stored(0);
	std::thread sender([&] {
		while (!stop.load()) {
			// As a client does, a message whose acknowledgement did not come is sent again.
			uint16 sequence = dora.Message(2002, "while copying");
			for (int tries = 0; tries < 10; tries++) {
				if (dora.WaitForAck(sequence, std::chrono::seconds(1))) {
					stored++;
					break;
				}
				dora.SendAgain(sequence);
			}
		}
	});
	bool storing = wait_until([&] { return stored.load() >= 20; });
	std::string copy = fFolder + "/copy.db";
	ProgramRun backup = run({ "--database", fDatabase, "backup", copy }, "");
	ProgramRun checked = run({ "--database", fDatabase, "check" }, "");
	int storedBefore = stored.load();
	// A loaded machine, under a sanitizer, with other tests syncing their files, can be slow.
	bool wentOn =
		wait_until([&] { return stored.load() >= storedBefore + 20; }, std::chrono::seconds(30));
	stop = true;
	sender.join();
	std::string report;
	if (!storing || !wentOn) {
		// What the server counted says where the packets went; it must not outlive the test.
		kill(child, SIGTERM);
		char line[512];
		while (fgets(line, sizeof(line), output) != nullptr)
			report += line;
		waitpid(child, nullptr, 0);
	}
	ASSERT_TRUE(storing);
	ASSERT_TRUE(wentOn) << "the server went on storing: " << stored.load() - storedBefore
						<< " more stored; answers \"not connected\": "
						<< dora.Count(SERVER_NOT_CONNECTED) << "; backup: " << backup.err
						<< "; check: " << checked.err << "\n"
						<< report;
	EXPECT_EQ(backup.status, 0) << backup.err;
	EXPECT_EQ(checked.status, 0) << checked.err;
	EXPECT_NE(checked.out.find(": ok"), std::string::npos) << checked.out;
	EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
		std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
	ProgramRun copyChecked = run({ "--database", copy, "check" }, "");
	EXPECT_EQ(copyChecked.status, 0) << copyChecked.err;
	{
		VeskUserStore store;
		std::string error;
		ASSERT_TRUE(store.Open(copy, &error)) << error;
		EXPECT_EQ(store.ListUsers().size(), 2u);
		int64 copied = store.CountMessagesFor(2002);
		EXPECT_GE(copied, 20);
		EXPECT_LE(copied, stored.load());
	}
	ProgramRun again = run({ "--database", fDatabase, "backup", copy }, "");
	EXPECT_EQ(again.status, 1) << "an existing file is not overwritten";

	// The commands' connections left the server's write-ahead log alone: all it acknowledged
	// after them is still there when it is killed.
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	fclose(output);
	{
		VeskUserStore store;
		std::string error;
		ASSERT_TRUE(store.Open(fDatabase, &error)) << error;
		EXPECT_EQ(store.CountMessagesFor(2002), stored.load());
	}
	ASSERT_TRUE(damage_table(fDatabase, "users"));
	ProgramRun damaged = run({ "--database", fDatabase, "check" }, "");
	EXPECT_EQ(damaged.status, 1);
	EXPECT_NE(damaged.err.find("is damaged"), std::string::npos) << damaged.err;
	EXPECT_NE(damaged.err.find(fDatabase), std::string::npos) << damaged.err;
}
