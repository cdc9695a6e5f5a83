// Contact histories of 10,000 and 100,000 events. Aims: the window shown with its rows painted
// in under 60 ms for 10,000 (reading every event file included) and under 400 ms for 100,000,
// the first open of the process within 1.5 times the later ones (printed before the table),
// and one scroll step, drawn and shown, under 2 ms. With "Show All Lines" on, the rows in view
// are painted wrapped as fast, and the rest are wrapped afterwards between the window's other
// messages (wrapped_ms: from rows painted to every row wrapped, when the scroll range is exact).

#include "InterfaceBench.h"
#include "StatusTable.h"
#include "TempSettingsRoot.h"
#include "VeskHistWindow.h"
#include "VeskHistoryList.h"
#include "VeskListItem.h"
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
#include <unistd.h>

namespace {

const uint32 kUser = 4242;
const uint32 kContact = 1001;
const int kEvents = 10000;
const uint32 kLongContact = 1002;
const int kLongEvents = 100000;
// Messages of several lines, most of them too long for one line of the window.
const uint32 kWrapContact = 1003;

void
write_text(BFile& file, const char* name, const char* text)
{
	// The + 1 stores the closing NUL too, so "me" takes 3 bytes.
	file.WriteAttr(name, B_STRING_TYPE, 0, text, strlen(text) + 1);
}

// The contact's event files as the client writes them: mostly messages, some URLs and requests.
bool
write_history(uint32 contact, int events, bool longTexts = false)
{
	snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
	BDirectory settings(kVeskSettingsRoot);
	if (settings.InitCheck() != B_OK && create_directory(kVeskSettingsRoot, 0700) != B_OK)
		return false;
	char path[B_PATH_NAME_LENGTH];
	snprintf(path, sizeof(path), "%s/%u", Vesk_uin_dir, contact);
	if (create_directory(path, 0700) != B_OK)
		return false;
	BDirectory directory(path);
	for (int i = 0; i < events; i++) {
		char name[32];
		snprintf(name, sizeof(name), "Vesk-%d", 1700000000 + i);
		BFile file;
		if (directory.CreateFile(name, &file, true) != B_OK)
			return false;
		write_text(file, "META:nickname", i % 2 ? "annie" : "me");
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
			char body[600];
			int length = snprintf(body, sizeof(body),
				"Date: Tuesday 14 November, 2023  10:13 PM\n\nMessage number %d of the history, "
				"a line of ordinary length",
				i);
			if (longTexts) {
				length = snprintf(body, sizeof(body),
					"Date: Tuesday 14 November, 2023  10:13 PM\n\nMessage number %d of the "
					"history, which goes on for a while: it tells of a day out, the weather on "
					"the way and who was there, more than one line of the window holds.\n\n"
					"And a second paragraph, %s",
					i,
					i % 3 == 0
						? "short."
						: "as long as the first one, or nearly so, since "
						  "some people write that way and the history has to show it whole.");
			}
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

// Opens the contact's history and returns once its rows are painted.
VeskHistWindow*
open_history(uint32 contact)
{
	VeskHistWindow* window =
		new VeskHistWindow(BRect(200, 120, 783, 380), nullptr, B_CURRENT_WORKSPACE, false, contact);
	settle(window);
	return window;
}

void
open_history_of(benchmark::State& state, uint32 contact, int events)
{
	for (auto _ : state) {
		VeskHistWindow* window = open_history(contact);
		state.PauseTiming();
		window->Lock();
		if (window->List()->CountItems() != events)
			state.SkipWithError("not every event was listed");
		window->Quit();
		state.ResumeTiming();
	}
}

void
OpenHistoryOf10000Events(benchmark::State& state)
{
	open_history_of(state, kContact, kEvents);
}

// Real time, because work done in the window's own thread is missing from this thread's CPU time.
BENCHMARK(OpenHistoryOf10000Events)->Unit(benchmark::kMillisecond)->UseRealTime();

void
OpenHistoryOf100000Events(benchmark::State& state)
{
	open_history_of(state, kLongContact, kLongEvents);
}

BENCHMARK(OpenHistoryOf100000Events)->Unit(benchmark::kMillisecond)->UseRealTime();

void
set_all_lines(bool allLines)
{
	VeskPreferences preferences(B_READ_WRITE);
	preferences.SaveBool("alllines", allLines);
}

// Opened with "Show All Lines" on, as the box was left at the last close.
void
open_with_every_line(benchmark::State& state, uint32 contact, int events)
{
	set_all_lines(true);
	double wrapped = 0;
	for (auto _ : state) {
		VeskHistWindow* window = open_history(contact);
		state.PauseTiming();
		bigtime_t painted = system_time();
		for (bool wrapping = true; wrapping;) {
			settle(window);
			window->Lock();
			wrapping = window->List()->IsWrapping();
			window->Unlock();
		}
		wrapped += (system_time() - painted) / 1000.0;
		window->Lock();
		if (window->List()->CountItems() != events)
			state.SkipWithError("not every event was listed");
		window->Quit();
		state.ResumeTiming();
	}
	state.counters["wrapped_ms"] = wrapped / double(state.iterations());
	set_all_lines(false);
}

void
OpenHistoryOf10000LongEventsWithEveryLine(benchmark::State& state)
{
	open_with_every_line(state, kWrapContact, kEvents);
}

BENCHMARK(OpenHistoryOf10000LongEventsWithEveryLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void
OpenHistoryOf100000EventsWithEveryLine(benchmark::State& state)
{
	open_with_every_line(state, kLongContact, kLongEvents);
}

BENCHMARK(OpenHistoryOf100000EventsWithEveryLine)->Unit(benchmark::kMillisecond)->UseRealTime();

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
	if (!root.HasAttributes() || !write_history(kContact, kEvents)) {
		fprintf(stderr, "could not write the history under %s\n", root.Base().c_str());
		return 1;
	}
	// The events were stored long before a history is opened: the system is not still writing
	// them out meanwhile. The longer histories are written after the first opens, for the same
	// reason.
	sync();
	// The first history of the process, after another window was shown (the client's main
	// window always is, with the contact whose history opens), beside the second.
	BWindow* other = new BWindow(BRect(40, 40, 240, 140), "other", B_TITLED_WINDOW, 0);
	BListView* contacts = new BListView(other->Bounds(), "contacts");
	// The first contact row loads the icons of the event kinds from the desktop's theme, once.
	bigtime_t iconsStart = system_time();
	contacts->AddItem(new VeskListItem(STATUS_ONLINE, "1001", "annie", true));
	printf("the contact list's first row, with the icons, %.1f ms\n",
		(system_time() - iconsStart) / 1000.0);
	other->AddChild(contacts);
	other->Show();
	settle(other);
	double opens[2];
	for (double& open : opens) {
		bigtime_t start = system_time();
		VeskHistWindow* window = open_history(kContact);
		open = (system_time() - start) / 1000.0;
		window->Lock();
		window->Quit();
	}
	printf("first open of 10,000 events in this process %.1f ms, the second %.1f ms (%.2f times; "
		   "aim: within 1.5)\n",
		opens[0], opens[1], opens[0] / opens[1]);
	printf("aims below: rows painted for 10,000 events under 60 ms, for 100,000 under 400 ms\n");
	other->Lock();
	delete contacts->RemoveItem(int32(0));
	other->Quit();
	if (!write_history(kLongContact, kLongEvents) || !write_history(kWrapContact, kEvents, true)) {
		fprintf(stderr, "could not write the history under %s\n", root.Base().c_str());
		return 1;
	}
	sync();
	return run_benchmarks(argc, argv);
}
