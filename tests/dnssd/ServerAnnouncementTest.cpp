// vesk-server --announce against the client's server browser through a real Avahi daemon: a
// private one, on a D-Bus bus and network of its own (tests/tools/with-private-avahi runs this
// program). An announced server is found with its address and port and is lost when it stops;
// a second server of the same name takes Avahi's alternative name, on this machine and on a
// second one joined to it by a network link of its own; both ends come through a
// daemon that goes and comes back; a server started with no daemon waits for one, and one with
// no bus at all serves on and says so.

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "VeskServerBrowser.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef VESK_SERVER_BINARY
#error "the announcement test needs VESK_SERVER_BINARY"
#endif

using namespace std::chrono_literals;

namespace {

// vesk-server as a child, its standard error read as it comes.
class ServerProcess {
public:
	// control: run on the second machine through the private daemons' control script.
	ServerProcess(const std::string& folder, const std::vector<std::string>& arguments,
		const char* busAddress = nullptr, const char* control = nullptr)
	{
		int err[2];
		int out[2];
		if (pipe(err) != 0 || pipe(out) != 0)
			return;
		fChild = fork();
		if (fChild == 0) {
			dup2(err[1], 2);
			dup2(out[1], 1);
			for (int fd : { err[0], err[1], out[0], out[1] })
				close(fd);
			if (busAddress != nullptr)
				setenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress, 1);
			std::string database = folder + "/users.db";
			std::vector<char*> argv;
			if (control != nullptr)
				argv = { const_cast<char*>(control), const_cast<char*>("peer-run") };
			argv.insert(argv.end(),
				{ const_cast<char*>(VESK_SERVER_BINARY), const_cast<char*>("--listen"),
					const_cast<char*>(control != nullptr ? "0.0.0.0:0" : "127.0.0.1:0"),
					const_cast<char*>("--database"), database.data() });
			for (const std::string& argument : arguments)
				argv.push_back(const_cast<char*>(argument.c_str()));
			argv.push_back(nullptr);
			execv(argv[0], argv.data());
			_exit(127);
		}
		close(err[1]);
		close(out[1]);
		fErr = err[0];
		fOut = out[0];
	}

	~ServerProcess()
	{
		Stop();
		if (fErr >= 0)
			close(fErr);
		if (fOut >= 0)
			close(fOut);
	}

	// The port from the start-up line.
	int
	Port()
	{
		if (!_WaitFor(fOut, fOutText, "listening on ", 10s)
			|| !_WaitFor(fOut, fOutText, " (database", 10s))
			return -1;
		size_t at = fOutText.find(':', fOutText.find("listening on ")) + 1;
		return std::atoi(fOutText.c_str() + at);
	}

	// Waits for the count-th standard error line holding the text.
	bool
	WaitForError(const std::string& text, int count = 1)
	{
		auto deadline = std::chrono::steady_clock::now() + 10s;
		for (;;) {
			if (_Occurrences(fErrText, text) >= count)
				return true;
			auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
				deadline - std::chrono::steady_clock::now());
			if (left <= 0ms || !_Read(fErr, fErrText, left))
				return false;
		}
	}

	const std::string&
	Errors() const
	{
		return fErrText;
	}

	// SIGTERM, and the rest of its standard error. A server that does not end cleanly (a
	// sanitizer's report, a crash) fails the test.
	void
	Stop()
	{
		if (fChild <= 0)
			return;
		kill(fChild, SIGTERM);
		while (_Read(fErr, fErrText, 10s)) { }
		int status = 0;
		waitpid(fChild, &status, 0);
		fChild = -1;
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
			<< "vesk-server ended with status " << status << ":\n"
			<< fErrText;
	}

