// The login as the client makes it: the real client (e2e_client, headless) logs in through a
// relay of ours that passes every datagram on and notes when the login reply reached the client
// and when the client's status and contact list left it, decoded with the server's own codec.
// Against our server (build/vesk-server) and the tests' fake one, which answers by its own copy
// of the protocol; each run also counts the server's refusals ("not connected", "go away") and
// whether the status was acknowledged, which a client that sends too soon would get wrong, and
// how long the client takes from "quit" (a logout, its window's frame saved) to its end.
//
//     build/bench/bench_Login                  # 10 logins against each server
//     VESK_LOGIN_CLIENT=/path/to/e2e_client build/bench/bench_Login   # another build's client
//
// Machine load moves the figures: compare runs taken side by side.

#include "ChildProcess.h"
#include "ServerScratch.h"
#include "VeskClientPacket.h"
#include "VeskPacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#if !defined(VESK_SERVER_BINARY) || !defined(VESK_E2E_CLIENT) || !defined(VESK_DEMO_PROFILE)       \
	|| !defined(VESK_FAKE_SERVER)
#error "the login benchmark needs the programs' paths"
#endif

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const uint32 kUser = 1001;
const uint32 kContact = 1002;
const char kPassword[] = "user-pw";
const char kContactPassword[] = "cont-pw";
const int kRuns = 10;

uint16
u16(const uint8* bytes)
{
	return uint16(bytes[0] | bytes[1] << 8);
}

// Between the client and the server: one socket the client sends to, one towards the server.
class Relay {
public:
	explicit Relay(uint16 serverPort)
	{
		fClientSide = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		fServerSide = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in local = {};
		local.sin_family = AF_INET;
		local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fClientSide, reinterpret_cast<sockaddr*>(&local), sizeof(local));
		socklen_t length = sizeof(local);
		getsockname(fClientSide, reinterpret_cast<sockaddr*>(&local), &length);
		fPort = ntohs(local.sin_port);
		sockaddr_in server = {};
		server.sin_family = AF_INET;
		server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		server.sin_port = htons(serverPort);
		connect(fServerSide, reinterpret_cast<sockaddr*>(&server), sizeof(server));
		fThread = std::thread([this] { _Run(); });
	}

	~Relay()
	{
		fStop = true;
		fThread.join();
		close(fClientSide);
		close(fServerSide);
	}

	uint16
	Port() const
	{
		return fPort;
	}

	struct Login {
		Clock::time_point reply;
		Clock::time_point status;
		Clock::time_point contacts;
		uint16 statusSequence = 0;
		bool statusAcknowledged = false;
		int refusals = 0;
	};

	// Forgets the last login, for the next.
	void
	Reset()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fLogin = Login();
		fSawReply = false;
	}

	// Waits until the status and the contact list have left and the status was acknowledged.
	bool
	WaitForLogin(Login* login, std::chrono::milliseconds timeout)
	{
		std::unique_lock<std::mutex> guard(fLock);
		bool done = fChanged.wait_for(guard, timeout,
			[&] { return fLogin.statusAcknowledged && fLogin.contacts != Clock::time_point(); });
		*login = fLogin;
		return done;
	}

private:
	void
	_Run()
	{
		sockaddr_in client = {};
		bool haveClient = false;
		uint8 buffer[65536];
		pollfd fds[2] = { { fClientSide, POLLIN, 0 }, { fServerSide, POLLIN, 0 } };
		while (!fStop) {
			if (poll(fds, 2, 50) <= 0)
				continue;
			if (fds[0].revents & POLLIN) {
				socklen_t length = sizeof(client);
				ssize_t got = recvfrom(fClientSide, buffer, sizeof(buffer), 0,
					reinterpret_cast<sockaddr*>(&client), &length);
				if (got > 0) {
					haveClient = true;
					auto now = Clock::now();
					VeskClientPacket packet;
					if (packet.SetTo(buffer, unsigned(got)) == VeskClientPacket::kValid) {
						std::lock_guard<std::mutex> guard(fLock);
						if (fSawReply && packet.Command() == CLIENT_STATUS
							&& fLogin.status == Clock::time_point()) {
							fLogin.status = now;
							fLogin.statusSequence = packet.Sequence();
						}
						if (fSawReply && packet.Command() == CLIENT_CONTACT_LIST
							&& fLogin.contacts == Clock::time_point())
							fLogin.contacts = now;
						fChanged.notify_all();
					}
					send(fServerSide, buffer, size_t(got), 0);
				}
			}
			if (fds[1].revents & POLLIN) {
				ssize_t got = recv(fServerSide, buffer, sizeof(buffer), 0);
				if (got >= 6) {
					uint16 command = u16(buffer + 2);
					uint16 sequence = u16(buffer + 4);
					{
						std::lock_guard<std::mutex> guard(fLock);
						if (command == SERVER_LOGIN_REPLY && !fSawReply) {
							fSawReply = true;
							fLogin.reply = Clock::now();
						}
						if (command == SERVER_NOT_CONNECTED || command == SERVER_GO_AWAY)
							fLogin.refusals++;
						if (command == SERVER_ACK && fLogin.status != Clock::time_point()
							&& sequence == fLogin.statusSequence)
							fLogin.statusAcknowledged = true;
						fChanged.notify_all();
					}
					if (haveClient)
						sendto(fClientSide, buffer, size_t(got), 0,
							reinterpret_cast<sockaddr*>(&client), sizeof(client));
				}
			}
		}
	}

	int fClientSide = -1;
	int fServerSide = -1;
	uint16 fPort = 0;
	std::atomic<bool> fStop { false };
	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fChanged;
	Login fLogin;
	bool fSawReply = false;
};

