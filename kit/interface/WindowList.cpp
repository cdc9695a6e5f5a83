#include "WindowList.h"

#include "WindowPrivate.h"

#include <Display.h>
#include <Messenger.h>
#include <Window.h>
#include <WindowDirectory.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace {

// Never destroyed: a window thread may still be leaving while the process runs its exit handlers.
// Every window of the process, for closing them all when the application quits.
std::mutex& sWindowsLock = *new std::mutex;
std::vector<BWindow*>& sWindows = *new std::vector<BWindow*>;
// The titles of sWindows, for looking windows up without locking them.
std::map<BWindow*, std::string>& sTitles = *new std::map<BWindow*, std::string>;
// Those of sWindows that are the desktop's, not the application's.
std::vector<BWindow*>& sDesktopWindows = *new std::vector<BWindow*>;
// Forced quits of every window under way; under sWindowsLock.
int32 sForcedQuits = 0;

// With sWindowsLock held.
bool
is_desktop_window(BWindow* window)
{
	return std::find(sDesktopWindows.begin(), sDesktopWindows.end(), window)
		!= sDesktopWindows.end();
}

// With sWindowsLock held.
std::vector<BWindow*>
application_windows()
{
	std::vector<BWindow*> windows;
	for (BWindow* window : sWindows) {
		if (!is_desktop_window(window))
			windows.push_back(window);
	}
	return windows;
}

// Window threads still alive. Each one counts itself out from a thread-specific value's
// destructor, which runs after the thread's own thread_local objects (the display's font cache
// among them), so the count drops only once the thread is done with Qt too: the main thread
// waits for that before the application's globals go away.
std::mutex& sThreadsLock = *new std::mutex;
std::condition_variable& sThreadsGone = *new std::condition_variable;
int32 sLiveWindowThreads = 0;
pthread_key_t sThreadKey;
std::once_flag sThreadKeyOnce;
thread_local bool tCounted = false;

// A window that stays busy this long is waited for in the background of a forced quit: it is
// told to quit when it gets to its queue, and the quit goes on waiting for its loop to end.
const bigtime_t kBusyTimeout = 2000000;
// How long a forced quit waits before it says on standard error which window holds it up.
const bigtime_t kSlowQuitReport = 5000000;

void
window_thread_ended(void*)
{
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sLiveWindowThreads--;
	sThreadsGone.notify_all();
}

// Other window threads than the caller's.
int32
other_live_threads()
{
	return sLiveWindowThreads - (tCounted ? 1 : 0);
}

} // namespace

namespace BPrivate {

bool
quit_all_windows(bool force)
{
	// Windows that never ran have no loop to end; their maker still owns and locks them.
	std::vector<BMessenger> windows;
	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		// A loop that starts after this look at the list quits by itself.
		if (force)
			sForcedQuits++;
		for (BWindow* window : sWindows) {
			if (window->Thread() >= 0 && (force || !is_desktop_window(window)))
				windows.push_back(BMessenger(nullptr, window));
		}
	}
	for (const BMessenger& messenger : windows) {
		status_t status = messenger.LockTargetWithTimeout(kBusyTimeout);
		if (status == B_BAD_PORT_ID)
			continue;
		if (status != B_OK) {
			// A busy window has not agreed to anything.
			if (!force)
				return false;
			messenger.SendMessage(kMsgQuitNow);
			continue;
		}
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window == nullptr) {
			if (looper != nullptr)
				looper->Unlock();
			continue;
		}
		if (!force && !window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
	}
	if (force) {
		if (!wait_for_window_threads(kSlowQuitReport)) {
			std::fprintf(stderr, "Waiting for %d window threads to end\n",
				static_cast<int>(other_live_threads()));
			wait_for_window_threads(B_INFINITE_TIMEOUT);
		}
		std::lock_guard<std::mutex> guard(sWindowsLock);
		sForcedQuits--;
	}
	return true;
}

int32
count_windows()
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	return static_cast<int32>(application_windows().size());
}

BWindow*
window_at(int32 index)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	std::vector<BWindow*> windows = application_windows();
	if (index < 0 || index >= static_cast<int32>(windows.size()))
		return nullptr;
	return windows[index];
}

BMessenger
window_messenger_at(int32 index)
{
	// Made under the list's lock: a window leaves the list before it is deleted.
	std::lock_guard<std::mutex> guard(sWindowsLock);
	std::vector<BWindow*> windows = application_windows();
	if (index < 0 || index >= static_cast<int32>(windows.size()))
		return BMessenger();
	return BMessenger(nullptr, windows[index]);
}

std::vector<std::pair<BWindow*, std::string>>
titled_windows()
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	std::vector<std::pair<BWindow*, std::string>> windows;
	for (BWindow* window : application_windows())
		windows.emplace_back(window, sTitles[window]);
	return windows;
}

void
set_window_title(BWindow* window, const char* title)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	auto found = sTitles.find(window);
	if (found != sTitles.end())
		found->second = title;
}

void
set_desktop_window(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	if (std::find(sWindows.begin(), sWindows.end(), window) != sWindows.end()
		&& !is_desktop_window(window))
		sDesktopWindows.push_back(window);
}

void
register_window(BWindow* window)
{
	// From the first window on, the application's quit and the display's exit go through us.
	static std::once_flag sQuitterSet;
	std::call_once(sQuitterSet, [] {
		display_set_window_quitter(quit_all_windows);
		set_window_directory({ count_windows, window_messenger_at });
	});
	std::lock_guard<std::mutex> guard(sWindowsLock);
	sWindows.push_back(window);
	sTitles[window] = window->Title();
}

void
unregister_window(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	sWindows.erase(std::find(sWindows.begin(), sWindows.end(), window));
	sTitles.erase(window);
	auto desktop = std::find(sDesktopWindows.begin(), sDesktopWindows.end(), window);
	if (desktop != sDesktopWindows.end())
		sDesktopWindows.erase(desktop);
}

void
count_window_thread()
{
	if (tCounted)
		return;
	tCounted = true;
	std::call_once(sThreadKeyOnce, [] { pthread_key_create(&sThreadKey, window_thread_ended); });
	{
		std::lock_guard<std::mutex> guard(sThreadsLock);
		sLiveWindowThreads++;
	}
	pthread_setspecific(sThreadKey, &sThreadKey);
}

bool
forced_quit_under_way()
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	return sForcedQuits > 0;
}

bool
wait_for_window_threads(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(sThreadsLock);
	if (timeout == B_INFINITE_TIMEOUT) {
		sThreadsGone.wait(guard, [] { return other_live_threads() <= 0; });
		return true;
	}
	return sThreadsGone.wait_for(
		guard, std::chrono::microseconds(timeout), [] { return other_live_threads() <= 0; });
}

} // namespace BPrivate
