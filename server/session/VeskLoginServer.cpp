#include "VeskLoginServer.h"

#include "AdminChannel.h"
#include "LoginWorkers.h"
#include "OutputQueue.h"
#include "PacketDispatcher.h"
#include "ServerCore.h"
#include "ServerShard.h"
#include "UserAdmin.h"
#include "VeskPasswordHash.h"
#include "VeskUserStore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool
resolve(const std::string& host, uint16 port, sockaddr_in* out, std::string* error)
{
	*out = {};
	out->sin_family = AF_INET;
	out->sin_port = htons(port);
	// A dotted address needs no lookup. Anything else goes to the resolver, and the first IPv4
	// result is taken.
	if (inet_pton(AF_INET, host.c_str(), &out->sin_addr) == 1)
		return true;
	addrinfo hints = {};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_DGRAM;
	addrinfo* found = nullptr;
	if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
		*error = "cannot resolve " + host;
		return false;
	}
	// Copied out before the list is freed; the family and port set above stay.
	out->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
	freeaddrinfo(found);
	return true;
}

// The shards share their port with SO_REUSEPORT, which would also let a second server of the same
// user take half the traffic unnoticed: a fixed port must be free before they bind it.
bool
port_is_free(const sockaddr_in& address, std::string* error)
{
	// Made without SO_REUSEPORT, so the bind fails even when the socket holding the port has that
	// option.
	int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (probe < 0) {
		*error = std::string("socket: ") + strerror(errno);
		return false;
	}
	bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
	if (!free) {
		char text[INET_ADDRSTRLEN] = {};
		inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
		*error = std::string("cannot listen on ") + text + ":"
			+ std::to_string(ntohs(address.sin_port)) + ": " + strerror(errno);
	}
	close(probe);
	return free;
}

// Port 0 asks for any free port. The kernel's choice for a socket with SO_REUSEPORT may be a port
// another such socket of the same user holds (another server, another test), which would then
// share its traffic: the port comes from a socket without it, which only gets a port nobody has.
bool
pick_free_port(sockaddr_in* address, std::string* error)
{
	int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (probe < 0) {
		*error = std::string("socket: ") + strerror(errno);
		return false;
	}
	sockaddr_in bound = *address;
	bound.sin_port = 0;
	socklen_t length = sizeof(bound);
	// Binding to port 0 makes the kernel choose, and getsockname reads the choice back.
	bool picked = bind(probe, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) == 0
		&& getsockname(probe, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
	if (!picked)
		*error = std::string("cannot pick a free port: ") + strerror(errno);
	else
		address->sin_port = bound.sin_port;
	close(probe);
	return picked;
}

} // namespace

VeskLoginServer::VeskLoginServer(const ServerConfig& config) :
	fConfig(config),
	fRunning(false),
	fStopCheckpoints(false)
{
	if (fConfig.shards <= 0)
		fConfig.shards = ServerConfig::DefaultShards();
	if (fConfig.hashWorkers <= 0)
		fConfig.hashWorkers = ServerConfig::DefaultHashWorkers();
	// A window of 0 would leave no room for a packet in flight.
	if (fConfig.window < 1)
		fConfig.window = 1;
	// Created last: ServerCore keeps its own copy of the configuration and must get the adjusted
	// values.
	fCore = std::make_unique<ServerCore>(fConfig);
}

VeskLoginServer::~VeskLoginServer()
{
	Stop();
	// Closing the lock's descriptor drops the process's POSIX locks on the file as well: only
	// once no connection of ours is left.
	fShards.clear();
	fWorkers.reset();
	fAdmin.reset();
	fAdminStore.reset();
	_ReleaseDatabase();
}

