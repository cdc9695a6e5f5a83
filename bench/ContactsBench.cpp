// What building a contact list and storing events cost on a real file system: loading 100 contact
// files into the store, and writing one received message file (each synced to disk, as every
// event is).

#include <Message.h>
#include <MessageTypes.h>
#include <ReceivedEvent.h>
#include <TempSettingsRoot.h>
#include <VeskContactStore.h>
#include <VeskEvent.h>
#include <VeskPreferences.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const uint32 kUser = 4242;

// A user directory on a temporary settings root, with `contacts` contacts in it.
class BenchRoot {
public:
	explicit BenchRoot(int32 contacts)
	{
		snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
		std::filesystem::create_directories(fRoot.Settings() + "/Vesk-4242/contacts");
		VeskContactStore store;
		for (int32 i = 0; i < contacts; i++) {
			char name[32];
			char nick[16];
			snprintf(name, sizeof(name), "Contact Number %03d", int(i));
			snprintf(nick, sizeof(nick), "nick%03d", int(i));
			store.AddContact(name, 10000 + i, "someone@example.org", nick, i % 3 != 0, nullptr);
		}
	}

	~BenchRoot() { strcpy(Vesk_uin_dir, kVeskSettingsRoot); }

	bool
	Usable() const
	{
		return !fRoot.Base().empty() && fRoot.HasAttributes();
	}

private:
	TempSettingsRoot fRoot;
};

void
BM_LoadHundredContacts(benchmark::State& state)
{
	BenchRoot root(100);
	if (!root.Usable()) {
		state.SkipWithError("no temporary root with extended attributes");
		return;
	}
	for (auto _ : state) {
		VeskContactStore store;
		if (store.Load() != 100) {
			state.SkipWithError("not every contact loaded");
			break;
		}
		benchmark::DoNotOptimize(store.IndexOfContact(10099));
	}
}

BENCHMARK(BM_LoadHundredContacts)->Unit(benchmark::kMillisecond);

// Each iteration writes 1,000 received messages, ten from each of the 100 contacts (those of one
// second get the dots of the naming rule); the per-event figure is the iteration's time over 1,000.
// Traces go to /dev/null so the terminal is not what is measured.
void
BM_WriteThousandEvents(benchmark::State& state)
{
	BenchRoot root(100);
	if (!root.Usable()) {
		state.SkipWithError("no temporary root with extended attributes");
		return;
	}
	VeskContactStore store;
	store.Load();
	fflush(stdout);
	int saved = dup(STDOUT_FILENO);
	int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
	dup2(quiet, STDOUT_FILENO);
	for (auto _ : state) {
		for (int i = 0; i < 1000; i++) {
			BMessage message = received_event(ICQ_MSG_TEXT, 10000 + i % 100, kUser);
			message.AddString("msg", "An ordinary message of a line or so, as people send them.");
			VeskEvent event(&message, &store);
			if (event.WriteStatus() != B_OK) {
				state.SkipWithError("an event was not stored");
				break;
			}
		}
	}
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	close(quiet);
	// Seconds per event.
	state.counters["per_event"] = benchmark::Counter(
		1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_WriteThousandEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
