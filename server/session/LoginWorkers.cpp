#include "LoginWorkers.h"

#include "ClientSession.h"
#include "OutputQueue.h"
#include "PacketDispatcher.h"
#include "ServerCore.h"
#include "VeskPasswordHash.h"
#include "VeskUserStore.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const size_t kTimingsKept = 1024;
const int kNiceness = 10;

int64
microseconds(std::chrono::milliseconds value)
{
	return std::chrono::duration_cast<std::chrono::microseconds>(value).count();
}

// The password leaves memory with the job.
void
wipe(std::string& secret)
{
	// Overwritten before clear(), which sets the length to zero but need not touch the characters.
	std::fill(secret.begin(), secret.end(), '\0');
	secret.clear();
}

} // namespace

LoginWorkers::LoginWorkers(ServerCore& core, int count) :
	fCore(core),
	fCount(count < 1 ? 1 : count),
	fStopping(false),
	fReady(0),
	fFailed(0)
{
}

LoginWorkers::~LoginWorkers()
{
	Stop();
}

// Returns once each thread has reported its store open or failed; one failure stops them all. With
// four threads, three ready and one failed make 3 + 1 == 4, and the result is false.
bool
LoginWorkers::Start(std::string* error)
{
	for (int i = 0; i < fCount; i++)
		fThreads.emplace_back([this, i] { _Run(i); });
	std::unique_lock<std::mutex> guard(fLock);
	fChanged.wait(guard, [this] { return fReady + fFailed == fCount; });
	if (fFailed > 0) {
		if (error != nullptr)
			*error = fError;
		// Stop takes fLock itself, and a std::mutex cannot be locked twice by one thread.
		guard.unlock();
		Stop();
		return false;
	}
	return true;
}

void
LoginWorkers::Stop()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		// Set under the lock, so a worker cannot test the flag, miss the notification and then
		// sleep on.
		fStopping = true;
	}
	fChanged.notify_all();
	// Joined without the lock, which a worker in the middle of a job still needs in order to
	// finish it.
	for (std::thread& thread : fThreads) {
		if (thread.joinable())
			thread.join();
	}
	fThreads.clear();
	std::lock_guard<std::mutex> guard(fLock);
	for (LoginJob& job : fJobs)
		wipe(job.login.password);
	fJobs.clear();
	fPending.clear();
	fPendingAddresses.clear();
}

LoginWorkers::SubmitResult
LoginWorkers::Submit(LoginJob&& job)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto key = _KeyOf(job);
		if (fPending.count(key) != 0) {
			wipe(job.login.password);
			return kRepeat;
		}
		if (fStopping || fJobs.size() >= static_cast<size_t>(fCore.Config().loginQueueLimit)) {
			wipe(job.login.password);
			return kFull;
		}
		fPending[key] = { ClientSession::KeyOf(job.from), job.login.time };
		fPendingAddresses.insert(ClientSession::KeyOf(job.from));
		fJobs.push_back(std::move(job));
	}
	// Outside the lock: the worker woken does not find it still held. All of them, since one
	// waiting for a delayed job must look again.
	fChanged.notify_all();
	return kQueued;
}

LoginWorkers::Pending
LoginWorkers::PendingLogin(const sockaddr_in& from, uint32 uin, uint32 time)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fPending.find({ from.sin_addr.s_addr, uin });
	if (found == fPending.end())
		return kNotPending;
	return found->second == std::make_pair(ClientSession::KeyOf(from), time) ? kPendingCopy
																			 : kPendingOther;
}

bool
LoginWorkers::_TakeDue(int64 now, LoginJob* job, int64* next)
{
	*next = INT64_MAX;
	for (auto it = fJobs.begin(); it != fJobs.end(); ++it) {
		if (it->notBefore <= now) {
			*job = std::move(*it);
			fJobs.erase(it);
			return true;
		}
		*next = std::min(*next, it->notBefore);
	}
	return false;
}

bool
LoginWorkers::IsPending(uint64 addressKey)
{
	std::lock_guard<std::mutex> guard(fLock);
	return fPendingAddresses.count(addressKey) != 0;
}

