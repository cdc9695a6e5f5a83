/*
 * Runs the kernel kit's threads, semaphores, wake-up descriptors and clocks for real and checks
 * the status codes they return. Thread functions get a pointer to atomics on the test's stack,
 * write their outcome there, and the test reads it once the thread is done. Because of that, a
 * test has to wait for its threads before those variables go out of scope. Where a thread must
 * first reach some state, wait_until() polls for it instead of trusting a fixed delay. Kit
 * time-outs are in microseconds, unlike the milliseconds of poll().
 */
#include "WaitUntil.h"

#include <OS.h>
#include <atomic>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pointer is never followed: the number itself travels in it, so a 7 cast to void* comes back
// as status 7.
status_t
return_data(void* data)
{
	return static_cast<status_t>(reinterpret_cast<intptr_t>(data));
}

// The store comes first to prove that the function ran. There is no return statement because
// exit_thread() does not come back.
status_t
exit_early(void* data)
{
	static_cast<std::atomic<int>*>(data)->store(1);
	exit_thread(42);
}

status_t
mark_ran(void* data)
{
	static_cast<std::atomic<bool>*>(data)->store(true);
	return B_OK;
}

// The result starts at 1, which is neither B_OK nor one of the negative error codes, so a wait
// that never finished cannot pass for either.
struct SemWait {
	sem_id sem;
	std::atomic<status_t> result { 1 };
};

status_t
acquire_once(void* data)
{
	auto* wait = static_cast<SemWait*>(data);
	wait->result = acquire_sem(wait->sem);
	return wait->result;
}

// Counts directory entries, including "." and ".." and the descriptor opendir() itself uses. Those
// extras are in every count, so only differences between two calls mean anything. Gives 0 if the
// directory cannot be opened.
int
open_descriptors()
{
	int count = 0;
	DIR* directory = opendir("/proc/self/fd");
	while (directory != NULL && readdir(directory) != NULL)
		count++;
	if (directory != NULL)
		closedir(directory);
	return count;
}

} // namespace

// Threads nobody waits for keep their records for a late wait_for_thread, but not a descriptor
// each: a client that starts a thread per message would otherwise run out of them.
TEST(Threads, FinishedThreadsKeepNoDescriptor)
{
	int before = open_descriptors();
	std::atomic<int> finished { 0 };
	const int kThreads = 300;
	for (int index = 0; index < kThreads; index++) {
		thread_id thread = spawn_thread(
			[](void* data) -> status_t {
				// The lambda captures nothing, as only then does it convert to the plain function
				// pointer spawn_thread() takes; the counter comes in through data.
				static_cast<std::atomic<int>*>(data)->fetch_add(1);
				return B_OK;
			},
			"fire and forget", B_NORMAL_PRIORITY, &finished);
		ASSERT_GE(thread, 0);
		ASSERT_EQ(resume_thread(thread), B_OK);
	}
	// The count rises before each thread has quite finished; its descriptor goes just after.
	EXPECT_TRUE(wait_until([&] {
		// Both conditions are needed: few descriptors prove nothing until all 300 threads have
		// run. The slack of 2 allows for unrelated descriptors but is far below one for each
		// thread.
		return finished == kThreads && open_descriptors() <= before + 2;
	})) << open_descriptors() - before
		<< " descriptors more than before";
}

