#ifndef SERVER_STATISTICS_H
#define SERVER_STATISTICS_H

// Counters of what the server received, dropped and did, shared by all its threads. Relaxed
// atomics: they are for the operator and the tests, never for deciding anything.

#include <SupportDefs.h>
#include <atomic>
#include <string>

enum ServerCounter {
	kDatagramsReceived,
	kMalformed, // too short, wrong version, truncated, or a body shorter than its command needs
	kBadCheckCode,
	kRateLimited,
	kUnknownSender, // from an address with no session, or naming another UIN than its session's
	kRepeats, // client packets seen before: acknowledged again, no second effect
	kRetransmissions,
	kRelayed,
	kStored,
	kDelivered, // stored messages acknowledged by their recipient
	kHeldBack, // relays not taken because the recipient's queue was full
	kAcksPaced, // relays taken whose acknowledgement waited for the recipient's queue to shrink
	kUndeliverable, // to no such user, or too long for the client to read
	kLoginsAccepted,
	kLoginsRefused,
	kLoginsThrottled, // refused without a check: too many failures from that address
	kLoginsDeferred, // "try again": too many logins waiting
	kSessionsTimedOut,
	kSessionsUnanswered, // gave up on our own packets
	kSessionsReplaced,
	kUnknownCommands,
	kSendFailures, // datagrams the socket would not take, even after waiting for room
	kCommitFailures, // batches rolled back (a full disk): their packets were not acknowledged
	kOverQuota, // not stored: the recipient has as many stored as the quota allows
	kContactsRefused, // contacts past the limit of one user's list
	kReadFailures, // the database could not be read (damaged): nothing was answered as if absent
	kCounterCount
};

class ServerStatistics {
public:
	ServerStatistics();

	void
	Add(ServerCounter counter, uint64 amount = 1)
	{
		fCounters[counter].fetch_add(amount, std::memory_order_relaxed);
	}

	uint64
	Get(ServerCounter counter) const
	{
		return fCounters[counter].load(std::memory_order_relaxed);
	}

	static const char* Name(ServerCounter counter);
	// One "name value" line per counter.
	std::string Report() const;

private:
	std::atomic<uint64> fCounters[kCounterCount];
};

#endif // SERVER_STATISTICS_H
