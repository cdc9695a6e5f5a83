// Round trip of a direct message on loopback: SendTCPMessage returns once the peer's
// acknowledgement is in, so its time is the whole trip. "First" opens a new connection (connect,
// CHANNEL_INIT, message, acknowledgement) every time; "Open" reuses one.

#include "VeskClientServer.h"

#include <Looper.h>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const uint32 kFirstUIN = 11;
const uint32 kSecondUIN = 12;

int
listen_on_loopback(uint16* port)
{
	int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	listen(sock, 16);
	socklen_t length = sizeof(address);
	getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
	*port = ntohs(address.sin_port);
	return sock;
}

// Two channels that know each other, as after both saw the other's online notice.
struct Pair {
	Pair()
	{
		target = new BLooper("bench target");
		target->Run();
		int32 ip = static_cast<int32>(inet_addr("127.0.0.1"));
		int firstSock = listen_on_loopback(&firstPort);
		int secondSock = listen_on_loopback(&secondPort);
		first = new VeskClientServer(target, firstSock, firstPort, ip);
		second = new VeskClientServer(target, secondSock, secondPort, ip);
		first->SetUIN(kFirstUIN);
		second->SetUIN(kSecondUIN);
		first->Run();
		second->Run();
		Introduce();
	}

	~Pair()
	{
		for (VeskClientServer* channel : { first, second }) {
			channel->Disconnect();
			channel->Lock();
			channel->Quit();
		}
		target->Lock();
		target->Quit();
	}

	void
	Introduce()
	{
		int32 ip = static_cast<int32>(inet_addr("127.0.0.1"));
		first->AddClient(kSecondUIN, ip, static_cast<int16>(secondPort), 4);
		second->AddClient(kFirstUIN, ip, static_cast<int16>(firstPort), 4);
	}

	BLooper* target;
	VeskClientServer* first;
	VeskClientServer* second;
	uint16 firstPort = 0;
	uint16 secondPort = 0;
};

void
report(benchmark::State& state, std::vector<double>& samples)
{
	if (samples.empty())
		return;
	std::sort(samples.begin(), samples.end());
	state.counters["median_ms"] = samples[samples.size() / 2];
	state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
}

// One message from the first end to the second; false, with the run marked failed, when it is
// not acknowledged.
bool
time_message(Pair& pair, benchmark::State& state, std::vector<double>* samples)
{
	auto start = std::chrono::steady_clock::now();
	int32 result = pair.first->SendTCPMessage(kSecondUIN, "hello");
	auto took =
		std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	if (result != 0) {
		state.SkipWithError("the message was not acknowledged");
		return false;
	}
	samples->push_back(took);
	return true;
}

void
BM_DirectMessageFirstOnNewConnection(benchmark::State& state)
{
	Pair pair;
	std::vector<double> samples;
	for (auto _ : state) {
		state.PauseTiming();
		// Both ends forget the connection, and the receiver hears the sender again, so the
		// next message opens a fresh one.
		pair.first->CloseAll();
		pair.second->CloseAll();
		pair.Introduce();
		state.ResumeTiming();

		if (!time_message(pair, state, &samples))
			break;
	}
	report(state, samples);
}

void
BM_DirectMessageOnOpenConnection(benchmark::State& state)
{
	Pair pair;
	if (pair.first->SendTCPMessage(kSecondUIN, "warm up") != 0) {
		state.SkipWithError("the connection could not be opened");
		return;
	}
	std::vector<double> samples;
	for (auto _ : state) {
		if (!time_message(pair, state, &samples))
			break;
	}
	report(state, samples);
}

} // namespace

BENCHMARK(BM_DirectMessageFirstOnNewConnection)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_DirectMessageOnOpenConnection)->Unit(benchmark::kMicrosecond)->Iterations(2000);

BENCHMARK_MAIN();
