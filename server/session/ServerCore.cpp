/*
 * Gives the server's threads their shared state and guards each part in its own way: atomics for
 * the failure notices, a lock for the list of deletions, nothing for the pointers to shards and
 * workers. A deletion's id is queued by AddDeletion, taken with the whole list by a connection
 * about to commit, and put back by ReturnDeletions if that commit fails. SetShards must come
 * before threads call SocketOf or Adopt, which read the shard list without a lock.
 */
#include "ServerCore.h"

#include "ServerShard.h"

#include <chrono>
#include <cstdio>

ServerCore::ServerCore(const ServerConfig& config) :
	fConfig(config),
	fFailedLogins(fConfig),
	fWorkers(nullptr),
	fWriteFailing(false),
	fNextMessageId(1)
{
}

void
ServerCore::SetShards(const std::vector<ServerShard*>& shards)
{
	fShards = shards;
}

void
ServerCore::SetWorkers(LoginWorkers* workers)
{
	fWorkers = workers;
}

int
ServerCore::SocketOf(int shard) const
{
	// An index out of range gets the first shard's socket; with no shards at all the answer is -1.
	if (shard < 0 || shard >= static_cast<int>(fShards.size()))
		return fShards.empty() ? -1 : fShards[0]->Socket();
	return fShards[shard]->Socket();
}

void
ServerCore::Adopt(const SessionRef& session)
{
	int shard = session->Shard();
	// Shard 0 is then used without a further check, so at least one shard must have been set.
	if (shard < 0 || shard >= static_cast<int>(fShards.size()))
		shard = 0;
	fShards[shard]->Adopt(session);
}

void
ServerCore::ReadFailed(const std::string& reason)
{
	fStatistics.Add(kReadFailures);
	int64 now = Now();
	int64 told = fReadFailureTold.load();
	// Zero means nothing was told yet; otherwise 60000000 microseconds, one minute, must have
	// passed.
	if (told != 0 && now - told < 60000000)
		return;
	// Of several threads that read the same old time, one wins the exchange and prints.
	if (!fReadFailureTold.compare_exchange_strong(told, now))
		return;
	fprintf(stderr,
		"vesk-server: %s: the database is damaged; logins and messages are refused until it is "
		"mended. Stop the server, run 'vesk-server --database %s check', and restore a backup "
		"(made with 'vesk-server backup FILE')\n",
		reason.c_str(), fConfig.databasePath.c_str());
}

int64
ServerCore::Now()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

size_t
ServerCore::AddDeletion(int64 id)
{
	std::lock_guard<std::mutex> guard(fDeletionsLock);
	fDeletions.push_back(id);
	return fDeletions.size();
}

size_t
ServerCore::DeletionsWaiting()
{
	std::lock_guard<std::mutex> guard(fDeletionsLock);
	return fDeletions.size();
}

std::vector<int64>
ServerCore::TakeDeletions()
{
	std::vector<int64> taken;
	std::lock_guard<std::mutex> guard(fDeletionsLock);
	taken.swap(fDeletions);
	return taken;
}

void
ServerCore::ReturnDeletions(const std::vector<int64>& ids)
{
	std::lock_guard<std::mutex> guard(fDeletionsLock);
	fDeletions.insert(fDeletions.end(), ids.begin(), ids.end());
}

void
ServerCore::Committed(bool ok, const std::string& reason)
{
	if (ok) {
		// The exchange returns the old value, so just the first success after a failure prints.
		if (fWriteFailing.exchange(false))
			fprintf(stderr, "vesk-server: writing to %s again\n", fConfig.databasePath.c_str());
		return;
	}
	fStatistics.Add(kCommitFailures);
	if (!fWriteFailing.exchange(true)) {
		fprintf(stderr,
			"vesk-server: cannot write to %s (%s): packets are not acknowledged, so clients send "
			"them again, until it can\n",
			fConfig.databasePath.c_str(), reason.c_str());
	}
}
