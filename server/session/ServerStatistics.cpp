/*
 * Zeroes the counters and turns them into a text report, one line to a counter, its name followed
 * by its value.
 */
#include "ServerStatistics.h"

ServerStatistics::ServerStatistics()
{
	for (auto& counter : fCounters)
		counter.store(0, std::memory_order_relaxed);
}

const char*
ServerStatistics::Name(ServerCounter counter)
{
	// Indexed by ServerCounter, so the order must follow the enum. A name too few would leave a
	// null pointer at the end, which Report would then append.
	static const char* const kNames[kCounterCount] = { "datagrams received", "malformed",
		"bad check code", "rate limited", "unknown sender", "repeats", "retransmissions", "relayed",
		"stored", "delivered", "held back", "acks paced", "undeliverable", "logins accepted",
		"logins refused", "logins throttled", "logins deferred", "sessions timed out",
		"sessions unanswered", "sessions replaced", "unknown commands", "send failures",
		"commits failed", "over quota", "contacts refused", "read failures" };
	return counter < kCounterCount ? kNames[counter] : "?";
}

std::string
ServerStatistics::Report() const
{
	std::string text;
	for (int i = 0; i < kCounterCount; i++) {
		ServerCounter counter = static_cast<ServerCounter>(i);
		text += Name(counter);
		text += ' ';
		text += std::to_string(Get(counter));
		text += '\n';
	}
	return text;
}
