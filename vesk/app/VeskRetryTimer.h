#ifndef VESK_RETRY_TIMER_H
#define VESK_RETRY_TIMER_H

// Posts one message to a loop after a wait: how the application waits before it logs in again
// once the server went away. A test gives a timer of its own that fires when the test says so.

#include <Messenger.h>
#include <OS.h>

class VeskRetryTimer {
public:
	virtual ~VeskRetryTimer() { }

	// Replaces any wait still running: after delay, what is posted to target.
	virtual void Schedule(bigtime_t delay, const BMessenger& target, uint32 what) = 0;
	// The message of a wait still running is never posted.
	virtual void Cancel() = 0;
};

#endif // VESK_RETRY_TIMER_H