bool
VeskLoginServer::Start(std::string* error)
{
	if (fRunning)
		return true;
	if (fConfig.databasePath.empty()) {
		*error = "no user database given";
		return false;
	}
	if (!VeskPasswordHash::Initialize()) {
		*error = "libsodium could not be initialised";
		return false;
	}
	sockaddr_in address;
	if (!resolve(fConfig.address, fConfig.port, &address, error)
		|| (fConfig.port != 0 && !port_is_free(address, error))
		|| (fConfig.port == 0 && !pick_free_port(&address, error)))
		return false;
	// flock, not SQLite's fcntl locks, so that a second server is told at once rather than after
	// SQLite's wait for a busy file. Made here when missing, owner-only: the descriptor stays open
	// until every connection of ours has closed, since closing one drops the process's fcntl locks.
	fDatabaseLock = open(fConfig.databasePath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
	if (fDatabaseLock < 0) {
		*error = "cannot open " + fConfig.databasePath + ": " + strerror(errno);
		return false;
	}
	if (flock(fDatabaseLock, LOCK_EX | LOCK_NB) != 0) {
		*error = "another vesk-server already serves " + fConfig.databasePath;
		_ReleaseDatabase();
		return false;
	}
	{
		// Creates the tables once, before the threads open their connections.
		VeskUserStore store;
		if (!store.Open(fConfig.databasePath, error)) {
			_ReleaseDatabase();
			return false;
		}
		fCore->SetHighestMessageId(store.HighestMessageId());
		// Served all the same, but the operator hears of it at once.
		std::string problems = store.IntegrityProblems(true);
		if (!problems.empty()) {
			fprintf(stderr,
				"vesk-server: %s is damaged: %srun 'vesk-server --database %s check', and restore "
				"a backup\n",
				fConfig.databasePath.c_str(), problems.substr(0, problems.find('\n') + 1).c_str(),
				fConfig.databasePath.c_str());
		}
	}


	std::vector<ServerShard*> shards;
	for (int i = 0; i < fConfig.shards; i++) {
		fShards.push_back(std::make_unique<ServerShard>(*fCore, i));
		if (!fShards.back()->Open(address, error)) {
			fShards.clear();
			_ReleaseDatabase();
			return false;
		}
		// The first takes the port, the others join it.
		address.sin_port = htons(fShards.front()->Port());
		shards.push_back(fShards.back().get());
	}
	fCore->SetShards(shards);

	fWorkers = std::make_unique<LoginWorkers>(*fCore, fConfig.hashWorkers);
	fCore->SetWorkers(fWorkers.get());
	if (!fWorkers->Start(error)) {
		fShards.clear();
		_ReleaseDatabase();
		return false;
	}
	for (auto& shard : fShards) {
		if (!shard->Start(error)) {
			for (auto& started : fShards)
				started->Stop();
			fWorkers->Stop();
			fShards.clear();
			_ReleaseDatabase();
			return false;
		}
	}
	// No other process can open the file now: their commands come to us.
	fAdminStore = std::make_unique<VeskUserStore>();
	fAdmin = std::make_unique<AdminChannel>(fConfig.databasePath);
	std::string adminError;
	if (!fAdminStore->Open(fConfig.databasePath, &adminError, VeskUserStore::kCheckpointElsewhere)
		|| !fAdmin->Start([this](const std::vector<std::string>& command, FILE* out,
							  FILE* err) { return _Administer(command, out, err); },
			&adminError)) {
		fprintf(stderr, "vesk-server: no administration commands while it serves: %s\n",
			adminError.c_str());
		fAdmin.reset();
	}
	fStopCheckpoints = false;
	fCheckpointer = std::thread([this] { _Checkpoints(); });
	fRunning = true;
	return true;
}

int
VeskLoginServer::_Administer(const std::vector<std::string>& command, FILE* out, FILE* err)
{
	// Writes take the shards' lock, so that none of them waits in SQLite's busy handler; reads
	// (a check, a copy) run beside them.
	std::unique_lock<std::mutex> guard;
	if (command[0] == "add-user" || command[0] == "remove-user")
		guard = std::unique_lock<std::mutex>(fCore->WriteLock());
	return UserAdmin::Perform(*fAdminStore, fConfig.databasePath, command, out, err);
}

void
VeskLoginServer::Stop()
{
	if (!fRunning)
		return;
	fRunning = false;
	if (fAdmin != nullptr)
		fAdmin->Stop();
	for (auto& shard : fShards)
		shard->Stop();
	fWorkers->Stop();
	{
		std::lock_guard<std::mutex> guard(fCheckpointLock);
		fStopCheckpoints = true;
	}
	fCheckpointWake.notify_all();
	fCheckpointer.join();

	VeskUserStore store;
	std::string error;
	if (!store.Open(fConfig.databasePath, &error))
		fprintf(stderr, "vesk-server: %s; undelivered messages are lost\n", error.c_str());
	store.SetWriteLock(&fCore->WriteLock());
	OutputQueue out;
	PacketDispatcher dispatcher(*fCore, store, out);
	int64 now = ServerCore::Now();
	for (const SessionRef& session : fCore->Sessions().All())
		dispatcher.EndSession(session, PacketDispatcher::kStopped, now);
	dispatcher.CommitBatch();
	out.Flush(fShards.front()->Socket());
}

void
VeskLoginServer::_ReleaseDatabase()
{
	if (fDatabaseLock >= 0)
		close(fDatabaseLock);
	fDatabaseLock = -1;
}

void
VeskLoginServer::_Checkpoints()
{
	// Exactly the 15 characters Linux allows; a longer name would be refused.
	pthread_setname_np(pthread_self(), "vesk-checkpoint");
	VeskUserStore store;
	std::string error;
	if (!store.Open(fConfig.databasePath, &error)) {
		// Not fatal: the server goes on without this thread's periodic checkpoints.
		fprintf(stderr, "vesk-server: %s; the log is copied back only at exit\n", error.c_str());
		return;
	}
	std::unique_lock<std::mutex> guard(fCheckpointLock);
	while (!fStopCheckpoints) {
		// Ends after a second, on Stop's notification, or early for no reason, which costs just
		// one extra checkpoint. When Stop interrupts the wait, a last checkpoint still runs before
		// the flag is tested.
		fCheckpointWake.wait_for(guard, std::chrono::seconds(1));
		// Released during the disk work, so that Stop can set the flag without waiting for it.
		guard.unlock();
		store.Checkpoint();
		guard.lock();
	}
}

uint16
VeskLoginServer::Port() const
{
	// 0 until Start has opened a shard.
	return fShards.empty() ? 0 : fShards.front()->Port();
}

const ServerConfig&
VeskLoginServer::Config() const
{
	// Holds the counts as adjusted by the constructor, but the port as it was asked for: when that
	// was 0, Port tells the real one.
	return fConfig;
}

const ServerStatistics&
VeskLoginServer::Statistics() const
{
	return fCore->Statistics();
}

size_t
VeskLoginServer::OnlineCount() const
{
	return fCore->Sessions().Count();
}

int
VeskLoginServer::ReceiveBuffer() const
{
	return fShards.empty() ? 0 : fShards.front()->ReceiveBuffer();
}

std::vector<LoginTiming>
VeskLoginServer::RecentLogins() const
{
	// There are no workers before Start creates them, and the list is then empty.
	return fWorkers != nullptr ? fWorkers->RecentLogins() : std::vector<LoginTiming>();
}
