/*
 * Limits datagrams with one token bucket per address: Allow refills the bucket for the time
 * passed, then takes a token or refuses. A rate of zero or less turns the limit off.
 */
#include "AddressRateLimiter.h"

// A burst below 1 is raised, since a bucket that cannot hold one whole token would refuse
// everything.
AddressRateLimiter::AddressRateLimiter(double perSecond, double burst) :
	fPerSecond(perSecond),
	fBurst(burst < 1 ? 1 : burst)
{
}

bool
AddressRateLimiter::Allow(uint32 address, int64 now)
{
	if (fPerSecond <= 0)
		return true;
	auto found = fBuckets.find(address);
	if (found == fBuckets.end()) {
		// A table filled by spoofed addresses is emptied rather than grown.
		if (fBuckets.size() >= kMaxAddresses)
			Prune(now);
		if (fBuckets.size() >= kMaxAddresses)
			fBuckets.clear();
		found = fBuckets.emplace(address, Bucket { fBurst, now }).first;
	}
	Bucket& bucket = found->second;
	// Times are in microseconds: at 5 per second, 200000 of them bring one token.
	bucket.tokens += (now - bucket.last) * fPerSecond / 1e6;
	if (bucket.tokens > fBurst)
		bucket.tokens = fBurst;
	bucket.last = now;
	if (bucket.tokens < 1)
		return false;
	bucket.tokens -= 1;
	return true;
}

void
AddressRateLimiter::Prune(int64 now)
{
	if (fPerSecond <= 0)
		return;
	// The time an empty bucket needs to fill, 2 seconds for a burst of 10 at 5 per second. After a
	// longer silence the bucket would be full anyway, so forgetting it changes nothing.
	int64 refill = static_cast<int64>(fBurst / fPerSecond * 1e6);
	for (auto it = fBuckets.begin(); it != fBuckets.end();) {
		if (now - it->second.last > refill)
			it = fBuckets.erase(it);
		else
			++it;
	}
}
