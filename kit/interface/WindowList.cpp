#include "WindowList.h"

#include <Messenger.h>
#include <Window.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace {

// Every window of the process, for closing them all when the application quits.
std::mutex sWindowsLock;
std::vector<BWindow*> sWindows;

// Window threads still alive. Each one counts itself out from a thread-specific value's
// destructor, made after the display's own, so the count drops only once the thread is done
// with Qt too: the main thread waits for that before the application's globals go away.
std::mutex sThreadsLock;
std::condition_variable sThreadsGone;
int32 sLiveWindowThreads = 0;
pthread_key_t sThreadKey;
std::once_flag sThreadKeyOnce;
thread_local bool tCounted = false;

void
window_thread_ended(void*)
{
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sLiveWindowThreads--;
	sThreadsGone.notify_all();
}

void
count_thread()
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

} // namespace

namespace BPrivate {

bool
quit_all_windows(bool force)
{
	std::vector<BMessenger> windows;
	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		for (BWindow* window : sWindows)
			windows.push_back(BMessenger(nullptr, window));
	}
	for (const BMessenger& messenger : windows) {
		// A window busy for this long is stuck; it is left alone rather than waited for forever.
		if (messenger.LockTargetWithTimeout(2000000) != B_OK)
			continue;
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
	return true;
}

int32
count_windows()
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	return static_cast<int32>(sWindows.size());
}

BWindow*
window_at(int32 index)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	if (index < 0 || index >= static_cast<int32>(sWindows.size()))
		return nullptr;
	return sWindows[index];
}

void
register_window(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	sWindows.push_back(window);
}

void
unregister_window(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	sWindows.erase(std::find(sWindows.begin(), sWindows.end(), window));
}

void
count_window_thread()
{
	count_thread();
}

bool
wait_for_window_threads(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(sThreadsLock);
	return sThreadsGone.wait_for(
		guard, std::chrono::microseconds(timeout), [] { return sLiveWindowThreads <= 0; });
}

} // namespace BPrivate