std::vector<LoginTiming>
LoginWorkers::RecentLogins()
{
	std::lock_guard<std::mutex> guard(fLock);
	return std::vector<LoginTiming>(fTimings.begin(), fTimings.end());
}

void
LoginWorkers::_Run(int index)
{
	std::string name = "vesk-login-" + std::to_string(index);
	pthread_setname_np(pthread_self(), name.c_str());
	// A password check is tens of milliseconds of work by design; the relay for users already on
	// line goes first, logins take what the cores leave. On Linux the nice value is per thread.
	setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNiceness);

	VeskUserStore store;
	std::string error;
	bool opened =
		store.Open(fCore.Config().databasePath, &error, VeskUserStore::kCheckpointElsewhere);
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (opened)
			fReady++;
		else {
			fFailed++;
			fError = error;
		}
	}
	fChanged.notify_all();
	if (!opened)
		return;

	store.SetWriteLock(&fCore.WriteLock());
	OutputQueue out;
	PacketDispatcher dispatcher(fCore, store, out);
	for (;;) {
		LoginJob job;
		{
			std::unique_lock<std::mutex> guard(fLock);
			int64 quietSince = ServerCore::Now();
			for (;;) {
				if (fStopping) {
					guard.unlock();
					VeskPasswordHash::ReleaseMemory();
					return;
				}
				int64 now = ServerCore::Now();
				int64 next = 0;
				if (_TakeDue(now, &job, &next))
					break;
				// A quiet server keeps no Argon2 memory: a minute without a check gives it back.
				int64 release = VeskPasswordHash::MemoryHeld() > 0
					? quietSince + microseconds(fCore.Config().hashMemoryIdle)
					: INT64_MAX;
				if (now >= release) {
					guard.unlock();
					VeskPasswordHash::ReleaseMemory();
					guard.lock();
					quietSince = ServerCore::Now();
					continue;
				}
				int64 wake = std::min(next, release);
				if (wake == INT64_MAX)
					fChanged.wait(guard);
				else
					fChanged.wait_for(guard, std::chrono::microseconds(wake - now));
			}
		}

		bool timed = false;
		LoginTiming timing;
		int64 checked = 0;
		if (job.kind == LoginJob::kRegister)
			dispatcher.FinishRegistration(job, ServerCore::Now());
		else {
			UserRecord user;
			bool found = store.FindUser(job.uin, &user);
			bool passwordOk = false;
			if (found) {
				int64 started = ServerCore::Now();
				passwordOk = VeskPasswordHash::Verify(user.passwordHash, job.login.password);
				checked = ServerCore::Now();
				timed = true;
				timing.queued = started - job.received;
				timing.hash = checked - started;
			}
			if (!found && store.ReadFailed())
				dispatcher.LoginUnreadable(job, store.LastError());
			else
				dispatcher.FinishLogin(job, found ? &user : nullptr, passwordOk, ServerCore::Now());
		}
		dispatcher.CommitBatch();
		// No longer pending before the answer leaves: a client that hears it may send its next
		// login at once, and that one must not be taken for a repeat of this one.
		{
			std::lock_guard<std::mutex> guard(fLock);
			fPending.erase(_KeyOf(job));
			auto address = fPendingAddresses.find(ClientSession::KeyOf(job.from));
			if (address != fPendingAddresses.end())
				fPendingAddresses.erase(address);
		}
		wipe(job.login.password);
		uint64 failed = 0;
		out.Flush(fCore.SocketOf(job.shard), &failed);
		if (failed > 0)
			fCore.Statistics().Add(kSendFailures, failed);
		if (timed) {
			timing.reply = ServerCore::Now() - checked;
			std::lock_guard<std::mutex> guard(fLock);
			fTimings.push_back(timing);
			if (fTimings.size() > kTimingsKept)
				fTimings.pop_front();
		}
	}
}

std::pair<uint32, uint32>
LoginWorkers::_KeyOf(const LoginJob& job)
{
	// A registration has no UIN yet: one at a time per address.
	return { job.from.sin_addr.s_addr, job.kind == LoginJob::kRegister ? 0 : job.uin };
}
