// vesk-server under load on loopback, driven by clients of our own codec, each on its own thread:
// relayed messages a second at several windows and with several pairs at once, acknowledgement
// round trips, losses and retransmissions, login latency with the password hash apart, the relay
// while 100 logins a second arrive, and a burst of stored messages. Prints one table; the figures
// depend on the machine and on what else runs on it. One part alone: VESK_BENCH_PAIRS=n (with
// VESK_BENCH_WINDOW=w), VESK_BENCH_LOGINS=1 or VESK_BENCH_STORED=1; VESK_BENCH_REPORT=1 adds the
// server's counters after each relay run and on every stall.

#include "ServerStatistics.h"
#include "VeskLoginServer.h"
#include "VeskPacket.h"
#include "VeskPasswordHash.h"
#include "VeskUserStore.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const uint32 kFirstUIN = 50000;
const uint32 kLoginUIN = 40000;
const int kPairsAtMost = 4;
// For the stall report, when asked for.
const ServerStatistics* gStatistics = nullptr;
const char kPassword[] = "bench-pw";

double
seconds_since(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

double
percentile(std::vector<double> values, double fraction)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	size_t index = static_cast<size_t>(fraction * (values.size() - 1));
	return values[index];
}

// One UDP socket speaking the client's side with VeskPacket, without a receive thread: the loops
// below read it themselves in batches.
class BenchClient {
public:
	BenchClient(uint16 port, const char* localAddress = "127.0.0.1")
	{
		fSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		int size = 4 << 20;
		setsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
		sockaddr_in local = {};
		local.sin_family = AF_INET;
		inet_pton(AF_INET, localAddress, &local.sin_addr);
		if (bind(fSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
			throw std::runtime_error("bind");
		sockaddr_in server = {};
		server.sin_family = AF_INET;
		server.sin_port = htons(port);
		inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
		if (connect(fSocket, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0)
			throw std::runtime_error("connect");
		socklen_t length = sizeof(local);
		getsockname(fSocket, reinterpret_cast<sockaddr*>(&local), &length);
		fAddress = local.sin_addr.s_addr;
	}

	~BenchClient() { close(fSocket); }

	int
	Socket() const
	{
		return fSocket;
	}

	int32
	Next()
	{
		return fCounter++;
	}

	void
	Send(VeskPacket& packet)
	{
		packet.EncDecV4Packet();
		send(fSocket, packet.DataBlock(0, nullptr), packet.Size(), 0);
	}

	void
	Ack(uint16 sequence)
	{
		VeskPacket ack;
		ack.CreateCommandPacket(CLIENT_ACK, fUIN, sequence);
		Send(ack);
	}

	// Logs in and answers the reply; false when refused or silent for 5 seconds.
	bool
	LogIn(uint32 uin, const char* password)
	{
		fUIN = uin;
		fCounter = 0;
		VeskPacket login;
		login.CreateLoginPacket(uin, password, 5000, static_cast<int32>(fAddress), 0, Next());
		Send(login);
		auto deadline = Clock::now() + std::chrono::seconds(5);
		uint8 buffer[2048];
		while (Clock::now() < deadline) {
			pollfd fd = { fSocket, POLLIN, 0 };
			if (poll(&fd, 1, 100) <= 0)
				continue;
			ssize_t got = recv(fSocket, buffer, sizeof(buffer), 0);
			if (got < 16)
				continue;
			uint16 command = static_cast<uint16>(buffer[2] | buffer[3] << 8);
			uint16 sequence = static_cast<uint16>(buffer[4] | buffer[5] << 8);
			if (command != SERVER_ACK)
				Ack(sequence);
			if (command == SERVER_LOGIN_REPLY)
				return true;
			if (command == SERVER_LOGIN_FAILED)
				return false;
		}
		return false;
	}

	uint32
	UIN() const
	{
		return fUIN;
	}

private:
	int fSocket = -1;
	uint32 fAddress = 0;
	uint32 fUIN = 0;
	int32 fCounter = 0;
};

struct Batch {
	static const int kSize = 64;
	mmsghdr messages[kSize];
	iovec vectors[kSize];
	uint8 buffers[kSize][2048];

	int
	Receive(int socket, int timeoutMs)
	{
		pollfd fd = { socket, POLLIN, 0 };
		if (poll(&fd, 1, timeoutMs) <= 0)
			return 0;
		for (int i = 0; i < kSize; i++) {
			vectors[i] = { buffers[i], sizeof(buffers[i]) };
			messages[i].msg_hdr = {};
			messages[i].msg_hdr.msg_iov = &vectors[i];
			messages[i].msg_hdr.msg_iovlen = 1;
		}
		int count = recvmmsg(socket, messages, kSize, MSG_DONTWAIT, nullptr);
		return count < 0 ? 0 : count;
	}

	uint16
	Command(int i) const
	{
		return static_cast<uint16>(buffers[i][2] | buffers[i][3] << 8);
	}

	uint16
	Sequence(int i) const
	{
		return static_cast<uint16>(buffers[i][4] | buffers[i][5] << 8);
	}
};

struct PairResult {
	uint64 sent = 0;
	uint64 received = 0;
	uint64 retransmitted = 0;
	double seconds = 0;
	std::vector<double> roundTrips; // microseconds, window 1 only
};

// One sender keeps `window` messages in flight to one receiver until `count` are acknowledged and
// the receiver has them; each side on its own thread.
PairResult
relay_pair(
	BenchClient& sender, BenchClient& receiver, int window, uint64 count, bool timeRoundTrips)
{
	PairResult result;
	std::atomic<uint64> received(0);
	std::atomic<bool> done(false);

	std::thread receiving([&] {
		Batch batch;
		std::vector<VeskPacket> acks(Batch::kSize);
		std::vector<mmsghdr> out(Batch::kSize);
		std::vector<iovec> vectors(Batch::kSize);
		while (!done.load(std::memory_order_relaxed)) {
			int got = batch.Receive(receiver.Socket(), 20);
			int answers = 0;
			for (int i = 0; i < got; i++) {
				if (batch.Command(i) == SERVER_ACK)
					continue;
				if (batch.Command(i) == SERVER_INSTANT_MESSAGE)
					received.fetch_add(1, std::memory_order_relaxed);
				acks[answers].CreateCommandPacket(CLIENT_ACK, receiver.UIN(), batch.Sequence(i));
				acks[answers].EncDecV4Packet();
				vectors[answers] = { acks[answers].DataBlock(0, nullptr), acks[answers].Size() };
				out[answers].msg_hdr = {};
				out[answers].msg_hdr.msg_iov = &vectors[answers];
				out[answers].msg_hdr.msg_iovlen = 1;
				answers++;
			}
			if (answers > 0)
				sendmmsg(receiver.Socket(), out.data(), answers, 0);
		}
	});

	const char* text = "Are we still on for lunch tomorrow? I can be there by half past twelve.";

	// In flight by sequence number: an acknowledgement finds its message at once.
	struct Flight {
		bool active = false;
		Clock::time_point sent;
		std::vector<uint8> bytes;
	};

	std::vector<Flight> flights(65536);
	int flying = 0;
	auto lastScan = Clock::now();
	Batch batch;
	auto start = Clock::now();
	uint64 acknowledged = 0;
	while (acknowledged < count) {
		while (flying < window && result.sent < count) {
			VeskPacket packet;
			packet.CreateMessagePacket(receiver.UIN(), sender.UIN(), text, sender.Next());
			Flight& flight = flights[packet.GetV4Sequence()];
			packet.EncDecV4Packet();
			flight.active = true;
			flight.sent = Clock::now();
			flight.bytes.assign(
				packet.DataBlock(0, nullptr), packet.DataBlock(0, nullptr) + packet.Size());
			send(sender.Socket(), flight.bytes.data(), flight.bytes.size(), 0);
			flying++;
			result.sent++;
		}
		int got = batch.Receive(sender.Socket(), 50);
		if (got == 0 && getenv("VESK_BENCH_REPORT") != nullptr) {
			fprintf(stderr, "stalled: %d in flight, %llu acknowledged, receiver has %llu\n", flying,
				static_cast<unsigned long long>(acknowledged),
				static_cast<unsigned long long>(received.load()));
			if (gStatistics != nullptr)
				fputs(gStatistics->Report().c_str(), stderr);
		}
		// The client's own rule for each message: no acknowledgement within a while (lost on the
		// way, or held back by a server whose recipient is behind), send it again.
		if (got == 0 || Clock::now() - lastScan > std::chrono::milliseconds(50)) {
			lastScan = Clock::now();
			for (Flight& flight : flights) {
				if (flight.active && lastScan - flight.sent > std::chrono::milliseconds(200)) {
					send(sender.Socket(), flight.bytes.data(), flight.bytes.size(), 0);
					flight.sent = lastScan;
					result.retransmitted++;
				}
			}
		}
		if (got == 0)
			continue;
		auto now = Clock::now();
		for (int i = 0; i < got; i++) {
			if (batch.Command(i) != SERVER_ACK) {
				sender.Ack(batch.Sequence(i));
				continue;
			}
			Flight& flight = flights[batch.Sequence(i)];
			if (!flight.active)
				continue;
			if (timeRoundTrips) {
				result.roundTrips.push_back(
					std::chrono::duration<double, std::micro>(now - flight.sent).count());
			}
			flight.active = false;
			flying--;
			acknowledged++;
		}
	}
	auto deadline = Clock::now() + std::chrono::seconds(10);
	while (received.load() < count && Clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	result.seconds = seconds_since(start);
	result.received = received.load();
	done = true;
	receiving.join();
	return result;
}

class Bench {
public:
	Bench(int shards, int pairs)
	{
		char pattern[] = "/tmp/vesk-server-bench-XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			throw std::runtime_error("mkdtemp");
		fFolder = pattern;
		fConfig.databasePath = fFolder + "/users.db";
		fConfig.port = 0;
		fConfig.shards = shards;
		fConfig.rateLimit = 0;
		fConfig.window = 256;
		VeskPasswordHash::Initialize();
		VeskUserStore store;
		std::string error;
		if (!store.Open(fConfig.databasePath, &error))
			throw std::runtime_error(error);
		// Relay users with the smallest hash so the set-up is quick; the login user with the real
		// one.
		store.BeginBatch();
		for (int i = 0; i < 2 * pairs + 2; i++) {
			UserRecord user;
			user.uin = kFirstUIN + i;
			user.nick = "bench" + std::to_string(i);
			VeskPasswordHash::Hash(kPassword, VeskPasswordHash::kMinimum, &user.passwordHash);
			store.AddUser(user);
		}
		UserRecord login;
		login.uin = kLoginUIN;
		VeskPasswordHash::Hash(kPassword, VeskPasswordHash::kInteractive, &login.passwordHash);
		store.AddUser(login);
		store.CommitBatch();
	}

	~Bench()
	{
		fServer.reset();
		std::filesystem::remove_all(fFolder);
	}

	void
	Start()
	{
		fServer = std::make_unique<VeskLoginServer>(fConfig);
		std::string error;
		if (!fServer->Start(&error))
			throw std::runtime_error(error);
	}

	VeskLoginServer&
	Server()
	{
		return *fServer;
	}

	uint16
	Port() const
	{
		return fServer->Port();
	}

	std::string fFolder;
	ServerConfig fConfig;
	std::unique_ptr<VeskLoginServer> fServer;
};

struct RelayFigures {
	double rate = 0;
	uint64 lost = 0;
	uint64 clientRetransmissions = 0;
	uint64 serverRetransmissions = 0;
	std::vector<double> roundTrips;
};

RelayFigures
relay(Bench& bench, int pairs, int window, uint64 perPair, bool timeRoundTrips = false)
{
	std::vector<std::unique_ptr<BenchClient>> senders;
	std::vector<std::unique_ptr<BenchClient>> receivers;
	for (int i = 0; i < pairs; i++) {
		senders.push_back(std::make_unique<BenchClient>(bench.Port()));
		receivers.push_back(std::make_unique<BenchClient>(bench.Port()));
		if (!senders.back()->LogIn(kFirstUIN + 2 * i, kPassword)
			|| !receivers.back()->LogIn(kFirstUIN + 2 * i + 1, kPassword))
			throw std::runtime_error("bench login failed");
	}
	uint64 serverBefore = bench.Server().Statistics().Get(kRetransmissions);
	std::vector<PairResult> results(pairs);
	std::vector<std::thread> threads;
	auto start = Clock::now();
	for (int i = 0; i < pairs; i++) {
		threads.emplace_back([&, i] {
			results[i] = relay_pair(*senders[i], *receivers[i], window, perPair, timeRoundTrips);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	double seconds = seconds_since(start);
	// Logged out, so that the next run starts with nobody on line.
	for (auto* clients : { &senders, &receivers }) {
		for (auto& client : *clients) {
			VeskPacket logout;
			logout.CreateLogoutPacket(client->UIN(), client->Next());
			client->Send(logout);
		}
	}
	RelayFigures figures;
	uint64 received = 0;
	for (const PairResult& result : results) {
		received += std::min(result.received, perPair);
		figures.lost += perPair - std::min(result.received, perPair);
		figures.clientRetransmissions += result.retransmitted;
		figures.roundTrips.insert(
			figures.roundTrips.end(), result.roundTrips.begin(), result.roundTrips.end());
	}
	figures.rate = received / seconds;
	figures.serverRetransmissions =
		bench.Server().Statistics().Get(kRetransmissions) - serverBefore;
	if (getenv("VESK_BENCH_REPORT") != nullptr)
		fputs(bench.Server().Statistics().Report().c_str(), stdout);
	return figures;
}

void
print_relay(const char* what, const RelayFigures& figures)
{
	printf("%-34s %10.0f msg/s   lost %llu   retransmitted by clients %llu, by server %llu\n", what,
		figures.rate, static_cast<unsigned long long>(figures.lost),
		static_cast<unsigned long long>(figures.clientRetransmissions),
		static_cast<unsigned long long>(figures.serverRetransmissions));
	fflush(stdout);
}

void
logins(Bench& bench)
{
	std::vector<double> latencies;
	for (int i = 0; i < 200; i++) {
		BenchClient client(bench.Port());
		auto start = Clock::now();
		if (!client.LogIn(kLoginUIN, kPassword))
			throw std::runtime_error("login refused");
		latencies.push_back(
			std::chrono::duration<double, std::milli>(Clock::now() - start).count());
	}
	std::vector<int64> hashes = bench.Server().RecentHashTimes();
	std::vector<double> hashMs;
	std::vector<double> rest;
	size_t first = hashes.size() >= latencies.size() ? hashes.size() - latencies.size() : 0;
	for (size_t i = 0; i < latencies.size() && first + i < hashes.size(); i++) {
		hashMs.push_back(hashes[first + i] / 1000.0);
		rest.push_back(latencies[i] - hashes[first + i] / 1000.0);
	}
	printf("login, 200 in a row                 median %.2f ms, p99 %.2f ms\n",
		percentile(latencies, 0.5), percentile(latencies, 0.99));
	printf("  of which the Argon2id check        median %.2f ms, p99 %.2f ms\n",
		percentile(hashMs, 0.5), percentile(hashMs, 0.99));
	printf("  the rest (receive, queue, reply)   median %.3f ms, p99 %.3f ms\n",
		percentile(rest, 0.5), percentile(rest, 0.99));
	fflush(stdout);
}

// 100 logins a second from other addresses, half of them with a wrong password, while one pair
// relays at window 32.
void
relay_under_logins(Bench& bench, double quietRate)
{
	std::atomic<bool> stop(false);
	std::atomic<int> attempted(0);
	std::thread logging([&] {
		auto next = Clock::now();
		int i = 0;
		while (!stop.load()) {
			std::string address = "127.0.1." + std::to_string(1 + i % 200);
			BenchClient client(bench.Port(), address.c_str());
			VeskPacket login;
			login.CreateLoginPacket(kLoginUIN, i % 2 == 0 ? kPassword : "wrong", 5000, 0, 0, 0);
			client.Send(login);
			attempted++;
			i++;
			next += std::chrono::milliseconds(10);
			std::this_thread::sleep_until(next);
		}
	});
	RelayFigures figures = relay(bench, 1, 32, 300000);
	stop = true;
	logging.join();
	char what[96];
	snprintf(what, sizeof(what), "relay, window 32, 100 logins/s");
	print_relay(what, figures);
	printf("  %d logins arrived; relay at %.0f %% of its rate without them\n", attempted.load(),
		100.0 * figures.rate / quietRate);
}

void
stored_burst(Bench& bench)
{
	const int kMessages = 10000;
	// Two users the relay runs never logged in.
	uint32 from = kFirstUIN + 2 * kPairsAtMost;
	uint32 offline = from + 1;
	BenchClient sender(bench.Port());
	if (!sender.LogIn(from, kPassword))
		throw std::runtime_error("login");
	auto start = Clock::now();
	std::vector<std::vector<uint8>> flights(65536);
	int acknowledged = 0;
	int sent = 0;
	int flying = 0;
	int retransmitted = 0;
	Batch batch;
	while (acknowledged < kMessages && seconds_since(start) < 30) {
		while (flying < 256 && sent < kMessages) {
			VeskPacket packet;
			packet.CreateMessagePacket(offline, from, "while you were out", sender.Next());
			std::vector<uint8>& flight = flights[packet.GetV4Sequence()];
			packet.EncDecV4Packet();
			flight.assign(
				packet.DataBlock(0, nullptr), packet.DataBlock(0, nullptr) + packet.Size());
			send(sender.Socket(), flight.data(), flight.size(), 0);
			sent++;
			flying++;
		}
		int got = batch.Receive(sender.Socket(), 200);
		if (got == 0) {
			for (const std::vector<uint8>& flight : flights) {
				if (!flight.empty()) {
					send(sender.Socket(), flight.data(), flight.size(), 0);
					retransmitted++;
				}
			}
			continue;
		}
		for (int i = 0; i < got; i++) {
			std::vector<uint8>& flight = flights[batch.Sequence(i)];
			if (batch.Command(i) == SERVER_ACK && !flight.empty()) {
				flight.clear();
				flying--;
				acknowledged++;
			}
		}
	}
	double storedIn = seconds_since(start);

	BenchClient receiver(bench.Port());
	start = Clock::now();
	if (!receiver.LogIn(offline, kPassword))
		throw std::runtime_error("login");
	VeskPacket after;
	after.CreateCommandPacket(CLIENT_AFTER_LOGIN_1, offline, receiver.Next());
	receiver.Send(after);
	int delivered = 0;
	bool all = false;
	while (!all) {
		int got = batch.Receive(receiver.Socket(), 2000);
		if (got == 0)
			break;
		for (int i = 0; i < got; i++) {
			uint16 command = batch.Command(i);
			if (command == SERVER_ACK)
				continue;
			receiver.Ack(batch.Sequence(i));
			delivered += command == SERVER_RECEIVE_MESSAGE;
			all = all || command == SERVER_ALL_MSG_SENT;
		}
	}
	double deliveredIn = seconds_since(start);
	printf("10,000 stored messages              stored in %.3f s (%d acknowledged, %d sent again), "
		   "delivered at login in %.3f s (%d, %s)\n",
		storedIn, acknowledged, retransmitted, deliveredIn, delivered,
		all ? "then all-sent" : "no all-sent");
}

} // namespace

int
main()
{
	unsigned cores = std::thread::hardware_concurrency();
	int shards = 4;
	printf("vesk-server on loopback: %d shards, %d password workers, %u cores; each client on a "
		   "thread of its own\n\n",
		shards, ServerConfig::DefaultHashWorkers(), cores);

	Bench bench(shards, kPairsAtMost);
	bench.Start();
	gStatistics = &bench.Server().Statistics();
	printf("receive buffer per socket: %d bytes\n\n", bench.Server().ReceiveBuffer());

	if (getenv("VESK_BENCH_STORED") != nullptr) {
		stored_burst(bench);
		return 0;
	}
	if (getenv("VESK_BENCH_LOGINS") != nullptr) {
		relay_under_logins(bench, 1);
		return 0;
	}
	if (getenv("VESK_BENCH_PAIRS") != nullptr) {
		int window =
			getenv("VESK_BENCH_WINDOW") != nullptr ? atoi(getenv("VESK_BENCH_WINDOW")) : 32;
		print_relay("pairs", relay(bench, atoi(getenv("VESK_BENCH_PAIRS")), window, 300000));
		return 0;
	}
	RelayFigures roundTrip = relay(bench, 1, 1, 20000, true);
	print_relay("relay, window 1", roundTrip);
	printf("  acknowledgement round trip         median %.1f us, p99 %.1f us\n",
		percentile(roundTrip.roundTrips, 0.5), percentile(roundTrip.roundTrips, 0.99));
	double rate32 = 0;
	for (int window : { 8, 32, 64, 256 }) {
		RelayFigures figures = relay(bench, 1, window, 400000);
		if (window == 32)
			rate32 = figures.rate;
		char what[64];
		snprintf(what, sizeof(what), "relay, window %d", window);
		print_relay(what, figures);
	}
	for (int pairs : { 2, 4 }) {
		RelayFigures figures = relay(bench, pairs, 32, 300000);
		char what[64];
		snprintf(what, sizeof(what), "relay, window 32, %d pairs at once", pairs);
		print_relay(what, figures);
	}
	printf("\n");
	logins(bench);
	printf("\n");
	relay_under_logins(bench, rate32);
	printf("\n");
	stored_burst(bench);
	return 0;
}
