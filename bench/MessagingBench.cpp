// Message posting and handling across threads: throughput through one loop from several posting
// threads, and the wake latency of an idle loop.

#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counts what it handles and tells a waiter when a target count is reached.
class CountingLooper : public BLooper {
public:
	CountingLooper() :
		BLooper("bench counter")
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == 'stmp') {
			bigtime_t sent = 0;
			message->FindInt64("sent", &sent);
			fLatency.store(system_time() - sent);
		}
		uint64 handled = ++fHandled;
		if (handled >= fTarget.load()) {
			std::lock_guard<std::mutex> guard(fLock);
			fDone.notify_all();
		}
	}

	void
	WaitFor(uint64 count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fDone.wait(lock, [&] { return fHandled.load() >= count; });
	}

	std::atomic<uint64> fHandled { 0 };
	std::atomic<uint64> fTarget { UINT64_MAX };
	std::atomic<bigtime_t> fLatency { 0 };
	std::mutex fLock;
	std::condition_variable fDone;
};

void
BM_PostThroughOneLoop(benchmark::State& state)
{
	const int posters = static_cast<int>(state.range(0));
	const int perPoster = 50000;
	CountingLooper* looper = new CountingLooper;
	looper->Run();
	uint64 total = 0;
	for (auto _ : state) {
		uint64 target = looper->fHandled.load() + static_cast<uint64>(posters) * perPoster;
		looper->fTarget = target;
		std::vector<std::thread> threads;
		for (int p = 0; p < posters; p++) {
			threads.emplace_back([&] {
				BMessage message('tick');
				message.AddInt32("uin", 12345);
				for (int i = 0; i < perPoster; i++)
					looper->PostMessage(&message);
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		looper->WaitFor(target);
		total += static_cast<uint64>(posters) * perPoster;
	}
	state.counters["messages/s"] =
		benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
	looper->Lock();
	looper->Quit();
}

BENCHMARK(BM_PostThroughOneLoop)
	->Arg(1)
	->Arg(4)
	->Arg(8)
	->UseRealTime()
	->Unit(benchmark::kMillisecond);

// Time from PostMessage to the handler on a loop that was asleep.
void
BM_WakeLatency(benchmark::State& state)
{
	CountingLooper* looper = new CountingLooper;
	looper->Run();
	double sum = 0;
	bigtime_t worst = 0;
	int64 rounds = 0;
	for (auto _ : state) {
		uint64 target = looper->fHandled.load() + 1;
		looper->fTarget = target;
		// Let the loop fall asleep on its empty queue.
		state.PauseTiming();
		snooze(200);
		state.ResumeTiming();
		BMessage message('stmp');
		message.AddInt64("sent", system_time());
		looper->PostMessage(&message);
		looper->WaitFor(target);
		bigtime_t latency = looper->fLatency.load();
		sum += static_cast<double>(latency);
		worst = std::max(worst, latency);
		rounds++;
	}
	state.counters["wake_us_mean"] = rounds > 0 ? sum / static_cast<double>(rounds) : 0;
	state.counters["wake_us_worst"] = static_cast<double>(worst);
	looper->Lock();
	looper->Quit();
}

BENCHMARK(BM_WakeLatency)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
