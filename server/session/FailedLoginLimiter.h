#ifndef FAILED_LOGIN_LIMITER_H
#define FAILED_LOGIN_LIMITER_H

// Failed logins per IP address within a sliding window: past the limit, logins from that address
// are refused without a password check, so guessing costs the guesser and not the server. Shared
// by the shards (which ask) and the password workers (which record), behind a lock.

#include <SupportDefs.h>
#include <deque>
#include <mutex>
#include <unordered_map>

class FailedLoginLimiter {
public:
	FailedLoginLimiter(int limit, int64 windowMicroseconds);

	bool Blocked(uint32 address, int64 now);
	void RecordFailure(uint32 address, int64 now);

private:
	void _Expire(std::deque<int64>& failures, int64 now);

	const size_t fLimit;
	const int64 fWindow;
	std::mutex fLock;
	std::unordered_map<uint32, std::deque<int64>> fFailures;
};

#endif // FAILED_LOGIN_LIMITER_H