double
ms(Clock::time_point from, Clock::time_point to)
{
	return std::chrono::duration<double, std::milli>(to - from).count();
}

double
median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// Logs the client in kRuns times through a relay to the server on `port`, and prints the figures.
bool
measure(const char* label, const char* rootName, uint16 serverPort, const fs::path& folder)
{
	Relay relay(serverPort);
	std::string root = (folder / rootName).string();
	std::vector<std::string> environment = { "XDG_CONFIG_HOME=" + root, "HOME=" + root,
		"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder.string() };
	if (run_child(
			{ VESK_DEMO_PROFILE, std::to_string(kUser), "127.0.0.1:" + std::to_string(relay.Port()),
				std::to_string(kContact), "Contact" },
			environment, kPassword)
		!= 0) {
		fprintf(stderr, "could not make the settings\n");
		return false;
	}
	const char* program = getenv("VESK_LOGIN_CLIENT");
	std::vector<double> toStatus;
	std::vector<double> toContacts;
	std::vector<double> toExit;
	int acknowledged = 0;
	int refusals = 0;
	for (int run = 0; run < kRuns; run++) {
		relay.Reset();
		ChildProcess client(
			{ program != nullptr ? program : VESK_E2E_CLIENT }, environment, { "E2E:" });
		Relay::Login login;
		bool done = relay.WaitForLogin(&login, 20s);
		if (login.reply != Clock::time_point() && login.status != Clock::time_point())
			toStatus.push_back(ms(login.reply, login.status));
		if (login.reply != Clock::time_point() && login.contacts != Clock::time_point())
			toContacts.push_back(ms(login.reply, login.contacts));
		acknowledged += login.statusAcknowledged;
		refusals += login.refusals;
		if (!done)
			fprintf(stderr, "%s: login %d did not finish\n", label, run + 1);
		// Quitting logs out and saves the window's frame; it waits out no time-out.
		Clock::time_point quit = Clock::now();
		client.Send("quit");
		if (client.Stop() == 0)
			toExit.push_back(ms(quit, Clock::now()));
	}
	printf("%-28s login reply to status %.2f ms, to contact list %.2f ms (medians of %zu); "
		   "status acknowledged %d of %d, refusals %d; quit to exit %.0f ms (median of %zu, "
		   "goal under 2 s)\n",
		label, median(toStatus), median(toContacts), toStatus.size(), acknowledged, kRuns, refusals,
		median(toExit), toExit.size());
	fflush(stdout);
	return acknowledged == kRuns && refusals == 0;
}

} // namespace

int
main()
{
	ServerScratch scratch("vesk-login");
	if (!scratch.Ready()
		|| !scratch.AddUsers(
			VESK_SERVER_BINARY, { { kUser, kPassword }, { kContact, kContactPassword } }))
		return 1;
	const fs::path& folder = scratch.Folder();
	std::string database = scratch.Database();
	bool ok = true;
	{
		ChildProcess server(
			{ VESK_SERVER_BINARY, "--listen", "127.0.0.1:0", "--database", database },
			std::vector<std::string> {});
		std::string listening = server.WaitForLine("listening on 127.0.0.1:", 0, 10s);
		if (listening.empty()) {
			fprintf(stderr, "the server did not start\n");
			return 1;
		}
		uint16 port = uint16(
			std::stoi(listening.substr(listening.find("127.0.0.1:") + strlen("127.0.0.1:"))));
		ok = measure("vesk-server:", "ours", port, folder) && ok;
	}
	{
		ChildProcess fake({ VESK_FAKE_SERVER }, std::vector<std::string> {});
		std::string address = fake.WaitForLine("127.0.0.1:", 0, 10s);
		if (address.empty()) {
			fprintf(stderr, "the fake server did not start\n");
			return 1;
		}
		uint16 port = uint16(std::stoi(address.substr(address.find(':') + 1)));
		ok = measure("the tests' fake server:", "fake", port, folder) && ok;
	}
	return ok ? 0 : 2;
}