private:
	static int
	_Occurrences(const std::string& text, const std::string& part)
	{
		int count = 0;
		for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
			count++;
		return count;
	}

	bool
	_WaitFor(int fd, std::string& text, const std::string& part, std::chrono::milliseconds wait)
	{
		auto deadline = std::chrono::steady_clock::now() + wait;
		while (text.find(part) == std::string::npos) {
			auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
				deadline - std::chrono::steady_clock::now());
			if (left <= 0ms || !_Read(fd, text, left))
				return false;
		}
		return true;
	}

	// False at the end of the output or when nothing came in time.
	static bool
	_Read(int fd, std::string& text, std::chrono::milliseconds wait)
	{
		pollfd ready = { fd, POLLIN, 0 };
		if (fd < 0 || poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
			return false;
		char buffer[1024];
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got <= 0)
			return false;
		text.append(buffer, got);
		return true;
	}

	pid_t fChild = -1;
	int fErr = -1;
	int fOut = -1;
	std::string fErrText;
	std::string fOutText;
};

class ServerAnnouncement : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (const char* why = getenv("VESK_AVAHI_UNAVAILABLE"))
			GTEST_SKIP() << "no private Avahi daemon: " << why;
		fControl = getenv("VESK_AVAHI_CONTROL") != nullptr ? getenv("VESK_AVAHI_CONTROL") : "";
		if (fControl.empty())
			GTEST_SKIP() << "run through tests/tools/with-private-avahi";
		ASSERT_FALSE(fTemp.Path().empty());
		fFolder = fTemp.Path();
		fRecorder = new MessageRecorder("servers");
		fRecorder->Run();
	}

	void
	TearDown() override
	{
		fBrowser.reset();
		if (fRecorder != nullptr)
			fRecorder->Stop();
		if (!fControl.empty()) {
			Daemon("peer-stop");
			Daemon("start");
		}
	}

	void
	Browse()
	{
		fBrowser = std::make_unique<VeskServerBrowser>(BMessenger(fRecorder));
		ASSERT_EQ(fBrowser->Start(), B_OK);
	}

	// Waits for the found message naming that server at that address.
	bool
	Found(const std::string& name, int port, const std::string& host = "127.0.0.1")
	{
		return fRecorder->WaitUntil([&](const std::vector<BMessage>& messages) {
			for (const BMessage& message : messages) {
				if (message.what == VeskServerBrowser::kMsgServerFound
					&& name == message.GetString("name", "")
					&& host == message.GetString("host", "") && message.GetInt32("port", 0) == port)
					return true;
			}
			return false;
		});
	}

	// Waits for the lost messages naming that server.
	bool
	Lost(const std::string& name, size_t count = 1)
	{
		return fRecorder->WaitUntil([&](const std::vector<BMessage>& messages) {
			size_t lost = 0;
			for (const BMessage& message : messages) {
				if (message.what == VeskServerBrowser::kMsgServerLost
					&& name == message.GetString("name", ""))
					lost++;
			}
			return lost >= count;
		});
	}

	void
	Daemon(const char* what)
	{
		std::string command = fControl + " " + what;
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
	}

	std::string fControl;
	TempFolder fTemp { "vesk-announce" };
	std::string fFolder;
	MessageRecorder* fRecorder = nullptr;
	std::unique_ptr<VeskServerBrowser> fBrowser;
};

} // namespace

TEST_F(ServerAnnouncement, AnAnnouncedServerIsFoundAndLostWhenItStops)
{
	Browse();
	ServerProcess server(fFolder, { "--announce=Vesk test" });
	int port = server.Port();
	ASSERT_GT(port, 0) << server.Errors();
	ASSERT_TRUE(server.WaitForError("announced as \"Vesk test\"")) << server.Errors();
	EXPECT_NE(server.Errors().find("warning: announcing a server that listens on 127.0.0.1 only"),
		std::string::npos)
		<< server.Errors();
	ASSERT_TRUE(Found("Vesk test", port));

	server.Stop();
	EXPECT_NE(server.Errors().find("withdrew the announcement"), std::string::npos)
		<< server.Errors();
	EXPECT_TRUE(Lost("Vesk test"));
}

TEST_F(ServerAnnouncement, ASecondServerOfTheSameNameTakesTheAlternativeName)
{
	ServerProcess first(fFolder + "/a", { "--announce=Twin" });
	ASSERT_TRUE(first.WaitForError("announced as \"Twin\"")) << first.Errors();
	ServerProcess second(fFolder + "/b", { "--announce=Twin" });
	ASSERT_TRUE(second.WaitForError("announced as \"Twin #2\"")) << second.Errors();

	Browse();
	EXPECT_TRUE(Found("Twin", first.Port()));
	EXPECT_TRUE(Found("Twin #2", second.Port()));
	second.Stop();
	EXPECT_TRUE(Lost("Twin #2"));
	EXPECT_EQ(fRecorder->Count(VeskServerBrowser::kMsgServerLost), 1u) << "the first stays";
}

