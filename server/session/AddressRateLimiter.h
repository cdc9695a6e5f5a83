#ifndef ADDRESS_RATE_LIMITER_H
#define ADDRESS_RATE_LIMITER_H

// A token bucket per IP address, so that a flood from one address is dropped before it costs a
// decryption and cannot starve the others. One per shard, used by its thread alone.

#include <SupportDefs.h>
#include <unordered_map>

class AddressRateLimiter {
public:
	AddressRateLimiter(double perSecond, double burst);

	// True when a datagram from the address may be handled now. now in microseconds.
	bool Allow(uint32 address, int64 now);
	// Forgets addresses whose bucket has been full for a while, so the table stays small.
	void Prune(int64 now);

	size_t
	Size() const
	{
		return fBuckets.size();
	}

private:
	struct Bucket {
		double tokens;
		int64 last;
	};

	static const size_t kMaxAddresses = 65536;

	double fPerSecond;
	double fBurst;
	std::unordered_map<uint32, Bucket> fBuckets;
};

#endif // ADDRESS_RATE_LIMITER_H
