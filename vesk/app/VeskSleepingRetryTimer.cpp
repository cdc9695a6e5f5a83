/*
 * Holds at most one pending wait in fields guarded by fLock. Schedule and Cancel change them and
 * signal fChanged; the thread in _Run reads them again after each wake-up, so a moved or dropped
 * wait takes effect at once.
 */
#include "VeskSleepingRetryTimer.h"

#include <chrono>

VeskSleepingRetryTimer::VeskSleepingRetryTimer() :
	fPending(false),
	fQuitting(false),
	fDue(0),
	fWhat(0)
{
	fThread = std::thread([this] { _Run(); });
}

VeskSleepingRetryTimer::~VeskSleepingRetryTimer()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fQuitting = true;
	}
	fChanged.notify_all();
	fThread.join();
}

void
VeskSleepingRetryTimer::Schedule(bigtime_t delay, const BMessenger& target, uint32 what)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fPending = true;
		fDue = system_time() + delay;
		fTarget = target;
		fWhat = what;
	}
	fChanged.notify_all();
}

void
VeskSleepingRetryTimer::Cancel()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fPending = false;
	}
	fChanged.notify_all();
}

void
VeskSleepingRetryTimer::_Run()
{
	std::unique_lock<std::mutex> guard(fLock);
	while (!fQuitting) {
		if (!fPending) {
			fChanged.wait(guard);
			continue;
		}
		bigtime_t now = system_time();
		if (now < fDue) {
			fChanged.wait_for(guard, std::chrono::microseconds(fDue - now));
			continue;
		}
		fPending = false;
		BMessenger target = fTarget;
		uint32 what = fWhat;
		// Sending happens outside the lock, so Schedule and Cancel need not wait for it; the
		// copies taken above keep a concurrent Schedule from altering this message.
		guard.unlock();
		target.SendMessage(what);
		guard.lock();
	}
}
