#ifndef VESK_SLEEPING_RETRY_TIMER_H
#define VESK_SLEEPING_RETRY_TIMER_H

// The real clock for VeskRetryTimer: one thread that sleeps until the wait is over, or until it
// is cancelled or the timer is destroyed. It wakes for nothing else, so an idle client costs no
// processor time.

#include "VeskRetryTimer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class VeskSleepingRetryTimer : public VeskRetryTimer {
public:
	VeskSleepingRetryTimer();
	virtual ~VeskSleepingRetryTimer();

	virtual void Schedule(bigtime_t delay, const BMessenger& target, uint32 what);
	virtual void Cancel();

private:
	void _Run();

	std::mutex fLock;
	std::condition_variable fChanged;
	std::thread fThread;
	bool fPending;
	bool fQuitting;
	bigtime_t fDue;
	BMessenger fTarget;
	uint32 fWhat;
};

#endif // VESK_SLEEPING_RETRY_TIMER_H
