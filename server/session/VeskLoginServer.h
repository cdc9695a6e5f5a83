#ifndef VESK_LOGIN_SERVER_H
#define VESK_LOGIN_SERVER_H

// The login server as a whole: its shards on one UDP port, its password workers and the state they
// share. Start opens the store and the sockets and starts the threads; Stop tells every user on
// line to go away, keeps what they were never given for their next login, and ends the threads.

#include "LoginTiming.h"
#include "ServerConfig.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AdminChannel;
class LoginWorkers;
class ServerCore;
class ServerShard;
class ServerStatistics;
class VeskUserStore;

class VeskLoginServer {
public:
	explicit VeskLoginServer(const ServerConfig& config);
	~VeskLoginServer();

	VeskLoginServer(const VeskLoginServer&) = delete;
	VeskLoginServer& operator=(const VeskLoginServer&) = delete;

	bool Start(std::string* error);
	void Stop();

	uint16 Port() const;
	const ServerConfig& Config() const;
	const ServerStatistics& Statistics() const;
	size_t OnlineCount() const;
	// The receive buffer each socket got, in bytes.
	int ReceiveBuffer() const;
	// The most recent password logins, oldest first: where their time went.
	std::vector<LoginTiming> RecentLogins() const;

private:
	// Copies the write-ahead log back into the database once a second, so that no receive thread
	// ever waits for the disk.
	void _Checkpoints();
	void _ReleaseDatabase();
	int _Administer(const std::vector<std::string>& command, FILE* out, FILE* err);

	ServerConfig fConfig;
	std::unique_ptr<ServerCore> fCore;
	std::vector<std::unique_ptr<ServerShard>> fShards;
	std::unique_ptr<LoginWorkers> fWorkers;
	bool fRunning;
	// Held while serving: a second server on the same file would hand out the same message ids.
	int fDatabaseLock = -1;
	// The administration commands of other processes, carried out on a connection of its own.
	std::unique_ptr<AdminChannel> fAdmin;
	std::unique_ptr<VeskUserStore> fAdminStore;
	std::thread fCheckpointer;
	std::mutex fCheckpointLock;
	std::condition_variable fCheckpointWake;
	bool fStopCheckpoints;
};

#endif // VESK_LOGIN_SERVER_H
