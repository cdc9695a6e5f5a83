// vesk-server under load on loopback, driven by clients of our own codec, each on its own thread:
// relayed messages a second at several windows and with several pairs at once, acknowledgement
// round trips, losses, duplicates, retransmissions and datagrams dropped at the sockets, login
// latency with the password hash apart, the relay with and without 100 logins a second, a burst of
// stored messages, and how many cores the server, its password workers and the driver used.
//
// The whole report, in about two minutes on an idle machine (at most five on a busy one):
//
//     build/bench/bench_Server
//
// The figures depend on the machine and on what else runs on it; compare runs taken side by side.
// One part alone: VESK_BENCH_PAIRS=n (with VESK_BENCH_WINDOW=w and VESK_BENCH_REPEAT=k),
// VESK_BENCH_LATENCY=1 (200 logins), VESK_BENCH_LOGINS=1 (the relay with and without logins) or
// VESK_BENCH_STORED=1. VESK_BENCH_WORKERS=n sets the number of password workers;
// VESK_BENCH_REPORT=1 adds the server's counters after each relay run and on every stall.

#include "ServerStatistics.h"
#include "TempFolder.h"
#include "VeskLoginServer.h"
#include "VeskPacket.h"
#include "VeskPasswordHash.h"
#include "VeskUserStore.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const uint32 kFirstUIN = 50000;
const uint32 kLoginUIN = 40000;
const int kPairsAtMost = 4;
const int kShards = 4;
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

unsigned long long
ull(uint64 value)
{
	return static_cast<unsigned long long>(value);
}

double
thread_cpu_seconds()
{
	timespec spent = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
	return spent.tv_sec + spent.tv_nsec / 1e9;
}

// Datagrams the kernel dropped at the UDP sockets of the server's port (its shards) and at the
// sockets connected to it (our clients), from /proc/net/udp; a socket's count lives as long as the
// socket. Also the machine's receive backlog drops, which no socket sees.
struct SocketDrops {
	uint64 server = 0;
	uint64 clients = 0;
	uint64 backlog = 0;

	static SocketDrops
	Read(uint16 port)
	{
		SocketDrops drops;
		std::ifstream table("/proc/net/udp");
		std::string line;
		std::getline(table, line);
		while (std::getline(table, line)) {
			std::istringstream fields(line);
			std::string slot, local, remote;
			fields >> slot >> local >> remote;
			std::string field;
			std::vector<std::string> rest;
			while (fields >> field)
				rest.push_back(field);
			if (rest.empty() || local.size() < 13 || remote.size() < 13)
				continue;
			uint64 dropped = std::stoull(rest.back());
			unsigned localPort = std::stoul(local.substr(9), nullptr, 16);
			unsigned remotePort = std::stoul(remote.substr(9), nullptr, 16);
			if (localPort == port)
				drops.server += dropped;
			else if (remotePort == port)
				drops.clients += dropped;
		}
		std::ifstream softnet("/proc/net/softnet_stat");
		while (std::getline(softnet, line)) {
			std::istringstream fields(line);
			std::string processed, dropped;
			if (fields >> processed >> dropped)
				drops.backlog += std::stoull(dropped, nullptr, 16);
		}
		return drops;
	}

	SocketDrops
	Since(const SocketDrops& before) const
	{
		SocketDrops delta;
		delta.server = server - before.server;
		delta.clients = clients - before.clients;
		delta.backlog = backlog - before.backlog;
		return delta;
	}
};

// CPU time of the server's threads (named by the server: vesk-shard-N and vesk-login-N) from
// /proc/self/task, and of the driver's threads as they report it when they end.
class CpuMeter {
public:
	void
	Start()
	{
		fStart = Clock::now();
		fBefore = _ServerThreads();
		fDriver.store(0);
	}

	void
	Stop()
	{
		fSeconds = seconds_since(fStart);
		std::map<std::string, double> after = _ServerThreads();
		fShards = fWorkers = fOther = 0;
		for (const auto& [name, seconds] : after) {
			double spent = seconds - (fBefore.count(name) != 0 ? fBefore[name] : 0);
			if (name.rfind("vesk-shard", 0) == 0)
				fShards += spent;
			else if (name.rfind("vesk-login", 0) == 0)
				fWorkers += spent;
			else if (name.rfind("vesk-", 0) == 0)
				fOther += spent;
		}
	}

	// Called by each driver thread as it ends.
	void
	AddDriver(double seconds)
	{
		double old = fDriver.load();
		while (!fDriver.compare_exchange_weak(old, old + seconds)) { }
	}

