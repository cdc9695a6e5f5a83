// A burst of messages as a user receives it: the real login server (build/vesk-server) and the
// real client (e2e_client, the application with its windows, headless) as processes, and a sender
// of our own codec that sends 1,000 messages a second through the server for 10 s. Every message
// must be stored as an event file and be waiting in the incoming events window; the figure is the
// CPU time of the client's application thread per message (from the kernel's per-thread account),
// beside the wall time it took.
//
//     build/bench/bench_Burst                  # 1,000 a second for 10 s
//     VESK_BURST_RATE=500 VESK_BURST_SECONDS=4 build/bench/bench_Burst
//     VESK_BURST_CLIENT=/path/to/e2e_client build/bench/bench_Burst   # another build's client
//
// Machine load moves the figure: compare runs taken side by side, several of each.

#include "ChildProcess.h"
#include "CodecClient.h"
#include "ServerScratch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(VESK_SERVER_BINARY) || !defined(VESK_E2E_CLIENT) || !defined(VESK_DEMO_PROFILE)
#error "the burst benchmark needs the programs' paths"
#endif

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const uint32 kReceiver = 1001;
const uint32 kSender = 1002;
const char kReceiverPassword[] = "recv-pw";
const char kSenderPassword[] = "send-pw";

// The CPU time, in seconds, of the thread of `pid` whose name begins with `name`; -1 if none.
double
thread_cpu(pid_t pid, const std::string& name)
{
	std::error_code error;
	for (const auto& task :
		fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
		std::ifstream comm(task.path() / "comm");
		std::string threadName;
		std::getline(comm, threadName);
		if (threadName.rfind(name, 0) != 0)
			continue;
		std::ifstream schedstat(task.path() / "schedstat");
		unsigned long long onCpu = 0;
		schedstat >> onCpu;
		return double(onCpu) / 1e9;
	}
	return -1;
}

size_t
count_events(const fs::path& folder)
{
	size_t count = 0;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(folder, error))
		count += entry.path().filename().string().rfind("Vesk-", 0) == 0;
	return count;
}

int
env_or(const char* name, int fallback)
{
	const char* value = getenv(name);
	return value != nullptr && atoi(value) > 0 ? atoi(value) : fallback;
}

} // namespace

int
main()
{
	const int rate = env_or("VESK_BURST_RATE", 1000);
	const int seconds = env_or("VESK_BURST_SECONDS", 10);
	const int total = rate * seconds;

	ServerScratch scratch("vesk-burst");
	if (!scratch.Ready()
		|| !scratch.AddUsers(
			VESK_SERVER_BINARY, { { kReceiver, kReceiverPassword }, { kSender, kSenderPassword } }))
		return 1;
	const fs::path& folder = scratch.Folder();
	std::string database = scratch.Database();
	ChildProcess server({ VESK_SERVER_BINARY, "--listen", "127.0.0.1:0", "--database", database,
							"--rate-limit", "0" },
		{});
	std::string listening = server.WaitForLine("listening on 127.0.0.1:", 0, 10s);
	if (listening.empty()) {
		fprintf(stderr, "the server did not start\n");
		return 1;
	}
	uint16 port =
		uint16(std::stoi(listening.substr(listening.find("127.0.0.1:") + strlen("127.0.0.1:"))));

	std::string root = (folder / "receiver").string();
	std::vector<std::string> environment = { "XDG_CONFIG_HOME=" + root, "HOME=" + root,
		"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder.string() };
	if (run_child({ VESK_DEMO_PROFILE, std::to_string(kReceiver),
					  "127.0.0.1:" + std::to_string(port), std::to_string(kSender), "Sender" },
			environment, kReceiverPassword)
		!= 0) {
		fprintf(stderr, "could not make the receiver's settings\n");
		return 1;
	}
	const char* program = getenv("VESK_BURST_CLIENT");
	ChildProcess client(
		{ program != nullptr ? program : VESK_E2E_CLIENT }, environment, { "E2E:" });
	if (client.WaitForLine("E2E:\tline Login successful!", 0, 20s).empty()) {
		fprintf(stderr, "the client did not log in\n");
		return 1;
	}

	CodecClient sender(port);
	sender.SetAutoAck(true);
	sender.Login(kSender, kSenderPassword);
	if (!sender.WaitFor(SERVER_LOGIN_REPLY, nullptr, 10s)) {
		fprintf(stderr, "the sender did not log in\n");
		return 1;
	}
	// The application's thread is named after its signature (15 characters kept).
	const std::string appThread = "application/x-v";
	double cpuBefore = thread_cpu(client.Pid(), appThread);
	if (cpuBefore < 0) {
		fprintf(stderr, "no application thread found\n");
		return 1;
	}

	fs::path events =
		fs::path(root) / ("Vesk-" + std::to_string(kReceiver)) / std::to_string(kSender);
	std::vector<uint16> sequences;
	sequences.reserve(total);
	auto start = Clock::now();
	for (int i = 0; i < total; i++) {
		std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / rate));
		char text[64];
		snprintf(text, sizeof(text), "burst message %d of %d", i + 1, total);
		sequences.push_back(sender.Message(kReceiver, text));
	}
	double sentIn = std::chrono::duration<double>(Clock::now() - start).count();
	int acknowledged = 0;
	for (uint16 sequence : sequences)
		acknowledged += sender.WaitForAck(sequence, 20s);

	// Everything stored and waiting in the window, or no progress for 20 s.
	size_t stored = 0;
	long shown = 0;
	auto progress = Clock::now();
	while (Clock::now() - progress < 20s) {
		size_t from = client.Lines();
		client.Send("incoming");
		std::string answer = client.WaitForLine("E2E:\tincoming ", from, 10s);
		long nowShown = answer.empty() ? shown : atol(answer.c_str() + strlen("E2E:\tincoming "));
		size_t nowStored = count_events(events);
		if (nowShown != shown || nowStored != stored)
			progress = Clock::now();
		shown = nowShown;
		stored = nowStored;
		if (shown >= total && stored >= size_t(total))
			break;
		std::this_thread::sleep_for(50ms);
	}
	double wall = std::chrono::duration<double>(progress - start).count();
	double cpu = thread_cpu(client.Pid(), appThread) - cpuBefore;

	printf("burst of %d messages at %d a second through vesk-server (sent in %.2f s, %d "
		   "acknowledged)\n",
		total, rate, sentIn, acknowledged);
	printf("  stored %zu, shown %ld, all within %.2f s of the first\n", stored, shown, wall);
	printf("  application thread: %.3f ms CPU a message (goal under 1 ms)\n",
		1000 * cpu / double(total));
	fflush(stdout);
	client.Send("quit");
	client.Stop();
	return stored == size_t(total) && shown == total ? 0 : 2;
}
