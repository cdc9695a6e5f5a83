#ifndef VESK_TIME_SOURCE_H
#define VESK_TIME_SOURCE_H

// Where the session's time-outs come from: when an acknowledgement is given up on and when a
// keep-alive is due. The system source is the monotonic clock; a scenario test gives the session
// a source of its own that moves only when the test moves it, so that a retransmission happens
// because the test said so, not because the machine was slow.

#include <OS.h>
#include <condition_variable>
#include <functional>
#include <mutex>

class VeskTimeSource {
public:
	virtual ~VeskTimeSource();

	virtual bigtime_t Now() = 0;
	// Waits on condition, whose mutex lock holds, until done() is true or Now() reaches
	// deadline; answers done(). Whoever makes done() true notifies condition.
	virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
		bigtime_t deadline, const std::function<bool()>& done) = 0;

	// The monotonic clock (system_time); never deleted.
	static VeskTimeSource* System();
};

#endif // VESK_TIME_SOURCE_H
