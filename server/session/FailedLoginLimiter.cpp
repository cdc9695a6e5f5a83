/*
 * Keeps the times of each address's recent failed logins, oldest first, and blocks the address
 * while fLimit of them lie within the window. Both public methods expire old times under fLock. A
 * limit of zero or less turns the check off.
 */
#include "FailedLoginLimiter.h"

FailedLoginLimiter::FailedLoginLimiter(int limit, int64 windowMicroseconds) :
	fLimit(limit > 0 ? static_cast<size_t>(limit) : 0),
	fWindow(windowMicroseconds)
{
}

bool
FailedLoginLimiter::Blocked(uint32 address, int64 now)
{
	if (fLimit == 0)
		return false;
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fFailures.find(address);
	if (found == fFailures.end())
		return false;
	_Expire(found->second, now);
	// Dropping the empty entry keeps the map from holding addresses with no recent failure.
	if (found->second.empty()) {
		fFailures.erase(found);
		return false;
	}
	// With a limit of 3 and a window of 60 seconds, failures at 0, 10 and 20 block until second
	// 60, when the first expires.
	return found->second.size() >= fLimit;
}

void
FailedLoginLimiter::RecordFailure(uint32 address, int64 now)
{
	if (fLimit == 0)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	std::deque<int64>& failures = fFailures[address];
	_Expire(failures, now);
	failures.push_back(now);
	// Only the newest `limit` matter.
	while (failures.size() > fLimit)
		failures.pop_front();
}

void
FailedLoginLimiter::_Expire(std::deque<int64>& failures, int64 now)
{
	// A failure exactly one window old has expired. The loop needs the times in ascending order.
	while (!failures.empty() && now - failures.front() >= fWindow)
		failures.pop_front();
}
