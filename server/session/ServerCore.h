#ifndef SERVER_CORE_H
#define SERVER_CORE_H

// What every thread of the login server shares: the configuration, who is on line, the counters,
// the failed-login limit, our packets to strangers, and the way to each shard's socket.

#include "FailedLoginLimiter.h"
#include "LoosePackets.h"
#include "ServerConfig.h"
#include "ServerStatistics.h"
#include "SessionTable.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class LoginWorkers;
class ServerShard;

class ServerCore {
public:
	explicit ServerCore(const ServerConfig& config);

	const ServerConfig&
	Config() const
	{
		return fConfig;
	}

	SessionTable&
	Sessions()
	{
		return fSessions;
	}

	ServerStatistics&
	Statistics()
	{
		return fStatistics;
	}

	FailedLoginLimiter&
	FailedLogins()
	{
		return fFailedLogins;
	}

	LoosePackets&
	Loose()
	{
		return fLoose;
	}

	void SetShards(const std::vector<ServerShard*>& shards);
	void SetWorkers(LoginWorkers* workers);

	LoginWorkers*
	Workers() const
	{
		return fWorkers;
	}

	int SocketOf(int shard) const;
	// Hands a new session to the shard that hears its client, which times it out and retransmits.
	void Adopt(const SessionRef& session);

	// Ids for stored messages, given out before their rows are written; starts after the
	// highest the database has seen.
	void
	SetHighestMessageId(int64 id)
	{
		fNextMessageId.store(id + 1);
	}

	int64
	NextMessageId()
	{
		return fNextMessageId.fetch_add(1, std::memory_order_relaxed);
	}

	// Taken by every connection of the server for the length of its batch's writing.
	std::mutex&
	WriteLock()
	{
		return fWriteLock;
	}

	// Rows delivered and acknowledged, deleted by whichever connection commits next, so that a
	// receiver's acknowledgements cost no transaction of their own. Add returns how many wait.
	size_t AddDeletion(int64 id);
	size_t DeletionsWaiting();
	std::vector<int64> TakeDeletions();
	// Those of a commit that failed, for the next one.
	void ReturnDeletions(const std::vector<int64>& ids);

	// A batch's commit: a failure is counted, and told once until writing works again.
	void Committed(bool ok, const std::string& reason);

	// A read of the database failed: counted, and told with what to do, at most once a minute.
	void ReadFailed(const std::string& reason);

	// Microseconds on the monotonic clock.
	static int64 Now();

private:
	const ServerConfig fConfig;
	SessionTable fSessions;
	ServerStatistics fStatistics;
	FailedLoginLimiter fFailedLogins;
	LoosePackets fLoose;
	std::vector<ServerShard*> fShards;
	LoginWorkers* fWorkers;
	std::atomic<bool> fWriteFailing;
	std::atomic<int64> fNextMessageId;
	std::atomic<int64> fReadFailureTold { 0 };
	std::mutex fWriteLock;
	std::mutex fDeletionsLock;
	std::vector<int64> fDeletions;
};

#endif // SERVER_CORE_H
