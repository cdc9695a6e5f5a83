// The server protocol's hot paths: building and encrypting client packets, and how fast a sender
// waiting for its acknowledgement returns once the acknowledgement is on the wire.

#include "FakeLoginServer.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "VeskPacket.h"
#include "VeskServer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void
BM_BuildAndEncryptMessage(benchmark::State& state)
{
	const char* text = "Are we still on for lunch tomorrow? I can be there by half past twelve.";
	int32 sequence = 0;
	for (auto _ : state) {
		VeskPacket packet;
		packet.CreateMessagePacket(87654321, 12345678, text, sequence++);
		packet.EncDecV4Packet();
		benchmark::DoNotOptimize(packet.DataBlock(0, nullptr));
	}
	state.counters["packets/s"] =
		benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildAndEncryptMessage);

void
BM_BuildAndEncryptLogin(benchmark::State& state)
{
	for (auto _ : state) {
		VeskPacket packet;
		packet.CreateLoginPacket(12345678, "password", 4001, 0x0100007F, 0, 0);
		packet.EncDecV4Packet();
		benchmark::DoNotOptimize(packet.DataBlock(0, nullptr));
	}
	state.counters["packets/s"] =
		benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildAndEncryptLogin);

// From the fake server handing the acknowledgement to the socket until SendPacketLoop returns:
// loopback delivery, the receive thread, the session loop's dispatch and the sender's wake-up.
void
BM_AckToSenderReturn(benchmark::State& state)
{
	FakeLoginServer server;
	server.SetAutoAck(false);
	MessageRecorder* app = new MessageRecorder;
	app->Run();
	VeskServer* session = new VeskServer(app);
	session->Run();
	session->Connect(FakeLoginServer::Host(), server.Port());
	if (!app->WaitFor(MSG_CONNECTED)) {
		state.SkipWithError("no connection to the fake server");
		return;
	}

	std::vector<double> samples;
	uint16 sequence = 0x1000;
	for (auto _ : state) {
		sequence++;
		std::chrono::steady_clock::time_point returned;
		std::thread sender([&] {
			VeskPacket packet;
			packet.CreateStatusPacket(0, 12345678, sequence);
			session->SendPacketLoop(&packet);
			returned = std::chrono::steady_clock::now();
		});
		ClientDatagram sent;
		server.WaitForCommand(CLIENT_STATUS, &sent);
		auto start = std::chrono::steady_clock::now();
		server.SendRaw(FakeLoginServer::MakePacket(SERVER_ACK, sequence));
		sender.join();
		double seconds = std::chrono::duration<double>(returned - start).count();
		state.SetIterationTime(seconds);
		samples.push_back(seconds * 1e6);
	}

	std::sort(samples.begin(), samples.end());
	if (!samples.empty()) {
		state.counters["median_us"] = samples[samples.size() / 2];
		state.counters["p99_us"] = samples[samples.size() * 99 / 100];
	}
	session->Lock();
	session->Quit();
	app->Stop();
}

BENCHMARK(BM_AckToSenderReturn)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
