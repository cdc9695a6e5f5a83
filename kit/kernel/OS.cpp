/*
 * Provides Be-style threads, semaphores, sleeps and clocks on top of pthreads, condition
 * variables, eventfd and poll. Threads and semaphores live as shared records in tables keyed by
 * id: a call looks its record up under the table's lock, then works under the record's own lock.
 * spawn_thread only makes a record, resume_thread starts the native thread, and finish_record
 * publishes the exit status that wait_for_thread collects. Killing another thread is cooperative:
 * kill_thread sets a flag and wakes the thread's semaphore, snooze or descriptor wait, which can
 * then return B_INTERRUPTED.
 */
#include <OS.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Semaphore;

// Phases only move forward; a thread killed before it was resumed goes from kCreated straight to
// kFinished.
enum class ThreadPhase { kCreated, kRunning, kFinished };

// Shared by the table, the thread itself and whoever looked it up, so it outlives its removal from
// the table. Code holding its lock must not take sThreadsLock, because find_thread takes the two
// in the other order.
struct ThreadRecord {
	thread_id id = -1;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	thread_func func = NULL;
	void* data = NULL;
	bool spawned = false; // false for threads the kit did not start (main, test runners)

	std::mutex lock;
	std::condition_variable changed; // phase changes, and wakes snooze on stop
	ThreadPhase phase = ThreadPhase::kCreated;
	status_t exitStatus = B_OK;
	// Set by kill_thread and not cleared again. Atomic because waits on a semaphore or in poll
	// read it without holding this record's lock.
	std::atomic<bool> stopRequested { false };
	// An eventfd that kill_thread makes readable to end a poll; -1 once the thread has finished.
	int wakeupFd = -1;
	// The semaphore this thread sleeps on, so kill_thread can wake it.
	std::shared_ptr<Semaphore> waitingOn;
	sem_id waitingSem = -1;
	pthread_t pthread {};

	// Closes the descriptor of a record that did not pass through finish_record, such as that of a
	// thread the kit did not start. After finish_record it is already -1, so it is not closed
	// twice.
	~ThreadRecord()
	{
		if (wakeupFd >= 0)
			close(wakeupFd);
	}
};

struct Semaphore {
	sem_id id;
	std::string name;
	std::mutex lock;
	std::condition_variable available;
	int32 count = 0;
	// Added to before a wait and taken off right after it, under the lock. get_sem_count derives
	// its negative values from it.
	int32 requested = 0; // sum of counts the waiting threads ask for
	// Needed besides removal from the table, since waiters and callers that already looked the
	// semaphore up still hold it.
	bool deleted = false;
	thread_id latestHolder = -1;
};

// The tables are never destroyed: detached threads may still be finishing while the process
// runs its exit handlers, and they must not find the tables gone.
std::mutex& sThreadsLock = *new std::mutex;
std::map<thread_id, std::shared_ptr<ThreadRecord>>& sThreads =
	*new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
// Finished threads nobody waited for yet, oldest first; bounded so that fire-and-forget threads
// do not pile up.
std::deque<thread_id>& sFinished = *new std::deque<thread_id>;
// When a 513th finished thread arrives uncollected, the oldest record goes, and a later
// wait_for_thread for it returns B_BAD_THREAD_ID.
const size_t kMaxFinishedRecords = 512;
std::atomic<int32> sNextThreadId { 1000 };

std::mutex& sSemsLock = *new std::mutex;
std::map<sem_id, std::shared_ptr<Semaphore>>& sSems =
	*new std::map<sem_id, std::shared_ptr<Semaphore>>;
std::atomic<int32> sNextSemId { 1 };

// The calling thread's record. A plain pointer, so it stays valid while the main thread runs the
// exit handlers (thread_local objects with destructors are gone by then); the record itself is
// held by a thread-specific value, released only when a thread other than the main one ends.
thread_local ThreadRecord* tCurrent = nullptr;
pthread_key_t sRecordKey;
std::once_flag sRecordKeyOnce;

// Runs as the thread-specific destructor on the ending thread. A spawned thread's record stays in
// the table, because its exit status may still be asked for.
void
release_record(void* holder)
{
	auto* owned = static_cast<std::shared_ptr<ThreadRecord>*>(holder);
	// A thread the kit did not start leaves no record behind.
	if (!(*owned)->spawned) {
		std::lock_guard<std::mutex> guard(sThreadsLock);
		sThreads.erase((*owned)->id);
	}
	// Cleared before the delete, which may free the record it points to.
	tCurrent = nullptr;
	delete owned;
}

