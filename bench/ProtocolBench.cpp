// The server protocol's hot paths: building and encrypting client packets; how fast a sender
// waiting for its acknowledgement returns once the acknowledgement is on the wire, beside the
// floor under it measured in the same run: one datagram across loopback to a thread waiting in
// poll, which then wakes one more thread (the goal is within 1.2 times the floor); and how long a
// received message waits for its acknowledgement, which goes out only once it is stored.

#include "FakeLoginServer.h"
#include "MessageRecorder.h"
#include "MessageTypes.h"
#include "Messages.h"
#include "TempSettingsRoot.h"
#include "VeskEvent.h"
#include "VeskPacket.h"
#include "VeskPreferences.h"
#include "VeskServer.h"

#include <Looper.h>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The median and the 99th percentile of the samples, in microseconds, as the run's counters.
void
report_percentiles(benchmark::State& state, std::vector<double>* samples)
{
	std::sort(samples->begin(), samples->end());
	if (!samples->empty()) {
		state.counters["median_us"] = (*samples)[samples->size() / 2];
		state.counters["p99_us"] = (*samples)[samples->size() * 99 / 100];
	}
}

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

	report_percentiles(state, &samples);
	session->Lock();
	session->Quit();
	app->Stop();
}

BENCHMARK(BM_AckToSenderReturn)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The floor: a datagram from one loopback socket to another, read by a thread waiting in poll,
// which wakes a thread waiting on a condition, as the receive thread wakes a sender.
void
BM_LoopbackAndOneWake(benchmark::State& state)
{
	int receiving = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	int sending = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(receiving, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
		|| getsockname(receiving, reinterpret_cast<sockaddr*>(&address), &length) != 0
		|| connect(sending, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		state.SkipWithError("no loopback sockets");
		return;
	}
	std::mutex lock;
	std::condition_variable changed;
	uint64 arrived = 0;
	std::atomic<bool> stop { false };
	std::thread receiver([&] {
		uint8 buffer[64];
		while (!stop) {
			pollfd fd = { receiving, POLLIN, 0 };
			if (poll(&fd, 1, 100) <= 0)
				continue;
			if (recv(receiving, buffer, sizeof(buffer), MSG_DONTWAIT) <= 0)
				continue;
			{
				std::lock_guard<std::mutex> guard(lock);
				arrived++;
			}
			changed.notify_all();
		}
	});

	std::vector<double> samples;
	const uint8 datagram[24] = {};
	for (auto _ : state) {
		uint64 wanted;
		{
			std::lock_guard<std::mutex> guard(lock);
			wanted = arrived + 1;
		}
		std::chrono::steady_clock::time_point returned;
		std::atomic<bool> waiting { false };
		std::thread waiter([&] {
			std::unique_lock<std::mutex> guard(lock);
			waiting = true;
			changed.wait(guard, [&] { return arrived >= wanted; });
			returned = std::chrono::steady_clock::now();
		});
		while (!waiting)
			std::this_thread::yield();
		// As the fake server waits for the client's packet: the waiter is asleep by now.
		std::this_thread::sleep_for(std::chrono::microseconds(50));
		auto start = std::chrono::steady_clock::now();
		send(sending, datagram, sizeof(datagram), 0);
		waiter.join();
		double seconds = std::chrono::duration<double>(returned - start).count();
		state.SetIterationTime(seconds);
		samples.push_back(seconds * 1e6);
	}
	stop = true;
	receiver.join();
	close(receiving);
	close(sending);

	report_percentiles(state, &samples);
}

BENCHMARK(BM_LoopbackAndOneWake)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Stands where the application is: writes and syncs each received message as an event file
// (range 1), or answers at once without storing anything (range 0, the round trip alone).
class StoringTarget : public BLooper {
public:
	explicit StoringTarget(bool store) :
		BLooper("storing target"),
		fStore(store)
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		int32 ticket = 0;
		if (message->FindInt32(kStoreTicketField, &ticket) != B_OK) {
			BLooper::MessageReceived(message);
			return;
		}
		status_t status = B_OK;
		if (fStore) {
			// Stored as the application stores it, without the view a window would show.
			BMessage event(*message);
			// A sent event is filed under its recipient: the sender's folder here too.
			event.ReplaceBool("incoming", false);
			event.ReplaceInt32("uinto", event.FindInt32("uinfrom"));
			VeskEvent stored(&event, nullptr);
			status = stored.WriteStatus();
		}
		BMessage reply(MSG_EVENT_STORED);
		reply.AddInt32(kStoreTicketField, ticket);
		reply.AddInt32("status", status);
		message->SendReply(&reply);
	}

private:
	bool fStore;
};

// From the fake server sending a message until its acknowledgement arrives.
void
BM_MessageToAck(benchmark::State& state)
{
	TempSettingsRoot root;
	snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-4242", kVeskSettingsRoot);
	std::filesystem::create_directories(root.Settings() + "/Vesk-4242");
	FakeLoginServer server;
	StoringTarget* target = new StoringTarget(state.range(0) != 0);
	target->Run();
	VeskServer* session = new VeskServer(target);
	session->Run();
	session->Connect(FakeLoginServer::Host(), server.Port());
	for (int waited = 0; !session->IsConnected() && waited < 5000; waited++)
		snooze(1000);
	session->Login(4242, "password", 0);
	ClientDatagram login;
	if (!server.WaitForCommand(CLIENT_LOGIN, &login)) {
		state.SkipWithError("no login at the fake server");
		return;
	}

	std::vector<double> samples;
	size_t acks = server.Count(CLIENT_ACK);
	uint32 sent = 0;
	for (auto _ : state) {
		// From many senders: a sender's events of one second share a name that grows a dot each.
		std::vector<uint8> body;
		FakeLoginServer::Put32(body, 5000 + sent++ % 50);
		FakeLoginServer::Put16(body, ICQ_MSG_TEXT);
		FakeLoginServer::PutString(body, "Are we still on for lunch tomorrow?");
		auto start = std::chrono::steady_clock::now();
		server.SendRaw(
			FakeLoginServer::MakePacket(SERVER_INSTANT_MESSAGE, server.NextSequence(), body));
		if (!server.WaitForCount(CLIENT_ACK, ++acks)) {
			state.SkipWithError("a message was not acknowledged");
			break;
		}
		double seconds =
			std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		samples.push_back(seconds * 1e6);
	}

	report_percentiles(state, &samples);
	session->Lock();
	session->Quit();
	if (target->Lock())
		target->Quit();
	strcpy(Vesk_uin_dir, kVeskSettingsRoot);
}

BENCHMARK(BM_MessageToAck)
	->Arg(0)
	->Arg(1)
	->UseManualTime()
	->Iterations(300)
	->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
