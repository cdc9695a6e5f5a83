#ifndef _OS_H
#define _OS_H

// Threads, semaphores and clocks.
//
// Threads stop cooperatively: kill_thread() raises the thread's stop flag and signals its wake-up
// descriptor, and every blocking wait of the kit in that thread (acquire_sem, snooze, a looper's
// queue) returns B_INTERRUPTED from then on. Code that blocks elsewhere (poll on a socket) adds
// thread_wakeup_fd() to its descriptor set and checks thread_should_stop() when it fires.

#include <SupportDefs.h>

#define B_OS_NAME_LENGTH 32

// Priorities are advisory on this system; they are stored and reported.
enum {
	B_IDLE_PRIORITY = 0,
	B_LOWEST_ACTIVE_PRIORITY = 1,
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120
};

#define B_SYSTEM_TIMEBASE 0

// Flags of acquire_sem_etc and release_sem_etc.
enum {
	B_CAN_INTERRUPT = 0x01,
	B_CHECK_PERMISSION = 0x04,
	B_KILL_CAN_INTERRUPT = 0x20,
	B_DO_NOT_RESCHEDULE = 0x02,
	B_RELATIVE_TIMEOUT = 0x08,
	B_ABSOLUTE_TIMEOUT = 0x10,
	B_TIMEOUT = B_RELATIVE_TIMEOUT
};

typedef enum {
	B_THREAD_RUNNING = 1,
	B_THREAD_READY,
	B_THREAD_RECEIVING,
	B_THREAD_ASLEEP,
	B_THREAD_SUSPENDED,
	B_THREAD_WAITING
} thread_state;

typedef struct {
	thread_id thread;
	team_id team;
	char name[B_OS_NAME_LENGTH];
	thread_state state;
	int32 priority;
	sem_id sem;
	bigtime_t user_time;
	bigtime_t kernel_time;
	void* stack_base;
	void* stack_end;
} thread_info;

typedef struct {
	sem_id sem;
	team_id team;
	char name[B_OS_NAME_LENGTH];
	int32 count;
	thread_id latest_holder;
} sem_info;

typedef status_t (*thread_func)(void* data);
typedef thread_func thread_entry;

// Threads. A spawned thread waits until resume_thread (or wait_for_thread) starts it.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t suspend_thread(thread_id thread);
// Starts the thread if it has not run yet, then waits for it and gives its exit status.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// Asks the thread to stop (see above) and returns at once; on the calling thread it exits.
status_t kill_thread(thread_id thread);
// Ends the calling thread; destructors of its stack objects run.
void exit_thread(status_t status) __attribute__((noreturn));
// NULL names the calling thread; otherwise the first live kit thread with that name.
thread_id find_thread(const char* name);
status_t rename_thread(thread_id thread, const char* newName);
// Returns the previous priority, or an error.
status_t set_thread_priority(thread_id thread, int32 newPriority);
status_t get_thread_info(thread_id thread, thread_info* info);
team_id current_team();

// Semaphores.
sem_id create_sem(int32 count, const char* name);
// Waiters wake with B_BAD_SEM_ID.
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
// The count, minus what waiting threads ask for when it is short.
status_t get_sem_count(sem_id sem, int32* threadCount);
status_t get_sem_info(sem_id sem, sem_info* info);

// Time. system_time is monotonic, in microseconds.
bigtime_t system_time();
// B_INTERRUPTED when the thread is asked to stop while asleep.
status_t snooze(bigtime_t microseconds);
status_t snooze_until(bigtime_t time, int timeBase);
status_t snooze_etc(bigtime_t amount, int timeBase, uint32 flags);
// Seconds and microseconds since 1970.
uint32 real_time_clock();
bigtime_t real_time_clock_usecs();

// Prints the message to standard error and aborts the process.
void debugger(const char* message) __attribute__((noreturn));

// True once kill_thread was called for the calling thread.
bool thread_should_stop();
// An eventfd that becomes readable when the thread is asked to stop; owned by the kit, valid while
// the thread lives. -1 for an unknown thread.
int thread_wakeup_fd(thread_id thread);

namespace BPrivate {

// Stop state of one thread, for code that waits on its own primitives.
class StopToken {
public:
	// The calling thread's token.
	static StopToken Current();

	bool ShouldStop() const;
	// Readable once a stop is requested; poll() it beside sockets.
	int WakeupFd() const;

	thread_id
	Thread() const
	{
		return fThread;
	}

private:
	explicit StopToken(thread_id thread) :
		fThread(thread)
	{
	}

	thread_id fThread;
};

// Waits up to timeout (B_INFINITE_TIMEOUT: forever) for fd to become readable (events for poll),
// waking early when the calling thread is asked to stop. Returns B_OK when fd is ready,
// B_TIMED_OUT, B_INTERRUPTED or an error.
status_t wait_for_fd(int fd, short events, bigtime_t timeout);

// A wake-up descriptor of one's own, for code that polls sockets and must also be woken by another
// thread (a table changed, a channel closes): readable from the first signal until drained, and
// signalling it again before that is harmless. -1 when none could be made.
int create_wakeup_fd();
void signal_wakeup_fd(int fd);
void drain_wakeup_fd(int fd);
void delete_wakeup_fd(int fd);

} // namespace BPrivate

#endif // _OS_H