TEST_F(ServerAnnouncement, BothEndsComeThroughADaemonThatGoesAndComesBack)
{
	ServerProcess server(fFolder, { "--announce=Phoenix" });
	int port = server.Port();
	ASSERT_TRUE(server.WaitForError("announced as \"Phoenix\"")) << server.Errors();
	Browse();
	ASSERT_TRUE(Found("Phoenix", port));

	Daemon("stop");
	EXPECT_TRUE(Lost("Phoenix"));
	ASSERT_TRUE(server.WaitForError("announcing again once")) << server.Errors();

	size_t before = fRecorder->Count(VeskServerBrowser::kMsgServerFound);
	Daemon("start");
	ASSERT_TRUE(server.WaitForError("announced as \"Phoenix\"", 2)) << server.Errors();
	EXPECT_TRUE(fRecorder->WaitForCount(VeskServerBrowser::kMsgServerFound, before + 1));
	EXPECT_TRUE(Found("Phoenix", port));
}

TEST_F(ServerAnnouncement, WithoutADaemonBothWaitAndWithoutABusTheServerServesOn)
{
	Daemon("stop");
	ServerProcess waiting(fFolder + "/a", { "--announce=Patient" });
	int port = waiting.Port();
	ASSERT_GT(port, 0) << waiting.Errors();
	ASSERT_TRUE(waiting.WaitForError("no Avahi daemon is running")) << waiting.Errors();
	Browse();

	std::string nowhere = "unix:path=" + fFolder + "/no-bus";
	ServerProcess alone(fFolder + "/b", { "--announce=Alone" }, nowhere.c_str());
	EXPECT_GT(alone.Port(), 0) << alone.Errors();
	EXPECT_TRUE(alone.WaitForError("no Avahi daemon is reachable")) << alone.Errors();

	Daemon("start");
	ASSERT_TRUE(waiting.WaitForError("announced as \"Patient\"")) << waiting.Errors();
	EXPECT_TRUE(Found("Patient", port));
	alone.Stop();
	EXPECT_EQ(alone.Errors().find("announced as"), std::string::npos) << alone.Errors();
}

TEST_F(ServerAnnouncement, AServerOnAnotherMachineIsFoundAtItsAddressAndGivesWayToANameTakenHere)
{
	Daemon("peer-start");
	ServerProcess local(fFolder + "/a", { "--announce=Twin" });
	int localPort = local.Port();
	ASSERT_TRUE(local.WaitForError("announced as \"Twin\"")) << local.Errors();
	ServerProcess remote(fFolder + "/b", { "--announce=Twin" }, nullptr, fControl.c_str());
	int remotePort = remote.Port();
	ASSERT_GT(remotePort, 0) << remote.Errors();
	// Its own daemon accepted the name; the daemon here defends it on the link.
	ASSERT_TRUE(remote.WaitForError("another service on the LAN is called \"Twin\"; announcing "
									"as \"Twin #2\""))
		<< remote.Errors();
	ASSERT_TRUE(remote.WaitForError("announced as \"Twin #2\"")) << remote.Errors();

	Browse();
	// Ours is seen on loopback and on the link, and offered at the loopback address.
	EXPECT_TRUE(Found("Twin", localPort));
	EXPECT_TRUE(Found("Twin #2", remotePort, "198.51.100.2"));
	remote.Stop();
	EXPECT_TRUE(Lost("Twin #2"));
	EXPECT_EQ(fRecorder->Count(VeskServerBrowser::kMsgServerLost), 1u);
	// Whichever place answered last, the loopback address is the one left standing.
	std::string last;
	for (const BMessage& message : fRecorder->All()) {
		if (message.what == VeskServerBrowser::kMsgServerFound
			&& std::string(message.GetString("name", "")) == "Twin")
			last = message.GetString("host", "");
	}
	EXPECT_EQ(last, "127.0.0.1");
}