// The heap copy in the thread-specific slot keeps tCurrent valid even after wait_for_thread or the
// limit on finished records has erased the table's entry.
void
hold_record(const std::shared_ptr<ThreadRecord>& record)
{
	std::call_once(sRecordKeyOnce, [] { pthread_key_create(&sRecordKey, release_record); });
	pthread_setspecific(sRecordKey, new std::shared_ptr<ThreadRecord>(record));
	tCurrent = record.get();
}

// Returns a shared reference, so the caller can go on using the record after the table's lock is
// gone; null for an unknown id.
std::shared_ptr<ThreadRecord>
lookup_thread(thread_id id)
{
	std::lock_guard<std::mutex> guard(sThreadsLock);
	auto found = sThreads.find(id);
	return found == sThreads.end() ? nullptr : found->second;
}

std::shared_ptr<Semaphore>
lookup_sem(sem_id id)
{
	std::lock_guard<std::mutex> guard(sSemsLock);
	auto found = sSems.find(id);
	return found == sSems.end() ? nullptr : found->second;
}

int
make_wakeup_fd()
{
	// Non-blocking, so draining ends when the counter is empty and a write to a full counter fails
	// instead of hanging.
	return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The record of the calling thread, made on first use for threads the kit did not spawn.
ThreadRecord&
current_record()
{
	// A spawned thread had its pointer set by thread_entry_point before its function ran, so only
	// threads started elsewhere get a record here.
	if (!tCurrent) {
		auto record = std::make_shared<ThreadRecord>();
		record->id = sNextThreadId.fetch_add(1);
		record->phase = ThreadPhase::kRunning;
		record->wakeupFd = make_wakeup_fd();
		record->pthread = pthread_self();
		char name[B_OS_NAME_LENGTH] = "";
		if (pthread_getname_np(pthread_self(), name, sizeof(name)) == 0)
			record->name = name;
		{
			std::lock_guard<std::mutex> guard(sThreadsLock);
			sThreads[record->id] = record;
		}
		hold_record(record);
	}
	return *tCurrent;
}

void
set_native_name(pthread_t thread, const std::string& name)
{
	// Linux keeps 15 characters.
	std::string shortName = name.substr(0, 15);
	pthread_setname_np(thread, shortName.c_str());
}

// Called by the ending thread through FinishGuard, or by resume_thread and kill_thread for a
// thread that will not run.
void
finish_record(const std::shared_ptr<ThreadRecord>& record, status_t status)
{
	{
		std::lock_guard<std::mutex> guard(record->lock);
		record->exitStatus = status;
		record->phase = ThreadPhase::kFinished;
		// Nobody wakes a finished thread: its descriptor goes now, not with its record, which
		// waits for a wait_for_thread that may never come.
		if (record->wakeupFd >= 0) {
			close(record->wakeupFd);
			record->wakeupFd = -1;
		}
	}
	record->changed.notify_all();
	std::lock_guard<std::mutex> guard(sThreadsLock);
	// A waiter woken by the notify above may already have collected and erased the record;
	// queueing its id then would leave a stale entry in sFinished.
	if (sThreads.count(record->id) == 0)
		return;
	sFinished.push_back(record->id);
	while (sFinished.size() > kMaxFinishedRecords) {
		sThreads.erase(sFinished.front());
		sFinished.pop_front();
	}
}

// Marks the thread finished however it leaves its function, also through exit_thread's unwinding.
struct FinishGuard {
	std::shared_ptr<ThreadRecord> record;
	bool returned = false;
	status_t status = B_OK;

	~FinishGuard()
	{
		if (!returned) {
			// Left through exit_thread, which stored the status.
			std::lock_guard<std::mutex> guard(record->lock);
			status = record->exitStatus;
		}
		finish_record(record, status);
	}
};

// Owns the heap-allocated reference from resume_thread: copies it, then frees it.
void*
thread_entry_point(void* arg)
{
	std::shared_ptr<ThreadRecord> record = *static_cast<std::shared_ptr<ThreadRecord>*>(arg);
	delete static_cast<std::shared_ptr<ThreadRecord>*>(arg);
	// Has to come before the thread's function, or current_record would take this for a thread the
	// kit did not start and give it a second id.
	hold_record(record);
	FinishGuard guard { record };
	guard.status = record->func(record->data);
	guard.returned = true;
	return NULL;
}

// Absolute system_time deadline from acquire flags; B_INFINITE_TIMEOUT when none.
bigtime_t
deadline_from(uint32 flags, bigtime_t timeout)
{
	// An absolute timeout is already a deadline and wins if both flags are set.
	if (flags & B_ABSOLUTE_TIMEOUT)
		return timeout;
	if (flags & B_RELATIVE_TIMEOUT) {
		if (timeout == B_INFINITE_TIMEOUT)
			return B_INFINITE_TIMEOUT;
		bigtime_t now = system_time();
		// Guards the addition below against overflow. At now = 5000000 a timeout of 250000 gives
		// 5250000, and a negative one counts as 0 and gives 5000000; a sum past B_INFINITE_TIMEOUT
		// becomes an endless wait.
		if (timeout > B_INFINITE_TIMEOUT - now)
			return B_INFINITE_TIMEOUT;
		return now + std::max<bigtime_t>(timeout, 0);
	}
	return B_INFINITE_TIMEOUT;
}

// Waits on cv until done() or the deadline; false on time-out.
template <typename Predicate>
bool
wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, bigtime_t deadline,
	Predicate done)
{
	// Handled apart because steady_clock counts nanoseconds on Linux, and scaling the largest
	// microsecond value up to them would overflow.
	if (deadline == B_INFINITE_TIMEOUT) {
		cv.wait(lock, done);
		return true;
	}
	// steady_clock and CLOCK_MONOTONIC agree on Linux, so system_time deadlines map directly.
	auto when = std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline));
	// Returns what done() says at the end, so a condition that comes true right at the deadline
	// still counts as met.
	return cv.wait_until(lock, when, done);
}

} // namespace

