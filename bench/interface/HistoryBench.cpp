// A contact history of 10,000 events. Aims: the window shown with its rows in under 150 ms
// (reading every event file included), and one scroll step, drawn and shown, under 2 ms.

#include "InterfaceBench.h"
#include "TempSettingsRoot.h"
#include "VeskHistWindow.h"
#include "VeskHistoryList.h"
#include "VeskPreferences.h"

#include <Directory.h>
#include <File.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <TypeConstants.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Writes one contact's event files into a temporary settings folder, then times VeskHistWindow on
// them: opening it, and scrolling its list by single rows. main starts the display and writes the
// files before running the benchmarks, which share that history and the global Vesk_uin_dir that
// write_history sets. Each benchmark calls settle on its new window before it touches the list.
const uint32 kUser = 4242;
const uint32 kContact = 1001;
const int kEvents = 10000;

void
write_text(BFile& file, const char* name, const char* text)
{
	// The + 1 stores the closing NUL too, so "me" takes 3 bytes.
	file.WriteAttr(name, B_STRING_TYPE, 0, text, strlen(text) + 1);
}

// The contact's event files as the client writes them: mostly messages, some URLs and requests.
bool
write_history()
{
	snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
	BDirectory settings(kVeskSettingsRoot);
	if (settings.InitCheck() != B_OK && create_directory(kVeskSettingsRoot, 0700) != B_OK)
		return false;
	char path[B_PATH_NAME_LENGTH];
	snprintf(path, sizeof(path), "%s/%u", Vesk_uin_dir, kContact);
	// Makes the missing parents as well, so Vesk_uin_dir needs no call of its own.
	if (create_directory(path, 0700) != B_OK)
		return false;
	BDirectory directory(path);
	for (int i = 0; i < kEvents; i++) {
		char name[32];
		snprintf(name, sizeof(name), "Vesk-%d", 1700000000 + i);
		BFile file;
		if (directory.CreateFile(name, &file, true) != B_OK)
			return false;
		write_text(file, "META:nickname", i % 2 ? "annie" : "me");
		// Of 10,000 events, 1,000 are URLs and 200 requests, leaving 8,800 messages. The two tests
		// never meet: i % 50 == 13 implies i % 10 == 3.
		if (i % 10 == 7) {
			write_text(file, "BEOS:TYPE", "application/x-vnd.Be-bookmark");
			write_text(file, "META:url", "http://example.org/some/page");
		} else if (i % 50 == 13) {
			write_text(file, "BEOS:TYPE", "application/x-person");
			const char body[] = "An authorisation request was received. \nRequested reason:\nhi";
			file.Write(body, sizeof(body) - 1);
		} else {
			write_text(file, "BEOS:TYPE", "text/x-email");
			int32 when = 1700000000 + i;
			file.WriteAttr("MAIL:when", B_TIME_TYPE, 0, &when, sizeof(when));
			char body[160];
			int length = snprintf(body, sizeof(body),
				"Date: Tuesday 14 November, 2023  10:13 PM\n\nMessage number %d of the history, "
				"a line of ordinary length",
				i);
			file.Write(body, length + 1);
		}
	}
	return true;
}

// Returns once the window has handled everything posted to it, and drawn.
void
settle(BWindow* window)
{
	BMessage reply;
	// Waits for the reply, which comes only after the messages queued earlier. The caller must not
	// hold the window's lock, or the window could never answer.
	BMessenger(window).SendMessage('sync', &reply);
	window->Lock();
	window->UpdateIfNeeded();
	window->Unlock();
}

void
OpenHistoryOf10000Events(benchmark::State& state)
{
	for (auto _ : state) {
		VeskHistWindow* window = new VeskHistWindow(
			BRect(200, 120, 783, 380), nullptr, B_CURRENT_WORKSPACE, false, kContact);
		settle(window);
		// The count check and the teardown stay out of the measured time.
		state.PauseTiming();
		window->Lock();
		if (window->List()->CountItems() != kEvents)
			state.SkipWithError("not every event was listed");
		// Quit needs the lock and deletes the window, so no Unlock follows.
		window->Quit();
		state.ResumeTiming();
	}
}

// Real time, because work done in the window's own thread is missing from this thread's CPU time.
BENCHMARK(OpenHistoryOf10000Events)->Unit(benchmark::kMillisecond)->UseRealTime();

void
ScrollStepHistoryOf10000Events(benchmark::State& state)
{
	VeskHistWindow* window = new VeskHistWindow(
		BRect(200, 120, 783, 380), nullptr, B_CURRENT_WORKSPACE, false, kContact);
	// scroll_step_rows measures the first and last rows once, at its start, so the list must be
	// filled by then.
	settle(window);
	window->Lock();
	VeskHistoryList* list = window->List();
	window->Unlock();
	scroll_step_rows(state, window, list);
	window->Lock();
	window->Quit();
}

BENCHMARK(ScrollStepHistoryOf10000Events)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int
main(int argc, char** argv)
{
	start_display();
	TempSettingsRoot root;
	// Attributes are checked first, since the events' types and nicknames are stored in them.
	if (!root.HasAttributes() || !write_history()) {
		fprintf(stderr, "could not write the history under %s\n", root.Base().c_str());
		return 1;
	}
	return run_benchmarks(argc, argv);
}
