#ifndef FAILED_LOGIN_LIMITER_H
#define FAILED_LOGIN_LIMITER_H

// Logins per IP address within a sliding window, counted when they arrive: past the limit, logins
// from that address are refused without a password check, so guessing costs the guesser and not
// the server, and a burst cannot slip past the limit while its checks are under way. A login that
// succeeds is taken back from its address's count. Per UIN, failed checks from any address slow
// that UIN's further checks down (a delay, never a refusal another address could cause). Shared by
// the shards (which admit) and the password workers (which record), behind a lock.

#include <SupportDefs.h>
#include <deque>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

struct ServerConfig;

class FailedLoginLimiter {
public:
	explicit FailedLoginLimiter(const ServerConfig& config);

	// Counts a login from the address; false (and not counted) when the address is past its
	// limit.
	bool Admit(uint32 address, int64 now);
	// Takes back the newest login counted for the address: it succeeded, or was never checked.
	void Forgive(uint32 address);

	// How long a check for the UIN waits, in microseconds: 0 until it has failed often.
	int64 DelayFor(uint32 uin, int64 now);
	void RecordFailure(uint32 uin, int64 now);
	void RecordSuccess(uint32 uin);

	// Logins refused lately, by address and port, UIN and a fingerprint of the datagram: the
	// client's copies of one are answered again without a check and without counting.
	void RememberRefusal(uint64 addressKey, uint32 uin, uint64 fingerprint);
	bool WasRefused(uint64 addressKey, uint32 uin, uint64 fingerprint);

	// Forgets addresses and UINs with nothing left in their windows. Also done by itself when the
	// tables are large, so that forged addresses cannot grow them without bound.
	void Prune(int64 now);
	size_t Size();

private:
	void _Expire(std::deque<int64>& times, int64 window, int64 now);
	void _PruneLocked(int64 now);

	const size_t fLimit;
	const int64 fWindow;
	const size_t fUINThreshold;
	const int64 fUINWindow;
	const int64 fUINDelayStep;
	const size_t fUINDelaySteps;
	const size_t fMaxEntries;
	std::mutex fLock;
	std::unordered_map<uint32, std::deque<int64>> fLogins;
	std::unordered_map<uint32, std::deque<int64>> fUINFailures;
	static const size_t kRefusalsRemembered = 4096;
	std::set<std::tuple<uint64, uint32, uint64>> fRefusals;
	std::deque<std::tuple<uint64, uint32, uint64>> fRefusalOrder;
};

#endif // FAILED_LOGIN_LIMITER_H