// Starts nothing yet: the record waits in kCreated until resume_thread or wait_for_thread starts
// it. Ids begin at 1000, so errors, being negative, cannot be mistaken for one.
thread_id
spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
	if (func == NULL)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->id = sNextThreadId.fetch_add(1);
	record->name = name != NULL ? name : "unnamed thread";
	if (record->name.size() >= B_OS_NAME_LENGTH)
		record->name.resize(B_OS_NAME_LENGTH - 1);
	record->priority = priority;
	record->func = func;
	record->data = data;
	record->spawned = true;
	record->wakeupFd = make_wakeup_fd();
	// Checked before the record enters the table, so a failure leaves nothing behind.
	if (record->wakeupFd < 0)
		return B_NO_MORE_THREADS;
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sThreads[record->id] = record;
	return record->id;
}

status_t
resume_thread(thread_id thread)
{
	auto record = lookup_thread(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	// Held across pthread_create on purpose. The new thread needs this lock to finish, so it
	// cannot reach kFinished before kRunning is written below; otherwise kRunning could overwrite
	// kFinished and leave waiters asleep for good.
	std::unique_lock<std::mutex> lock(record->lock);
	if (!record->spawned || record->phase != ThreadPhase::kCreated)
		return B_BAD_THREAD_STATE;
	if (record->stopRequested.load()) {
		// Killed before it ever ran: it never will.
		lock.unlock();
		finish_record(record, B_INTERRUPTED);
		return B_OK;
	}
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	// Detached, because waiting goes through the record's condition variable and nobody calls
	// pthread_join.
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	// On the heap because the new thread may read it after this call has returned.
	// thread_entry_point frees it, or the error path below if no thread was made.
	auto* handoff = new std::shared_ptr<ThreadRecord>(record);
	pthread_t native;
	int error = pthread_create(&native, &attributes, thread_entry_point, handoff);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete handoff;
		return B_NO_MORE_THREADS;
	}
	record->pthread = native;
	record->phase = ThreadPhase::kRunning;
	// The lock is still held, so the detached thread cannot have ended and its native handle is
	// valid.
	set_native_name(native, record->name);
	return B_OK;
}

status_t
suspend_thread(thread_id thread)
{
	// Threads here cannot be frozen from outside; nothing in the client needs it.
	if (!lookup_thread(thread))
		return B_BAD_THREAD_ID;
	return B_NOT_ALLOWED;
}

