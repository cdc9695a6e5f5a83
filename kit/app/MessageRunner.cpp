/*
 * Sends copies of a message to a target at a fixed interval, a set number of times or without end.
 * One detached thread serves the whole process: add_run enters a run in sRuns, and run_runners
 * sends what is due, then sleeps until the earliest next time. A BMessageRunner keeps just the
 * token of its run, and sLock guards the table.
 */
#include "MessageRunner.h"

#include <OS.h>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Run {
	BMessenger target;
	BMessenger replyTo;
	BMessage message;
	bigtime_t interval;
	// Sends still to make; a negative value is never counted down, so such a run lasts until it is
	// erased.
	int32 count;
	bigtime_t next;
};

// Never destroyed: the runner thread may still be about while the process exits.
std::mutex& sLock = *new std::mutex;
std::condition_variable& sChanged = *new std::condition_variable;
std::map<int32, Run>& sRuns = *new std::map<int32, Run>;
int32 sNextToken = 1;
bool sThreadStarted = false;

// Sends what is due, under the lock: a send only queues a copy and never waits, and a runner
// deleted under the lock is never sent for again.
void
run_runners()
{
	std::unique_lock<std::mutex> guard(sLock);
	while (true) {
		bigtime_t now = system_time();
		bigtime_t wake = B_INFINITE_TIMEOUT;
		for (auto it = sRuns.begin(); it != sRuns.end();) {
			Run& run = it->second;
			// The next time is derived from the due time, so small delays do not add up: with
			// interval 100, a run due at 1000 but handled at 1030 is due again at 1100, not 1130.
			if (run.next <= now) {
				BMessage copy(run.message);
				run.target.SendMessage(&copy, run.replyTo, 0);
				if (run.count > 0 && --run.count == 0) {
					it = sRuns.erase(it);
					continue;
				}
				// Never a burst to catch up after a stall: the next one is an interval away.
				run.next = std::max(run.next + run.interval, now + 1);
			}
			wake = std::min(wake, run.next);
			++it;
		}
		// No run is left to time. Both waits release sLock, and the loop works out everything
		// afresh on waking, so a spurious wake does no harm.
		if (wake == B_INFINITE_TIMEOUT)
			sChanged.wait(guard);
		else {
			sChanged.wait_until(
				guard, std::chrono::steady_clock::time_point(std::chrono::microseconds(wake)));
		}
	}
}

// Called with sLock held.
void
start_thread_once()
{
	if (sThreadStarted)
		return;
	sThreadStarted = true;
	std::thread(run_runners).detach();
}

int32
add_run(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	std::lock_guard<std::mutex> guard(sLock);
	start_thread_once();
	int32 token = sNextToken++;
	// The run keeps its own copy of the message, and the first send comes one interval from now,
	// not at once.
	sRuns[token] = Run { target, replyTo, *message, interval, count, system_time() + interval };
	sChanged.notify_all();
	return token;
}

} // namespace

BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
{
	_Init(target, message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage& message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	_Init(target, &message, interval, count, replyTo);
}

void
BMessageRunner::_Init(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	fToken = -1;
	if (message == NULL || interval <= 0 || count == 0) {
		fStatus = B_BAD_VALUE;
		return;
	}
	fToken = add_run(target, message, interval, count, replyTo);
	fStatus = B_OK;
}

BMessageRunner::~BMessageRunner()
{
	std::lock_guard<std::mutex> guard(sLock);
	// The run may be gone already, its count used up, or never have existed (token -1); erase then
	// does nothing.
	sRuns.erase(fToken);
}

status_t
BMessageRunner::InitCheck() const
{
	return fStatus;
}

status_t
BMessageRunner::SetInterval(bigtime_t interval)
{
	if (interval <= 0)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sRuns.find(fToken);
	if (found == sRuns.end())
		return B_BAD_VALUE;
	found->second.interval = interval;
	// The wait starts over from now, and the thread must be woken because its sleep may be timed
	// for the old interval.
	found->second.next = system_time() + interval;
	sChanged.notify_all();
	return B_OK;
}

status_t
BMessageRunner::SetCount(int32 count)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sRuns.find(fToken);
	if (found == sRuns.end())
		return B_BAD_VALUE;
	if (count == 0) {
		sRuns.erase(found);
		return B_OK;
	}
	found->second.count = count;
	return B_OK;
}

status_t
BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sRuns.find(fToken);
	if (found == sRuns.end())
		return B_BAD_VALUE;
	if (interval != NULL)
		*interval = found->second.interval;
	if (count != NULL)
		*count = found->second.count;
	return B_OK;
}

status_t
BMessageRunner::StartSending(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
{
	// The token is not kept, so nothing could stop an endless run; a negative count is therefore
	// refused here.
	if (message == NULL || interval <= 0 || count <= 0)
		return B_BAD_VALUE;
	add_run(target, message, interval, count, BMessenger());
	return B_OK;
}
