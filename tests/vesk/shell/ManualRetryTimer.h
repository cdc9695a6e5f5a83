#ifndef MANUAL_RETRY_TIMER_H
#define MANUAL_RETRY_TIMER_H

// A retry timer that keeps the waits it is asked for and posts only when the test fires it, so
// a test of a five-minute back-off takes no time.

#include "VeskRetryTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class ManualRetryTimer : public VeskRetryTimer {
public:
	void
	Schedule(bigtime_t delay, const BMessenger& target, uint32 what) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fDelays.push_back(delay);
		fPending = true;
		fTarget = target;
		fWhat = what;
		fChanged.notify_all();
	}

	void
	Cancel() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fPending = false;
		fCancels++;
	}

	// Waits until count waits were asked for; the delay of the last one, or -1 on time-out.
	bigtime_t
	WaitForSchedule(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
	{
		std::unique_lock<std::mutex> guard(fLock);
		if (!fChanged.wait_for(guard, timeout, [&] { return fDelays.size() >= count; }))
			return -1;
		return fDelays[count - 1];
	}

	size_t
	Scheduled()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fDelays.size();
	}

	// As if the wait were over; false when none is running.
	bool
	Fire()
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (!fPending)
			return false;
		fPending = false;
		return fTarget.SendMessage(fWhat) == B_OK;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<bigtime_t> fDelays;
	bool fPending = false;
	int fCancels = 0;
	BMessenger fTarget;
	uint32 fWhat = 0;
};

#endif // MANUAL_RETRY_TIMER_H