// Starts the thread if nobody has, blocks until it finishes, then collects its record, so a later
// wait on the same id returns B_BAD_THREAD_ID. Callers already waiting hold their own reference
// and also get the status.
status_t
wait_for_thread(thread_id thread, status_t* exitValue)
{
	auto record = lookup_thread(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	// Waiting for oneself would never end.
	if (tCurrent && tCurrent->id == thread)
		return B_DONT_DO_THAT;
	// Threads the kit did not start never reach kFinished.
	if (!record->spawned)
		return B_BAD_THREAD_ID;
	{
		std::unique_lock<std::mutex> lock(record->lock);
		if (record->phase == ThreadPhase::kCreated) {
			// resume_thread takes the same lock, which is not recursive.
			lock.unlock();
			status_t status = resume_thread(thread);
			// B_BAD_THREAD_STATE means another caller resumed the thread in the gap, which suits
			// this wait just as well.
			if (status != B_OK && status != B_BAD_THREAD_STATE)
				return status;
		}
	}
	std::unique_lock<std::mutex> lock(record->lock);
	record->changed.wait(lock, [&] { return record->phase == ThreadPhase::kFinished; });
	if (exitValue != NULL)
		*exitValue = record->exitStatus;
	lock.unlock();
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sThreads.erase(thread);
	sFinished.erase(std::remove(sFinished.begin(), sFinished.end(), thread), sFinished.end());
	return B_OK;
}

status_t
kill_thread(thread_id thread)
{
	auto record = lookup_thread(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	// Killing oneself takes effect at once: exit_thread unwinds the stack and does not return.
	if (tCurrent && tCurrent->id == thread && record->spawned)
		exit_thread(B_INTERRUPTED);
	bool wasCreated = false;
	std::shared_ptr<Semaphore> sem;
	{
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->phase == ThreadPhase::kFinished)
			return B_OK;
		// Set under the lock that snooze_until holds while it tests the flag, so the notify below
		// cannot fall between that test and the sleep.
		record->stopRequested.store(true);
		wasCreated = record->phase == ThreadPhase::kCreated && record->spawned;
		// Only copied here, since acquire_sem_etc takes the semaphore's lock before the record's
		// and locking both in this order could deadlock. If the thread has not set waitingOn yet,
		// it sees the flag on its first check.
		sem = record->waitingOn;
		// Under the lock: the descriptor closes when the thread finishes.
		uint64 one = 1;
		// wait_for_fd does not read the counter back, so the descriptor stays readable and later
		// waits end at once too.
		if (!wasCreated && record->wakeupFd >= 0
			&& write(record->wakeupFd, &one, sizeof(one)) < 0) {
			// The counter is already non-zero; readers see it readable either way.
		}
	}
	// No thread exists to run FinishGuard, so the record is finished here and a waiter gets
	// B_INTERRUPTED.
	if (wasCreated) {
		finish_record(record, B_INTERRUPTED);
		return B_OK;
	}
	record->changed.notify_all();
	if (sem) {
		// Taking the semaphore's lock orders this wake after the waiter's check of its flag.
		std::lock_guard<std::mutex> guard(sem->lock);
		sem->available.notify_all();
	}
	return B_OK;
}

void
exit_thread(status_t status)
{
	ThreadRecord& record = current_record();
	if (!record.spawned) {
		// Not a kit thread: there is no kit entry point to unwind to.
		std::fflush(stdout);
		pthread_exit(NULL);
	}
	{
		std::lock_guard<std::mutex> guard(record.lock);
		// FinishGuard reads the status from here, as the thread's function does not return one on
		// this path.
		record.exitStatus = status;
	}
	// glibc unwinds the stack here; FinishGuard in the entry point records the status.
	pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(status)));
}