	// Cores busy on average over the run.
	std::string
	Split() const
	{
		char text[160];
		snprintf(text, sizeof(text), "cores busy: shards %.2f, password workers %.2f, driver %.2f",
			fShards / fSeconds, fWorkers / fSeconds, fDriver.load() / fSeconds);
		return text;
	}

private:
	// Per thread, keyed by name and id: CPU seconds so far.
	static std::map<std::string, double>
	_ServerThreads()
	{
		std::map<std::string, double> threads;
		DIR* tasks = opendir("/proc/self/task");
		if (tasks == nullptr)
			return threads;
		double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
		while (dirent* entry = readdir(tasks)) {
			if (entry->d_name[0] == '.')
				continue;
			std::string folder = std::string("/proc/self/task/") + entry->d_name;
			std::ifstream commFile(folder + "/comm");
			std::string name;
			std::getline(commFile, name);
			if (name.rfind("vesk-", 0) != 0)
				continue;
			std::ifstream statFile(folder + "/stat");
			std::string stat((std::istreambuf_iterator<char>(statFile)), {});
			size_t close = stat.rfind(')');
			if (close == std::string::npos)
				continue;
			// After the name: state is field 3, user and system time fields 14 and 15.
			std::istringstream fields(stat.substr(close + 2));
			std::string field;
			uint64 user = 0, system = 0;
			for (int number = 3; number <= 15 && (fields >> field); number++) {
				if (number == 14)
					user = std::stoull(field);
				if (number == 15)
					system = std::stoull(field);
			}
			threads[name + "/" + entry->d_name] = (user + system) / tick;
		}
		closedir(tasks);
		return threads;
	}

	Clock::time_point fStart;
	std::map<std::string, double> fBefore;
	std::atomic<double> fDriver { 0 };
	double fSeconds = 1;
	double fShards = 0;
	double fWorkers = 0;
	double fOther = 0;
};

CpuMeter gCpu;

