/*
 * Slows password guessing with sliding windows of timestamps, one queue per IP address and one per
 * UIN. Admit counts a login by address as it arrives and Forgive takes one back; RecordFailure and
 * RecordSuccess keep the per-UIN queue from which DelayFor works out a wait. Old entries are
 * dropped whenever a queue is consulted, and both tables are capped at fMaxEntries. A separate
 * first-in, first-out list remembers refused datagrams. One lock guards all of it, while the
 * limits are constant and can be read before taking it.
 */
#include "FailedLoginLimiter.h"

#include "ServerConfig.h"

#include <algorithm>

namespace {

int64
microseconds(std::chrono::milliseconds value)
{
	return std::chrono::duration_cast<std::chrono::microseconds>(value).count();
}

} // namespace

// Negative settings become 0, since a cast to size_t would make them huge; a limit or threshold of
// 0 turns its check off. fMaxEntries is at least 1, so a table found full has an entry to erase.
FailedLoginLimiter::FailedLoginLimiter(const ServerConfig& config) :
	fLimit(config.failedLoginLimit > 0 ? static_cast<size_t>(config.failedLoginLimit) : 0),
	fWindow(microseconds(config.failedLoginWindow)),
	fUINThreshold(static_cast<size_t>(std::max(config.uinFailureLimit, 0))),
	fUINWindow(microseconds(config.uinFailureWindow)),
	fUINDelayStep(microseconds(config.uinDelayStep)),
	fUINDelaySteps(static_cast<size_t>(std::max(config.uinDelaySteps, 0))),
	fMaxEntries(static_cast<size_t>(std::max(config.limiterEntries, 1)))
{
}

bool
FailedLoginLimiter::Admit(uint32 address, int64 now)
{
	if (fLimit == 0)
		return true;
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fLogins.find(address);
	if (found == fLogins.end()) {
		if (fLogins.size() >= fMaxEntries)
			_PruneLocked(now);
		// Still full of live entries: forged addresses. One of them makes room, so that memory
		// stays bounded and no real address is refused for what others forged; the per-UIN delay
		// still slows a guesser who hides among them.
		if (fLogins.size() >= fMaxEntries)
			fLogins.erase(fLogins.begin());
		found = fLogins.emplace(address, std::deque<int64>()).first;
	}
	_Expire(found->second, fWindow, now);
	// A refused login leaves no timestamp, so trying on does not prolong the refusal. With a limit
	// of 3 in 60 seconds, logins at 0, 10 and 20 pass, one at 30 is refused, and at 60 the first
	// has expired and a place is free.
	if (found->second.size() >= fLimit)
		return false;
	found->second.push_back(now);
	return true;
}

// Call this only for a login that Admit let in: a refused one was not counted, and forgiving it
// would take back another's.
void
FailedLoginLimiter::Forgive(uint32 address)
{
	if (fLimit == 0)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fLogins.find(address);
	if (found == fLogins.end())
		return;
	if (!found->second.empty())
		found->second.pop_back();
	if (found->second.empty())
		fLogins.erase(found);
}

int64
FailedLoginLimiter::DelayFor(uint32 uin, int64 now)
{
	if (fUINThreshold == 0 || fUINDelayStep <= 0)
		return 0;
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fUINFailures.find(uin);
	if (found == fUINFailures.end())
		return 0;
	_Expire(found->second, fUINWindow, now);
	size_t failures = found->second.size();
	if (failures < fUINThreshold)
		return 0;
	// One step longer for each failure past the threshold, up to a ceiling the client still
	// waits through.
	size_t steps = std::min(failures - fUINThreshold + 1, fUINDelaySteps);
	return static_cast<int64>(steps) * fUINDelayStep;
}

void
FailedLoginLimiter::RecordFailure(uint32 uin, int64 now)
{
	if (fUINThreshold == 0)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fUINFailures.find(uin);
	if (found == fUINFailures.end()) {
		if (fUINFailures.size() >= fMaxEntries)
			_PruneLocked(now);
		if (fUINFailures.size() >= fMaxEntries)
			fUINFailures.erase(fUINFailures.begin());
		found = fUINFailures.emplace(uin, std::deque<int64>()).first;
	}
	std::deque<int64>& failures = found->second;
	_Expire(failures, fUINWindow, now);
	// Trimming drops the oldest, so the newest failures remain and the delay lasts for a full
	// window after them.
	failures.push_back(now);
	// Past the ceiling, more failures change nothing.
	while (failures.size() > fUINThreshold + fUINDelaySteps)
		failures.pop_front();
}

void
FailedLoginLimiter::RecordSuccess(uint32 uin)
{
	std::lock_guard<std::mutex> guard(fLock);
	// One success clears the UIN's whole history, so its next check is not delayed.
	fUINFailures.erase(uin);
}

void
FailedLoginLimiter::Prune(int64 now)
{
	std::lock_guard<std::mutex> guard(fLock);
	_PruneLocked(now);
}

size_t
FailedLoginLimiter::Size()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fLogins.size() + fUINFailures.size();
}

// The caller must hold fLock. Each queue is expired first, and an entry goes only when nothing is
// left in it, so live counts survive.
void
FailedLoginLimiter::_PruneLocked(int64 now)
{
	auto prune = [&](std::unordered_map<uint32, std::deque<int64>>& table, int64 window) {
		for (auto it = table.begin(); it != table.end();) {
			_Expire(it->second, window, now);
			if (it->second.empty())
				it = table.erase(it);
			else
				++it;
		}
	};
	prune(fLogins, fWindow);
	prune(fUINFailures, fUINWindow);
}

void
FailedLoginLimiter::_Expire(std::deque<int64>& times, int64 window, int64 now)
{
	// Timestamps are appended as they come, so the oldest is in front and the loop can stop at the
	// first one still inside the window. One exactly a window old is dropped.
	while (!times.empty() && now - times.front() >= window)
		times.pop_front();
}

void
FailedLoginLimiter::RememberRefusal(uint64 addressKey, uint32 uin, uint64 fingerprint)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto key = std::make_tuple(addressKey, uin, fingerprint);
	// A repeated refusal keeps its old place, so set and queue hold the same keys and evicting the
	// front removes exactly one from each.
	if (!fRefusals.insert(key).second)
		return;
	fRefusalOrder.push_back(key);
	if (fRefusalOrder.size() > kRefusalsRemembered) {
		fRefusals.erase(fRefusalOrder.front());
		fRefusalOrder.pop_front();
	}
}

// Refusals do not expire with time and Prune does not touch them; one is forgotten only when 4096
// newer ones have pushed it out.
bool
FailedLoginLimiter::WasRefused(uint64 addressKey, uint32 uin, uint64 fingerprint)
{
	std::lock_guard<std::mutex> guard(fLock);
	return fRefusals.count(std::make_tuple(addressKey, uin, fingerprint)) != 0;
}