thread_id
find_thread(const char* name)
{
	if (name == NULL)
		return current_record().id;
	std::lock_guard<std::mutex> guard(sThreadsLock);
	// Goes by ascending id, so among live threads of the same name the lowest id is found.
	for (auto& [id, record] : sThreads) {
		std::lock_guard<std::mutex> recordGuard(record->lock);
		if (record->phase != ThreadPhase::kFinished && record->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

status_t
rename_thread(thread_id thread, const char* newName)
{
	if (newName == NULL)
		return B_BAD_VALUE;
	auto record = lookup_thread(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	record->name = newName;
	if (record->name.size() >= B_OS_NAME_LENGTH)
		record->name.resize(B_OS_NAME_LENGTH - 1);
	// A thread not yet resumed gets its native name from resume_thread, which uses the name stored
	// here.
	if (record->phase == ThreadPhase::kRunning)
		set_native_name(record->pthread, record->name);
	return B_OK;
}

// Returns the previous priority. The value is only kept for get_thread_info; the native thread's
// scheduling does not change.
status_t
set_thread_priority(thread_id thread, int32 newPriority)
{
	auto record = lookup_thread(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	int32 old = record->priority;
	record->priority = std::clamp<int32>(newPriority, B_IDLE_PRIORITY, B_REAL_TIME_PRIORITY);
	return old;
}

status_t
get_thread_info(thread_id thread, thread_info* info)
{
	if (info == NULL)
		return B_BAD_VALUE;
	auto record = lookup_thread(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	// A finished thread counts as unknown here, though its record may still be waiting to be
	// collected.
	if (record->phase == ThreadPhase::kFinished)
		return B_BAD_THREAD_ID;
	// The zeroing also ends the name, as strncpy below writes at most B_OS_NAME_LENGTH - 1
	// characters.
	std::memset(info, 0, sizeof(*info));
	info->thread = record->id;
	info->team = current_team();
	std::strncpy(info->name, record->name.c_str(), B_OS_NAME_LENGTH - 1);
	info->priority = record->priority;
	info->sem = record->waitingSem;
	// Only a semaphore wait shows as waiting; a thread that snoozes or polls is reported as
	// running.
	if (record->phase == ThreadPhase::kCreated)
		info->state = B_THREAD_SUSPENDED;
	else if (record->waitingSem >= 0)
		info->state = B_THREAD_WAITING;
	else
		info->state = B_THREAD_RUNNING;
	return B_OK;
}

team_id
current_team()
{
	return static_cast<team_id>(getpid());
}

sem_id
create_sem(int32 count, const char* name)
{
	if (count < 0)
		return B_BAD_VALUE;
	auto sem = std::make_shared<Semaphore>();
	sem->id = sNextSemId.fetch_add(1);
	sem->name = name != NULL ? name : "unnamed semaphore";
	sem->count = count;
	std::lock_guard<std::mutex> guard(sSemsLock);
	sSems[sem->id] = sem;
	return sem->id;
}

status_t
delete_sem(sem_id id)
{
	std::shared_ptr<Semaphore> sem;
	{
		std::lock_guard<std::mutex> guard(sSemsLock);
		auto found = sSems.find(id);
		if (found == sSems.end())
			return B_BAD_SEM_ID;
		sem = found->second;
		// Out of the table first, so no new caller finds it; the flag set below then turns away
		// those already holding it. The object itself goes with its last reference.
		sSems.erase(found);
	}
	std::lock_guard<std::mutex> guard(sem->lock);
	sem->deleted = true;
	sem->available.notify_all();
	return B_OK;
}

status_t
acquire_sem(sem_id sem)
{
	// Without a timeout flag the 0 is ignored and the wait has no deadline.
	return acquire_sem_etc(sem, 1, 0, 0);
}

status_t
acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
	if (count < 1)
		return B_BAD_VALUE;
	auto sem = lookup_sem(id);
	if (!sem)
		return B_BAD_SEM_ID;
	ThreadRecord& self = current_record();
	bigtime_t deadline = deadline_from(flags, timeout);

	std::unique_lock<std::mutex> lock(sem->lock);
	if (sem->deleted)
		return B_BAD_SEM_ID;
	if (sem->count >= count && sem->requested == 0) {
		sem->count -= count;
		sem->latestHolder = self.id;
		return B_OK;
	}
	// A relative timeout of 0 gives a deadline of now, so it ends here with B_WOULD_BLOCK without
	// sleeping, while an absolute deadline already past gives B_TIMED_OUT.
	if ((flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) != 0 && deadline <= system_time())
		return (flags & B_RELATIVE_TIMEOUT) && timeout <= 0 ? B_WOULD_BLOCK : B_TIMED_OUT;

	{
		std::lock_guard<std::mutex> guard(self.lock);
		self.waitingOn = sem;
		self.waitingSem = id;
	}
	sem->requested += count;
	bool acquired = wait_until(sem->available, lock, deadline,
		[&] { return sem->deleted || self.stopRequested.load() || sem->count >= count; });
	// Taken off before the outcome is decided, so the checks below see only what other threads ask
	// for.
	sem->requested -= count;
	{
		std::lock_guard<std::mutex> guard(self.lock);
		self.waitingOn.reset();
		self.waitingSem = -1;
	}
	// Deletion goes first, even if the count would have sufficed.
	if (sem->deleted)
		return B_BAD_SEM_ID;
	// A thread that was told to stop but finds enough count still gets it and returns B_OK.
	if (acquired && sem->count >= count) {
		sem->count -= count;
		sem->latestHolder = self.id;
		// Others may still fit in what is left.
		if (sem->count > 0 && sem->requested > 0)
			sem->available.notify_all();
		return B_OK;
	}
	if (self.stopRequested.load())
		return B_INTERRUPTED;
	// Our own request no longer blocks the others.
	if (sem->count > 0 && sem->requested > 0)
		sem->available.notify_all();
	return B_TIMED_OUT;
}

status_t
release_sem(sem_id sem)
{
	return release_sem_etc(sem, 1, 0);
}

status_t
release_sem_etc(sem_id id, int32 count, uint32)
{
	if (count < 1)
		return B_BAD_VALUE;
	auto sem = lookup_sem(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	if (sem->deleted)
		return B_BAD_SEM_ID;
	// Refuses a release that would overflow the count, written as a subtraction so the test itself
	// cannot overflow.
	if (sem->count > INT32_MAX - count)
		return B_BAD_VALUE;
	sem->count += count;
	// Wakes all, because waiters may ask for different counts and a single wake could reach one
	// that does not fit.
	sem->available.notify_all();
	return B_OK;
}

// Goes negative when waiters ask for more than there is: a count of 1 with 3 requested gives 1 - 3
// = -2, and with nobody waiting it gives 1.
status_t
get_sem_count(sem_id id, int32* threadCount)
{
	if (threadCount == NULL)
		return B_BAD_VALUE;
	auto sem = lookup_sem(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	*threadCount = sem->requested > sem->count ? sem->count - sem->requested : sem->count;
	return B_OK;
}

status_t
get_sem_info(sem_id id, sem_info* info)
{
	if (info == NULL)
		return B_BAD_VALUE;
	auto sem = lookup_sem(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	std::memset(info, 0, sizeof(*info));
	info->sem = sem->id;
	info->team = current_team();
	std::strncpy(info->name, sem->name.c_str(), B_OS_NAME_LENGTH - 1);
	info->count = sem->requested > sem->count ? sem->count - sem->requested : sem->count;
	info->latest_holder = sem->latestHolder;
	return B_OK;
}

// Microseconds on the monotonic clock, which setting the wall clock does not move; 12 s and
// 345678901 ns give 12345678. Deadlines in this code are measured on it.
bigtime_t
system_time()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t
snooze_until(bigtime_t time, int)
{
	ThreadRecord& self = current_record();
	std::unique_lock<std::mutex> lock(self.lock);
	// Sleeps on the thread's own condition variable with the stop flag as the only condition, so a
	// wake for any other reason goes back to sleep until the deadline.
	bool stopped = wait_until(self.changed, lock, time, [&] { return self.stopRequested.load(); });
	if (stopped && self.stopRequested.load())
		return B_INTERRUPTED;
	return B_OK;
}

status_t
snooze(bigtime_t microseconds)
{
	// Nothing to sleep for, but a pending kill is still reported, so a loop of zero snoozes can
	// notice it.
	if (microseconds <= 0)
		return thread_should_stop() ? B_INTERRUPTED : B_OK;
	bigtime_t now = system_time();
	if (microseconds > B_INFINITE_TIMEOUT - now)
		return snooze_until(B_INFINITE_TIMEOUT, B_SYSTEM_TIMEBASE);
	return snooze_until(now + microseconds, B_SYSTEM_TIMEBASE);
}

status_t
snooze_etc(bigtime_t amount, int timeBase, uint32 flags)
{
	if (flags & B_ABSOLUTE_TIMEOUT)
		return snooze_until(amount, timeBase);
	return snooze(amount);
}

uint32
real_time_clock()
{
	return static_cast<uint32>(::time(NULL));
}

// Wall-clock time, which can jump when the clock is set, so it does not suit deadlines for the
// waits above.
bigtime_t
real_time_clock_usecs()
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void
debugger(const char* message)
{
	// Flushed by hand, as abort need not write out buffered output.
	std::fflush(stdout);
	std::fprintf(stderr, "debugger: %s\n", message != NULL ? message : "(no message)");
	std::fflush(stderr);
	std::abort();
}

bool
thread_should_stop()
{
	return current_record().stopRequested.load();
}

int
thread_wakeup_fd(thread_id thread)
{
	// Read without the lock, since a running thread's descriptor is closed only by that thread
	// itself. The record keeps ownership, so callers must not close what they get.
	if (tCurrent && tCurrent->id == thread)
		return tCurrent->wakeupFd;
	auto record = lookup_thread(thread);
	if (!record)
		return -1;
	std::lock_guard<std::mutex> guard(record->lock);
	return record->wakeupFd;
}

namespace BPrivate {

StopToken
StopToken::Current()
{
	return StopToken(current_record().id);
}

// An id no longer in the table reads as not stopped.
bool
StopToken::ShouldStop() const
{
	if (tCurrent && tCurrent->id == fThread)
		return tCurrent->stopRequested.load();
	auto record = lookup_thread(fThread);
	return record && record->stopRequested.load();
}

int
StopToken::WakeupFd() const
{
	return thread_wakeup_fd(fThread);
}

// Polls the caller's descriptor together with the thread's wakeup descriptor, so kill_thread can
// end the wait. A timeout of 0 or less still polls once.
status_t
wait_for_fd(int fd, short events, bigtime_t timeout)
{
	ThreadRecord& self = current_record();
	bigtime_t deadline = timeout == B_INFINITE_TIMEOUT
		? B_INFINITE_TIMEOUT
		: system_time() + std::max<bigtime_t>(timeout, 0);
	while (true) {
		if (self.stopRequested.load())
			return B_INTERRUPTED;
		struct pollfd fds[2] = { { fd, events, 0 }, { self.wakeupFd, POLLIN, 0 } };
		int wait = -1;
		if (deadline != B_INFINITE_TIMEOUT) {
			// Computed anew on each pass, so interrupted polls do not stretch the total wait. With
			// 1500 microseconds left, (1500 + 999) / 1000 gives 2 ms.
			bigtime_t left = deadline - system_time();
			if (left < 0)
				left = 0;
			// Round up so a short wait does not become a busy loop.
			wait = static_cast<int>(std::min<bigtime_t>((left + 999) / 1000, INT32_MAX));
		}
		int ready = poll(fds, 2, wait);
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			return B_ERROR;
		}
		// A stop request wins over a descriptor that became ready at the same time.
		if (fds[1].revents != 0 || self.stopRequested.load())
			return B_INTERRUPTED;
		// poll also reports errors and hang-ups nobody asked for, so B_OK means the descriptor
		// needs attention, not that the requested event occurred.
		if (fds[0].revents != 0)
			return B_OK;
		// poll can come back before the deadline, as when a very long wait was capped at INT32_MAX
		// ms; the loop then goes on.
		if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline)
			return B_TIMED_OUT;
	}
}

int
create_wakeup_fd()
{
	return make_wakeup_fd();
}

// Signals add up in the counter, so several before a drain make for a single wakeup.
void
signal_wakeup_fd(int fd)
{
	uint64_t one = 1;
	// EAGAIN: the counter is full, so the descriptor is readable already.
	if (fd >= 0 && write(fd, &one, sizeof(one)) < 0 && errno != EAGAIN)
		fprintf(stderr, "signal_wakeup_fd: %s\n", strerror(errno));
}

void
drain_wakeup_fd(int fd)
{
	uint64_t count;
	// One read takes the whole counter and resets it; the next fails because the descriptor is
	// non-blocking, which ends the loop. A blocking descriptor would hang here.
	while (fd >= 0 && read(fd, &count, sizeof(count)) > 0) { }
}

void
delete_wakeup_fd(int fd)
{
	if (fd >= 0)
		close(fd);
}

} // namespace BPrivate