TEST(Threads, SpawnedThreadWaitsForResumeAndReportsItsStatus)
{
	std::atomic<bool> ran { false };
	thread_id thread = spawn_thread(mark_ran, "idle one", B_NORMAL_PRIORITY, &ran);
	ASSERT_GT(thread, 0);
	// Gives a thread that wrongly started by itself 20 ms to show it; without the pause the check
	// below could pass by luck.
	snooze(20000);
	EXPECT_FALSE(ran.load());
	// A thread can be found by name before it has ever run.
	EXPECT_EQ(find_thread("idle one"), thread);

	EXPECT_EQ(resume_thread(thread), B_OK);
	status_t exitValue = -1;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_TRUE(ran.load());
	EXPECT_EQ(exitValue, B_OK);

	thread_id value =
		spawn_thread(return_data, "value", B_LOW_PRIORITY, reinterpret_cast<void*>(7));
	// wait_for_thread starts a thread that was never resumed.
	EXPECT_EQ(wait_for_thread(value, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
	// The first wait collected the status and used up the thread's record, so its id no longer
	// means anything.
	EXPECT_EQ(wait_for_thread(value, &exitValue), B_BAD_THREAD_ID);
}

TEST(Threads, ExitThreadEndsTheThreadWithItsStatus)
{
	std::atomic<int> reached { 0 };
	// Not resumed here either; the wait below starts it.
	thread_id thread = spawn_thread(exit_early, "exiting", B_NORMAL_PRIORITY, &reached);
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(reached.load(), 1);
	EXPECT_EQ(exitValue, 42);
}

TEST(Threads, NamesPrioritiesAndInfo)
{
	thread_id self = find_thread(NULL);
	EXPECT_GT(self, 0);
	EXPECT_EQ(find_thread(NULL), self);

	// Left unresumed so that it is sure to exist while its name, priority and info are examined.
	thread_id thread = spawn_thread(return_data, "before", B_DISPLAY_PRIORITY, NULL);
	EXPECT_EQ(rename_thread(thread, "after"), B_OK);
	EXPECT_EQ(find_thread("after"), thread);
	EXPECT_EQ(find_thread("before"), B_NAME_NOT_FOUND);
	// The return value is the priority before the change, not the new one.
	EXPECT_EQ(set_thread_priority(thread, B_LOW_PRIORITY), B_DISPLAY_PRIORITY);

	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_STREQ(info.name, "after");
	EXPECT_EQ(info.priority, B_LOW_PRIORITY);
	EXPECT_EQ(info.thread, thread);
	status_t ignored;
	// Starts the thread and collects it, so that it is not left behind for later tests.
	wait_for_thread(thread, &ignored);

	EXPECT_EQ(resume_thread(-5), B_BAD_THREAD_ID);
	EXPECT_EQ(kill_thread(-5), B_BAD_THREAD_ID);
	EXPECT_EQ(get_thread_info(-5, &info), B_BAD_THREAD_ID);
	EXPECT_EQ(spawn_thread(NULL, "none", B_NORMAL_PRIORITY, NULL), B_BAD_VALUE);
}

TEST(Threads, KillBeforeResumeMeansItNeverRuns)
{
	std::atomic<bool> ran { false };
	thread_id thread = spawn_thread(mark_ran, "never", B_NORMAL_PRIORITY, &ran);
	EXPECT_EQ(kill_thread(thread), B_OK);
	// The outcome of resuming is not checked; what matters is that it cannot bring the killed
	// thread to life.
	resume_thread(thread);
	// Starts as B_OK so that B_INTERRUPTED can only have come from the wait.
	status_t exitValue = B_OK;
	wait_for_thread(thread, &exitValue);
	EXPECT_FALSE(ran.load());
	EXPECT_EQ(exitValue, B_INTERRUPTED);
}

// The count goes from 2 to 1 to 0, stays at 0 through the refused acquire, rises to 3 with one
// release and drops back to 0 when all three are taken at once.
TEST(Semaphores, CountingAcquireAndRelease)
{
	sem_id sem = create_sem(2, "counting");
	ASSERT_GT(sem, 0);
	EXPECT_EQ(acquire_sem(sem), B_OK);
	// A zero time-out still succeeds if a unit is free; it only forbids waiting.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
	// Empty now: a zero time-out does not wait.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
	EXPECT_EQ(release_sem_etc(sem, 3, 0), B_OK);
	int32 count = 0;
	EXPECT_EQ(get_sem_count(sem, &count), B_OK);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(acquire_sem_etc(sem, 3, 0, 0), B_OK);

	EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
	EXPECT_EQ(release_sem_etc(sem, 0, 0), B_BAD_VALUE);
	EXPECT_EQ(acquire_sem_etc(sem, 0, 0, 0), B_BAD_VALUE);
	EXPECT_EQ(delete_sem(sem), B_OK);
	// After deletion the id is refused by every call tried here, including a second delete.
	EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
	EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
	EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
}

TEST(Semaphores, TimeOutsRelativeAndAbsolute)
{
	sem_id sem = create_sem(0, "timeouts");
	bigtime_t start = system_time();
	// A wait that really ran out reports B_TIMED_OUT, while the zero time-out in the counting test
	// reports B_WOULD_BLOCK.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 30000), B_TIMED_OUT);
	EXPECT_GE(system_time() - start, 30000);

	start = system_time();
	// The deadline is a point on the system_time() clock, so start + 20000 means 20 ms after
	// start.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, start + 20000), B_TIMED_OUT);
	EXPECT_GE(system_time() - start, 20000);
	// A deadline already past fails at once.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, start - 1), B_TIMED_OUT);

	// A timed-out waiter leaves nothing behind: the next release is acquirable.
	release_sem(sem);
	// Had the three timed-out waits stayed counted, the count would be -3, one release would make
	// it -2, and this acquire would fail.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
	delete_sem(sem);
}

TEST(Semaphores, ReleaseWakesAWaiterAndCountShowsIt)
{
	sem_id sem = create_sem(0, "wake");
	SemWait wait;
	wait.sem = sem;
	thread_id thread = spawn_thread(acquire_once, "waiter", B_NORMAL_PRIORITY, &wait);
	resume_thread(thread);
	// A waiting thread makes the count negative.
	ASSERT_TRUE(wait_until([&] {
		// Waiting for -1 makes sure the thread is blocked before the release; otherwise it might
		// find a free unit and never need waking.
		int32 count = 0;
		get_sem_count(sem, &count);
		return count == -1;
	}));
	release_sem(sem);
	status_t ignored;
	wait_for_thread(thread, &ignored);
	EXPECT_EQ(wait.result.load(), B_OK);
	delete_sem(sem);
}

TEST(Semaphores, DeleteWakesWaitersWithBadSemId)
{
	sem_id sem = create_sem(0, "doomed");
	SemWait waits[3];
	thread_id threads[3];
	for (int i = 0; i < 3; i++) {
		waits[i].sem = sem;
		threads[i] = spawn_thread(acquire_once, "doomed waiter", B_NORMAL_PRIORITY, &waits[i]);
		resume_thread(threads[i]);
	}
	ASSERT_TRUE(wait_until([&] {
		int32 count = 0;
		get_sem_count(sem, &count);
		// All three must be blocked before the delete. A late thread would also get B_BAD_SEM_ID,
		// from acquiring a dead semaphore, and hide a waiter that was not woken.
		return count == -3;
	}));
	EXPECT_EQ(delete_sem(sem), B_OK);
	for (int i = 0; i < 3; i++) {
		status_t ignored;
		// Besides ordering the read of the result, this keeps waits[] alive until its thread is
		// done with it.
		wait_for_thread(threads[i], &ignored);
		EXPECT_EQ(waits[i].result.load(), B_BAD_SEM_ID);
	}
}

namespace {

struct FdWait {
	int fd;
	std::atomic<status_t> result { 1 };
	std::atomic<bool> sawWakeup { false };
};

status_t
poll_with_wakeup(void* data)
{
	auto* wait = static_cast<FdWait*>(data);
	// What network code does: the socket and the thread's wake-up descriptor in one poll().
	struct pollfd fds[2] = { { wait->fd, POLLIN, 0 },
		{ thread_wakeup_fd(find_thread(NULL)), POLLIN, 0 } };
	// poll() counts in milliseconds, so this gives up after ten seconds rather than hanging the
	// test when the wake-up never comes.
	int ready = poll(fds, 2, 10000);
	// Having something ready is not enough: it must be the thread's own descriptor, and the thread
	// must also have been told to stop.
	wait->sawWakeup = ready > 0 && fds[1].revents != 0 && thread_should_stop();
	wait->result = ready > 0 ? B_OK : B_TIMED_OUT;
	return B_OK;
}

status_t
wait_on_fd(void* data)
{
	auto* wait = static_cast<FdWait*>(data);
	// Without a time-out only data on the descriptor or a kill can end the wait.
	wait->result = BPrivate::wait_for_fd(wait->fd, POLLIN, B_INFINITE_TIMEOUT);
	return B_OK;
}

status_t
long_snooze(void* data)
{
	*static_cast<std::atomic<status_t>*>(data) = snooze(10000000);
	return B_OK;
}

// A thread whose info cannot be fetched counts as not blocked, so a wait on this goes on until its
// own limit.
bool
blocked_in_sem(thread_id thread)
{
	thread_info info;
	return get_thread_info(thread, &info) == B_OK && info.state == B_THREAD_WAITING;
}

} // namespace

TEST(KillThread, WakesAThreadBlockedInAcquireSem)
{
	sem_id sem = create_sem(0, "never released");
	SemWait wait;
	wait.sem = sem;
	thread_id thread = spawn_thread(acquire_once, "blocked", B_NORMAL_PRIORITY, &wait);
	resume_thread(thread);
	// The kill has to meet a thread already inside acquire_sem(), since waking it there is what is
	// tested.
	ASSERT_TRUE(wait_until([&] { return blocked_in_sem(thread); }));
	EXPECT_EQ(kill_thread(thread), B_OK);
	status_t ignored;
	wait_for_thread(thread, &ignored);
	EXPECT_EQ(wait.result.load(), B_INTERRUPTED);
	delete_sem(sem);
}

TEST(KillThread, WakesSnoozeAndWaitsOnDescriptors)
{
	std::atomic<status_t> snoozed { 1 };
	thread_id sleeper = spawn_thread(long_snooze, "sleeper", B_NORMAL_PRIORITY, &snoozed);
	resume_thread(sleeper);

	int pair[2];
	// Nothing is ever written to the pair, so pair[0] never has data to read and both descriptor
	// waits can end early only through the kill.
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
	FdWait polled;
	polled.fd = pair[0];
	thread_id poller = spawn_thread(poll_with_wakeup, "poller", B_NORMAL_PRIORITY, &polled);
	resume_thread(poller);
	FdWait waited;
	waited.fd = pair[0];
	thread_id waiter = spawn_thread(wait_on_fd, "fd waiter", B_NORMAL_PRIORITY, &waited);
	resume_thread(waiter);

	// Killing before a thread blocks must work just as well as after: the flag is sticky.
	EXPECT_EQ(kill_thread(sleeper), B_OK);
	EXPECT_EQ(kill_thread(poller), B_OK);
	EXPECT_EQ(kill_thread(waiter), B_OK);
	status_t ignored;
	wait_for_thread(sleeper, &ignored);
	wait_for_thread(poller, &ignored);
	wait_for_thread(waiter, &ignored);
	EXPECT_EQ(snoozed.load(), B_INTERRUPTED);
	// poll() returned because the wake-up descriptor was readable, which the thread records as
	// B_OK; wait_for_fd() instead turns the kill into B_INTERRUPTED.
	EXPECT_EQ(polled.result.load(), B_OK);
	EXPECT_TRUE(polled.sawWakeup.load());
	EXPECT_EQ(waited.result.load(), B_INTERRUPTED);
	close(pair[0]);
	close(pair[1]);
}

TEST(KillThread, WaitForFdStillSeesItsDescriptorAndTimesOut)
{
	int pair[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
	// With nothing written yet the wait runs its 10 ms and fails.
	EXPECT_EQ(BPrivate::wait_for_fd(pair[0], POLLIN, 10000), B_TIMED_OUT);
	ASSERT_EQ(write(pair[1], "x", 1), 1);
	// One byte is waiting, so the second allowed here is only an upper limit.
	EXPECT_EQ(BPrivate::wait_for_fd(pair[0], POLLIN, 1000000), B_OK);
	close(pair[0]);
	close(pair[1]);
}

// Signalled from another thread it wakes a waiter once; twice before a drain is still one wake-up.
TEST(WakeupFd, SignalWakesAWaiterUntilDrained)
{
	int wakeup = BPrivate::create_wakeup_fd();
	ASSERT_GE(wakeup, 0);
	// Not signalled yet. A zero time-out on a descriptor reports B_TIMED_OUT, not the
	// B_WOULD_BLOCK a semaphore gives.
	EXPECT_EQ(BPrivate::wait_for_fd(wakeup, POLLIN, 0), B_TIMED_OUT);

	struct Wait {
		int fd;
		std::atomic<status_t> result { B_ERROR };
	} wait { wakeup };

	thread_id waiter = spawn_thread(
		[](void* data) -> status_t {
			Wait* wait = static_cast<Wait*>(data);
			wait->result = BPrivate::wait_for_fd(wait->fd, POLLIN, B_INFINITE_TIMEOUT);
			return B_OK;
		},
		"waiter", B_NORMAL_PRIORITY, &wait);
	ASSERT_GE(waiter, 0);
	resume_thread(waiter);
	// There is no need to know whether the waiter has blocked yet: the descriptor stays readable
	// until it is drained, so an early signal is not lost.
	BPrivate::signal_wakeup_fd(wakeup);
	BPrivate::signal_wakeup_fd(wakeup);
	status_t ignored;
	wait_for_thread(waiter, &ignored);
	EXPECT_EQ(wait.result.load(), B_OK);

	BPrivate::drain_wakeup_fd(wakeup);
	// One drain cleared both signals; if they were counted separately, this would still find the
	// descriptor readable.
	EXPECT_EQ(BPrivate::wait_for_fd(wakeup, POLLIN, 0), B_TIMED_OUT);
	BPrivate::delete_wakeup_fd(wakeup);
}

TEST(Time, ClocksAndSnooze)
{
	bigtime_t before = system_time();
	EXPECT_EQ(snooze(10000), B_OK);
	bigtime_t after = system_time();
	EXPECT_GE(after - before, 10000);

	EXPECT_EQ(snooze_until(system_time() + 5000, B_SYSTEM_TIMEBASE), B_OK);
	uint32 seconds = real_time_clock();
	// The two clocks are read one after the other and a second may tick over in between, so a
	// difference of one is accepted.
	EXPECT_LE(std::abs(static_cast<long>(seconds) - static_cast<long>(::time(NULL))), 1);
	EXPECT_LE(std::llabs(real_time_clock_usecs() / 1000000 - static_cast<long long>(seconds)), 1);
}

TEST(Debugger, AbortsWithTheMessage)
{
	// Other tests leave kit threads behind; re-executing the binary keeps fork() safe.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The call runs in a child process, which has to die; the second argument is a pattern looked
	// for in what the child wrote to standard error.
	EXPECT_DEATH(debugger("kit test: stop here"), "kit test: stop here");
}