// One UDP socket speaking the client's side with VeskPacket, without a receive thread: the loops
// below read it themselves in batches.
class BenchClient {
public:
	BenchClient(uint16 port, const char* localAddress = "127.0.0.1")
	{
		fSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		if (fSocket < 0)
			throw std::runtime_error(std::string("socket: ") + strerror(errno));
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

	// Sends a login and leaves the answer to whoever reads the socket.
	void
	SendLogIn(uint32 uin, const char* password)
	{
		fUIN = uin;
		VeskPacket login;
		login.CreateLoginPacket(uin, password, 5000, static_cast<int32>(fAddress), 0, Next());
		Send(login);
	}

	void
	LogOut()
	{
		VeskPacket logout;
		logout.CreateLogoutPacket(fUIN, Next());
		Send(logout);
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

// A sender and a receiver logged in.
struct Pair {
	std::unique_ptr<BenchClient> sender;
	std::unique_ptr<BenchClient> receiver;

	Pair(uint16 port, int index) :
		sender(std::make_unique<BenchClient>(port)),
		receiver(std::make_unique<BenchClient>(port))
	{
		if (!sender->LogIn(kFirstUIN + 2 * index, kPassword)
			|| !receiver->LogIn(kFirstUIN + 2 * index + 1, kPassword))
			throw std::runtime_error("bench login failed");
	}

	// So that the next run starts with nobody on line.
	~Pair()
	{
		sender->LogOut();
		receiver->LogOut();
	}
};

struct PairResult {
	uint64 sent = 0;
	uint64 received = 0; // distinct messages
	uint64 duplicates = 0;
	uint64 retransmitted = 0;
	std::vector<double> roundTrips; // microseconds, when asked for
};

// The server numbers its packets to one user with 16 bits: a number seen is forgotten half the
// range later, so a repeat within the last 32,768 is told from a new one.
class SeenNumbers {
public:
	bool
	Add(uint16 sequence)
	{
		fSeen.reset(static_cast<uint16>(sequence + 32768));
		if (fSeen.test(sequence))
			return false;
		fSeen.set(sequence);
		return true;
	}

private:
	std::bitset<65536> fSeen;
};

// The sender keeps `window` messages in flight to the receiver until `count` are acknowledged and
// the receiver has them; each side on its own thread.
PairResult
relay_pair(Pair& pair, int window, uint64 count, bool timeRoundTrips)
{
	BenchClient& sender = *pair.sender;
	BenchClient& receiver = *pair.receiver;
	PairResult result;
	std::mutex lock;
	std::condition_variable arrived;
	uint64 received = 0;
	uint64 duplicates = 0;
	std::atomic<bool> done(false);

	std::thread receiving([&] {
		pthread_setname_np(pthread_self(), "bench-receive");
		Batch batch;
		SeenNumbers seen;
		std::vector<VeskPacket> acks(Batch::kSize);
		std::vector<mmsghdr> out(Batch::kSize);
		std::vector<iovec> vectors(Batch::kSize);
		while (!done.load(std::memory_order_relaxed)) {
			int got = batch.Receive(receiver.Socket(), 20);
			int answers = 0;
			uint64 fresh = 0;
			uint64 repeated = 0;
			for (int i = 0; i < got; i++) {
				if (batch.Command(i) == SERVER_ACK)
					continue;
				if (batch.Command(i) == SERVER_INSTANT_MESSAGE) {
					if (seen.Add(batch.Sequence(i)))
						fresh++;
					else
						repeated++;
				}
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
			if (fresh + repeated > 0) {
				std::lock_guard<std::mutex> guard(lock);
				received += fresh;
				duplicates += repeated;
				if (received >= count)
					arrived.notify_all();
			}
		}
		gCpu.AddDriver(thread_cpu_seconds());
	});

	const char* text = "Are we still on for lunch tomorrow? I can be there by half past twelve.";

	// In flight by sequence number: an acknowledgement finds its message at once.
	struct Flight {
		bool active = false;
		Clock::time_point sent;
		std::vector<uint8> bytes;
	};

	double cpuBefore = thread_cpu_seconds();
	std::vector<Flight> flights(65536);
	int flying = 0;
	auto lastScan = Clock::now();
	Batch batch;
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
			std::lock_guard<std::mutex> guard(lock);
			fprintf(stderr, "stalled: %d in flight, %llu acknowledged, receiver has %llu\n", flying,
				ull(acknowledged), ull(received));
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
	// Everything is acknowledged; what the server still holds for the receiver follows. Longer
	// than the server's retransmission interval, so a relay lost on the way comes again in time.
	{
		std::unique_lock<std::mutex> guard(lock);
		arrived.wait_for(guard, std::chrono::seconds(12), [&] { return received >= count; });
		result.received = received;
	}
	done = true;
	receiving.join();
	result.duplicates = duplicates;
	gCpu.AddDriver(thread_cpu_seconds() - cpuBefore);
	return result;
}

class Bench {
public:
	Bench(int shards)
	{
		if (fTemp.Path().empty())
			throw std::runtime_error("mkdtemp");
		fFolder = fTemp.Path();
		fConfig.databasePath = fFolder + "/users.db";
		fConfig.port = 0;
		fConfig.shards = shards;
		fConfig.rateLimit = 0;
		fConfig.window = 256;
		// The stored burst measures the store with 10,000 for one recipient, past the default
		// quota of one user.
		fConfig.offlineQuota = 0;
		fConfig.offlineQuotaBytes = 0;
		if (getenv("VESK_BENCH_WORKERS") != nullptr)
			fConfig.hashWorkers = atoi(getenv("VESK_BENCH_WORKERS"));
		VeskPasswordHash::Initialize();
		VeskUserStore store;
		std::string error;
		if (!store.Open(fConfig.databasePath, &error))
			throw std::runtime_error(error);
		// Relay users with the smallest hash so the set-up is quick; the login user with the real
		// one.
		store.BeginBatch();
		for (int i = 0; i < 2 * kPairsAtMost + 2; i++) {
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

	~Bench() { fServer.reset(); }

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

	uint64
	Counter(ServerCounter counter) const
	{
		return fServer->Statistics().Get(counter);
	}

	TempFolder fTemp { "vesk-server-bench" };
	std::string fFolder;
	ServerConfig fConfig;
	std::unique_ptr<VeskLoginServer> fServer;
};

struct RelayFigures {
	double rate = 0;
	uint64 lost = 0;
	uint64 duplicates = 0;
	uint64 clientRetransmissions = 0;
	uint64 serverRetransmissions = 0;
	uint64 heldBack = 0;
	uint64 paced = 0;
	uint64 sendFailures = 0;
	SocketDrops drops;
	std::vector<double> roundTrips;

	bool
	Clean() const
	{
		return lost == 0 && duplicates == 0 && clientRetransmissions == 0
			&& serverRetransmissions == 0 && drops.server == 0 && drops.clients == 0
			&& sendFailures == 0;
	}
};

// `pairs` logged-in pairs relay at once, `perPair` messages each.
RelayFigures
relay_on(Bench& bench, std::vector<std::unique_ptr<Pair>>& pairs, int window, uint64 perPair,
	bool timeRoundTrips = false)
{
	uint64 serverBefore = bench.Counter(kRetransmissions);
	uint64 heldBefore = bench.Counter(kHeldBack);
	uint64 pacedBefore = bench.Counter(kAcksPaced);
	uint64 failedBefore = bench.Counter(kSendFailures);
	SocketDrops dropsBefore = SocketDrops::Read(bench.Port());
	std::vector<PairResult> results(pairs.size());
	std::vector<std::thread> threads;
	auto start = Clock::now();
	for (size_t i = 0; i < pairs.size(); i++) {
		threads.emplace_back([&, i] {
			pthread_setname_np(pthread_self(), "bench-send");
			results[i] = relay_pair(*pairs[i], window, perPair, timeRoundTrips);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	double seconds = seconds_since(start);
	RelayFigures figures;
	// Before the clients close: a socket's count goes with it.
	figures.drops = SocketDrops::Read(bench.Port()).Since(dropsBefore);
	uint64 received = 0;
	for (const PairResult& result : results) {
		received += std::min(result.received, perPair);
		figures.lost += perPair - std::min(result.received, perPair);
		figures.duplicates += result.duplicates;
		figures.clientRetransmissions += result.retransmitted;
		figures.roundTrips.insert(
			figures.roundTrips.end(), result.roundTrips.begin(), result.roundTrips.end());
	}
	figures.rate = received / seconds;
	figures.serverRetransmissions = bench.Counter(kRetransmissions) - serverBefore;
	figures.heldBack = bench.Counter(kHeldBack) - heldBefore;
	figures.paced = bench.Counter(kAcksPaced) - pacedBefore;
	figures.sendFailures = bench.Counter(kSendFailures) - failedBefore;
	if (getenv("VESK_BENCH_REPORT") != nullptr)
		fputs(bench.Server().Statistics().Report().c_str(), stdout);
	return figures;
}

// Logs `pairs` pairs in, relays, logs them out.
RelayFigures
relay(Bench& bench, int pairs, int window, uint64 perPair, bool timeRoundTrips = false)
{
	std::vector<std::unique_ptr<Pair>> logged;
	for (int i = 0; i < pairs; i++)
		logged.push_back(std::make_unique<Pair>(bench.Port(), i));
	return relay_on(bench, logged, window, perPair, timeRoundTrips);
}

std::string
losses(const RelayFigures& figures)
{
	char text[256];
	snprintf(text, sizeof(text),
		"lost %llu, dup %llu, sent again %llu+%llu, dropped %llu+%llu (backlog %llu)",
		ull(figures.lost), ull(figures.duplicates), ull(figures.clientRetransmissions),
		ull(figures.serverRetransmissions), ull(figures.drops.server), ull(figures.drops.clients),
		ull(figures.drops.backlog));
	std::string result = text;
	if (figures.heldBack > 0)
		result += ", held back " + std::to_string(figures.heldBack);
	if (figures.paced > 0)
		result += ", acknowledged later " + std::to_string(figures.paced);
	if (figures.sendFailures > 0)
		result += ", send failures " + std::to_string(figures.sendFailures);
	return result;
}

void
print_relay(const char* what, const RelayFigures& figures)
{
	printf("%-32s %9.0f msg/s  %s\n", what, figures.rate, losses(figures).c_str());
	fflush(stdout);
}

// One run at a window; the cores line says where the time went.
double
relay_row(Bench& bench, int pairs, int window, uint64 perPair)
{
	gCpu.Start();
	RelayFigures figures = relay(bench, pairs, window, perPair);
	gCpu.Stop();
	char what[64];
	if (pairs == 1)
		snprintf(what, sizeof(what), "relay, window %d", window);
	else
		snprintf(what, sizeof(what), "relay, window %d, %d pairs", window, pairs);
	print_relay(what, figures);
	printf("  %s\n", gCpu.Split().c_str());
	return figures.rate;
}

// Many runs at one window, each with fresh logins: any loss or drop in any of them shows.
void
relay_repeated(Bench& bench, int window, int runs, uint64 perRun)
{
	std::vector<double> rates;
	RelayFigures total;
	int clean = 0;
	int heldRuns = 0;
	gCpu.Start();
	for (int run = 0; run < runs; run++) {
		RelayFigures figures = relay(bench, 1, window, perRun);
		rates.push_back(figures.rate);
		clean += figures.Clean();
		heldRuns += figures.heldBack > 0;
		total.lost += figures.lost;
		total.duplicates += figures.duplicates;
		total.clientRetransmissions += figures.clientRetransmissions;
		total.serverRetransmissions += figures.serverRetransmissions;
		total.heldBack += figures.heldBack;
		total.paced += figures.paced;
		total.sendFailures += figures.sendFailures;
		total.drops.server += figures.drops.server;
		total.drops.clients += figures.drops.clients;
		total.drops.backlog += figures.drops.backlog;
		if (!figures.Clean()) {
			char what[64];
			snprintf(what, sizeof(what), "  run %d", run + 1);
			print_relay(what, figures);
		}
	}
	gCpu.Stop();
	char what[64];
	snprintf(what, sizeof(what), "relay, window %d, %d runs", window, runs);
	total.rate = percentile(rates, 0.5);
	print_relay(what, total);
	printf("  median of the runs; slowest %.0f, fastest %.0f msg/s; %d of %d runs without a loss, "
		   "duplicate, drop or anything sent again; %d with relays held back (the receiver's queue "
		   "full, so the sender sent them again)\n",
		percentile(rates, 0), percentile(rates, 1), clean, runs, heldRuns);
	printf("  %s\n", gCpu.Split().c_str());
	fflush(stdout);
}

// Logins at once, twice as many as there are workers, so that every worker has made its first
// check (and taken its 64 MiB) before anything is measured, as in a server that has been running.
void
warm_up(Bench& bench, int workers)
{
	std::vector<std::unique_ptr<BenchClient>> clients;
	std::vector<std::thread> threads;
	for (int i = 0; i < 2 * workers; i++)
		clients.push_back(std::make_unique<BenchClient>(bench.Port()));
	for (auto& client : clients)
		threads.emplace_back([&client] { client->LogIn(kLoginUIN, kPassword); });
	for (std::thread& thread : threads)
		thread.join();
	for (auto& client : clients)
		client->LogOut();
}

void
logins(Bench& bench)
{
	std::vector<double> latencies;
	gCpu.Start();
	double driverBefore = thread_cpu_seconds();
	for (int i = 0; i < 200; i++) {
		BenchClient client(bench.Port());
		auto start = Clock::now();
		if (!client.LogIn(kLoginUIN, kPassword))
			throw std::runtime_error("login refused");
		latencies.push_back(
			std::chrono::duration<double, std::milli>(Clock::now() - start).count());
		client.LogOut();
	}
	gCpu.AddDriver(thread_cpu_seconds() - driverBefore);
	gCpu.Stop();
	std::vector<LoginTiming> timings = bench.Server().RecentLogins();
	std::vector<double> hash, rest, queued, reply, outside;
	size_t first = timings.size() >= latencies.size() ? timings.size() - latencies.size() : 0;
	for (size_t i = 0; i < latencies.size() && first + i < timings.size(); i++) {
		const LoginTiming& timing = timings[first + i];
		hash.push_back(timing.hash / 1000.0);
		rest.push_back(latencies[i] - timing.hash / 1000.0);
		queued.push_back(timing.queued / 1000.0);
		reply.push_back(timing.reply / 1000.0);
		outside.push_back(latencies[i] - (timing.queued + timing.hash + timing.reply) / 1000.0);
	}
	auto line = [](const char* what, const std::vector<double>& values) {
		printf("  %-32s median %.3f ms, p99 %.3f ms\n", what, percentile(values, 0.5),
			percentile(values, 0.99));
	};
	printf("login, 200 in a row                median %.2f ms, p99 %.2f ms\n",
		percentile(latencies, 0.5), percentile(latencies, 0.99));
	line("of which the Argon2id check", hash);
	line("the rest", rest);
	line("  read to check (queue, record)", queued);
	line("  check to reply sent", reply);
	line("  on the way (sockets, client)", outside);
	printf("  %s\n", gCpu.Split().c_str());
	fflush(stdout);
}

// 100 logins a second, every other one with a wrong password. Each right one comes from an
// address of its own in 127.1.0.0/16. The wrong ones do too when spread, so the failed-login limit
// (a few a minute from one address) never comes into play and every login costs a full Argon2id
// check; otherwise they all come from 127.1.255.1, as a password guesser's would, and the limit
// refuses most of them without a check. The sockets are made before the turns and answer what the
// server sends, as clients do: a socket made and closed for every login, its replies sent again
// to a closed port, cost the machine as much as the logins cost the server.
class LoginLoad {
public:
	LoginLoad(uint16 port, bool spreadWrongOnes) :
		fSpreadWrongOnes(spreadWrongOnes)
	{
		// A wrong login from one address every kSockets / 50 seconds at most: under the limit.
		for (int i = 0; i < kSockets; i++) {
			std::string address =
				"127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
			fClients.push_back(std::make_unique<BenchClient>(port, address.c_str()));
		}
		// Ports of their own: a login from a socket whose last one is still being checked is
		// taken for a repeat of it.
		for (int i = 0; i < kGuesserSockets; i++)
			fGuesser.push_back(std::make_unique<BenchClient>(port, "127.1.255.1"));
		if (pipe2(fStopAnswering, O_CLOEXEC | O_NONBLOCK) != 0)
			throw std::runtime_error("pipe");
		fAnswering = std::thread([this] { _Answer(); });
	}

	~LoginLoad()
	{
		Stop();
		char one = 1;
		if (write(fStopAnswering[1], &one, 1) == 1)
			fAnswering.join();
		else
			fAnswering.detach();
		close(fStopAnswering[0]);
		close(fStopAnswering[1]);
	}

	void
	Start()
	{
		fStop = false;
		fThread = std::thread([this] { _Run(); });
	}

	void
	Stop()
	{
		if (!fThread.joinable())
			return;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fStop = true;
		}
		fWake.notify_all();
		fThread.join();
	}

	int
	Sent() const
	{
		return fSent;
	}

	// How long it has sent, over all its turns.
	double
	Seconds() const
	{
		return fSeconds;
	}

private:
	static const int kSockets = 3000;
	static const int kGuesserSockets = 100;

	void
	_Run()
	{
		pthread_setname_np(pthread_self(), "bench-logins");
		double cpuBefore = thread_cpu_seconds();
		auto started = Clock::now();
		auto next = started;
		std::unique_lock<std::mutex> guard(fLock);
		while (!fStop) {
			int n = fNext++;
			bool right = n % 2 == 0;
			BenchClient& client = right || fSpreadWrongOnes ? *fClients[n % kSockets]
															: *fGuesser[n / 2 % kGuesserSockets];
			client.SendLogIn(kLoginUIN, right ? kPassword : "wrong");
			fSent++;
			next += std::chrono::milliseconds(10);
			fWake.wait_until(guard, next, [this] { return fStop; });
		}
		fSeconds += seconds_since(started);
		gCpu.AddDriver(thread_cpu_seconds() - cpuBefore);
	}

	// Acknowledges every reply, refusal and go-away, so the server sends none of them again.
	void
	_Answer()
	{
		pthread_setname_np(pthread_self(), "bench-answers");
		int poller = epoll_create1(EPOLL_CLOEXEC);
		std::vector<BenchClient*> all;
		for (auto& client : fClients)
			all.push_back(client.get());
		for (auto& client : fGuesser)
			all.push_back(client.get());
		for (size_t i = 0; i < all.size(); i++) {
			epoll_event event = {};
			event.events = EPOLLIN;
			event.data.u64 = i;
			epoll_ctl(poller, EPOLL_CTL_ADD, all[i]->Socket(), &event);
		}
		epoll_event stop = {};
		stop.events = EPOLLIN;
		stop.data.u64 = all.size();
		epoll_ctl(poller, EPOLL_CTL_ADD, fStopAnswering[0], &stop);
		// Counted as it goes: the turns are measured while this thread still runs.
		double reported = thread_cpu_seconds();
		uint8 buffer[2048];
		epoll_event events[64];
		for (bool stopping = false; !stopping;) {
			int count = epoll_wait(poller, events, 64, -1);
			double spent = thread_cpu_seconds();
			gCpu.AddDriver(spent - reported);
			reported = spent;
			for (int i = 0; i < count; i++) {
				if (events[i].data.u64 == all.size()) {
					stopping = true;
					continue;
				}
				BenchClient* client = all[events[i].data.u64];
				ssize_t got;
				while ((got = recv(client->Socket(), buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
					if (got < 16)
						continue;
					uint16 command = static_cast<uint16>(buffer[2] | buffer[3] << 8);
					uint16 sequence = static_cast<uint16>(buffer[4] | buffer[5] << 8);
					if (command != SERVER_ACK)
						client->Ack(sequence);
				}
			}
		}
		close(poller);
	}

	const bool fSpreadWrongOnes;
	std::vector<std::unique_ptr<BenchClient>> fClients;
	std::vector<std::unique_ptr<BenchClient>> fGuesser;
	std::thread fThread;
	std::thread fAnswering;
	int fStopAnswering[2] = { -1, -1 };
	std::mutex fLock;
	std::condition_variable fWake;
	bool fStop = false;
	int fNext = 0;
	std::atomic<int> fSent { 0 };
	double fSeconds = 0;
};

// The relay of one pair at window 32, in turns without and with 100 logins a second (in the order
// quiet, busy, busy, quiet, ... so that a drift in the machine's load weighs on both alike). Many
// short turns: on a shared host one turn's rate swings by a third, so few long ones say little.
const int kLoginCouples = 30;
const uint64 kLoginTurn = 30000;

void
relay_under_logins(Bench& bench, int rounds, uint64 perTurn, bool spreadWrongOnes)
{
	std::vector<std::unique_ptr<Pair>> pairs;
	pairs.push_back(std::make_unique<Pair>(bench.Port(), 0));
	// One turn to warm up.
	relay_on(bench, pairs, 32, perTurn / 4);

	LoginLoad load(bench.Port(), spreadWrongOnes);
	printf("relay with and without 100 logins/s, the wrong ones %s\n",
		spreadWrongOnes ? "each from an address of its own (every login checked)"
						: "all from one address (the failed-login limit refuses most)");
	std::vector<double> quiet;
	std::vector<double> busy;
	uint64 quietLost = 0;
	uint64 busyLost = 0;
	uint64 acceptedBefore = bench.Counter(kLoginsAccepted);
	uint64 refusedBefore = bench.Counter(kLoginsRefused);
	uint64 throttledBefore = bench.Counter(kLoginsThrottled);
	uint64 deferredBefore = bench.Counter(kLoginsDeferred);
	auto answered = [&] {
		return bench.Counter(kLoginsAccepted) + bench.Counter(kLoginsRefused)
			+ bench.Counter(kLoginsThrottled) + bench.Counter(kLoginsDeferred) - acceptedBefore
			- refusedBefore - throttledBefore - deferredBefore;
	};
	// Between the measured turns the pair goes on relaying, so that every turn starts with the
	// relay under way: one that starts after a pause is slower for a while (threads asleep, caches
	// cold), and only the busy turns would have a pause before them.
	auto relayWhile = [&](const std::function<bool()>& going) {
		while (going())
			relay_on(bench, pairs, 32, 2000);
	};
	auto relayFor = [&](std::chrono::milliseconds length) {
		auto end = Clock::now() + length;
		relayWhile([&] { return Clock::now() < end; });
	};
	// Checks still waiting when a busy turn ends would weigh on the next quiet one: it starts
	// once every login sent has its answer.
	uint64 mostWaiting = 0;
	double longestDrain = 0;
	auto drain = [&] {
		auto started = Clock::now();
		mostWaiting = std::max(mostWaiting, static_cast<uint64>(load.Sent()) - answered());
		auto patience = started + std::chrono::seconds(10);
		relayWhile([&] {
			return answered() < static_cast<uint64>(load.Sent()) && Clock::now() < patience;
		});
		longestDrain = std::max(longestDrain, seconds_since(started));
	};
	gCpu.Start();
	for (int turn = 0; turn < 2 * rounds; turn++) {
		bool withLogins = turn % 4 == 1 || turn % 4 == 2;
		// The first checks under way before the measured relay starts.
		if (withLogins)
			load.Start();
		relayFor(std::chrono::milliseconds(200));
		RelayFigures figures = relay_on(bench, pairs, 32, perTurn);
		if (withLogins) {
			load.Stop();
			drain();
			busy.push_back(figures.rate);
			busyLost += figures.lost;
		} else {
			quiet.push_back(figures.rate);
			quietLost += figures.lost;
		}
	}
	gCpu.Stop();
	uint64 accepted = bench.Counter(kLoginsAccepted) - acceptedBefore;
	uint64 refused = bench.Counter(kLoginsRefused) - refusedBefore;
	uint64 throttled = bench.Counter(kLoginsThrottled) - throttledBefore;
	uint64 deferred = bench.Counter(kLoginsDeferred) - deferredBefore;
	double quietRate = percentile(quiet, 0.5);
	double busyRate = percentile(busy, 0.5);
	// Turns run in couples, one of each, side by side in time.
	std::vector<double> paired;
	for (size_t i = 0; i < busy.size() && i < quiet.size(); i++)
		paired.push_back(100.0 * busy[i] / quiet[i]);
	printf("  relay, window 32, no logins     %9.0f msg/s  median of %d turns (%.0f to %.0f), "
		   "lost %llu\n",
		quietRate, rounds, percentile(quiet, 0), percentile(quiet, 1), ull(quietLost));
	printf("  relay, window 32, 100 logins/s  %9.0f msg/s  median of %d turns (%.0f to %.0f), "
		   "lost %llu\n",
		busyRate, rounds, percentile(busy, 0), percentile(busy, 1), ull(busyLost));
	printf("  with logins at %.1f %% of the rate without (median of the %zu couples' own ratios "
		   "%.1f %%, the middle half %.1f to %.1f, all %.1f to %.1f)\n",
		100.0 * busyRate / quietRate, paired.size(), percentile(paired, 0.5),
		percentile(paired, 0.25), percentile(paired, 0.75), percentile(paired, 0),
		percentile(paired, 1));
	printf("  %d logins sent at %.0f/s, half of them wrong: %llu accepted, %llu refused, "
		   "%llu throttled, %llu told to try again\n",
		load.Sent(), load.Sent() / load.Seconds(), ull(accepted), ull(refused), ull(throttled),
		ull(deferred));
	printf("  at the end of a busy turn at most %llu logins were still waiting or being checked, "
		   "all answered within %.0f ms\n",
		ull(mostWaiting), 1000 * longestDrain);
	printf("  %s (all turns)\n", gCpu.Split().c_str());
	fflush(stdout);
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
	printf("10,000 stored messages            stored in %.3f s (%d acknowledged, %d sent again), "
		   "delivered at login in %.3f s (%d, %s)\n",
		storedIn, acknowledged, retransmitted, deliveredIn, delivered,
		all ? "then all-sent" : "no all-sent");
}

} // namespace

int
main()
{
	// The login load keeps thousands of client sockets open; many systems start programs with a
	// soft limit of 1,024 descriptors.
	rlimit files = {};
	if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
		files.rlim_cur = files.rlim_max;
		setrlimit(RLIMIT_NOFILE, &files);
	}
	unsigned cores = std::thread::hardware_concurrency();
	auto began = Clock::now();
	Bench bench(kShards);
	bench.Start();
	gStatistics = &bench.Server().Statistics();
	const ServerConfig& config = bench.Server().Config();
	int workers = config.hashWorkers > 0 ? config.hashWorkers : ServerConfig::DefaultHashWorkers();
	printf("vesk-server on loopback, in this process, on a machine of %u cores:\n", cores);
	printf("  server: %d receive shards (normal priority), %d password workers (nice 10), "
		   "%d bytes of receive buffer a socket\n",
		kShards, workers, bench.Server().ReceiveBuffer());
	printf(
		"  driver: 2 threads a pair (sender, receiver), 2 more for logins (sending, answering);\n"
		"  cores busy below are CPU seconds over wall seconds\n");
	warm_up(bench, workers);
	printf("  lost: never reached the receiver; dup: reached it twice; sent again: by the "
		   "clients+by the server;\n  dropped: at the server's+the clients' sockets; backlog: the "
		   "kernel's receive backlog, whole machine;\n  acknowledged later: taken while the "
		   "receiver's queue was long, the sender's window holding it back meanwhile\n\n");
	fflush(stdout);

	if (getenv("VESK_BENCH_STORED") != nullptr) {
		stored_burst(bench);
		return 0;
	}
	if (getenv("VESK_BENCH_LATENCY") != nullptr) {
		logins(bench);
		return 0;
	}
	if (getenv("VESK_BENCH_LOGINS") != nullptr) {
		relay_under_logins(bench, kLoginCouples, kLoginTurn, true);
		relay_under_logins(bench, kLoginCouples, kLoginTurn, false);
		return 0;
	}
	if (getenv("VESK_BENCH_PAIRS") != nullptr) {
		int pairs = atoi(getenv("VESK_BENCH_PAIRS"));
		int window =
			getenv("VESK_BENCH_WINDOW") != nullptr ? atoi(getenv("VESK_BENCH_WINDOW")) : 32;
		int runs = getenv("VESK_BENCH_REPEAT") != nullptr ? atoi(getenv("VESK_BENCH_REPEAT")) : 1;
		if (runs > 1 && pairs == 1)
			relay_repeated(bench, window, runs, 100000);
		else
			relay_row(bench, std::clamp(pairs, 1, kPairsAtMost), window, 300000);
		return 0;
	}

	gCpu.Start();
	RelayFigures roundTrip = relay(bench, 1, 1, 20000, true);
	gCpu.Stop();
	print_relay("relay, window 1", roundTrip);
	printf("  acknowledgement round trip       median %.1f us, p99 %.1f us\n",
		percentile(roundTrip.roundTrips, 0.5), percentile(roundTrip.roundTrips, 0.99));
	printf("  %s\n", gCpu.Split().c_str());
	for (int window : { 8, 32, 64, 256 })
		relay_row(bench, 1, window, 400000);
	relay_repeated(bench, 256, 30, 100000);
	for (int pairs : { 2, 4 })
		relay_row(bench, pairs, 32, 300000);
	printf("\n");
	logins(bench);
	printf("\n");
	relay_under_logins(bench, kLoginCouples, kLoginTurn, true);
	relay_under_logins(bench, kLoginCouples, kLoginTurn, false);
	printf("\n");
	stored_burst(bench);
	printf("\nthe whole report took %.0f s\n", seconds_since(began));
	return 0;
}
