/*
 * Runs one receive thread around a poll on its socket and a wake pipe. Datagrams go from recvmmsg
 * through the size check and the rate limiter to the dispatcher; each batch is then committed and
 * its output flushed, in that order, because the commit is what releases the held
 * acknowledgements. Between batches a tick takes in adopted sessions, retransmits and ends the
 * silent ones. Open comes first, then Start, then Stop; other threads reach the running loop
 * through Adopt's locked list and the stop flag.
 */
#include "ServerShard.h"

#include "ServerCore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Ten seconds in microseconds, the unit of ServerCore::Now.
const int64 kPruneInterval = 10000000;

int64
microseconds(std::chrono::milliseconds value)
{
	return std::chrono::duration_cast<std::chrono::microseconds>(value).count();
}

} // namespace

ServerShard::ServerShard(ServerCore& core, int index) :
	fCore(core),
	fIndex(index),
	fSocket(-1),
	fWake(-1),
	fWakeWrite(-1),
	fStopping(false),
	fDispatcher(core, fStore, fOut),
	fLimiter(core.Config().rateLimit, core.Config().rateBurst),
	fNextTick(0),
	fNextPrune(0),
	fBuffers(kBatch * kDatagramSize),
	fAddresses(kBatch),
	fVectors(kBatch),
	fMessages(kBatch)
{
}

ServerShard::~ServerShard()
{
	// The thread polls and reads these descriptors, so it has to be joined before they are closed.
	Stop();
	if (fSocket >= 0)
		close(fSocket);
	if (fWake >= 0)
		close(fWake);
	if (fWakeWrite >= 0)
		close(fWakeWrite);
}

bool
ServerShard::Open(const sockaddr_in& address, std::string* error)
{
	fSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (fSocket < 0) {
		*error = std::string("socket: ") + strerror(errno);
		return false;
	}
	int on = 1;
	// This has to precede bind: several sockets can share the port only if each has set it by
	// then.
	setsockopt(fSocket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
	// Bursts of hundreds of datagrams must wait in the kernel rather than be dropped. Without the
	// right to exceed net.core.rmem_max the kernel gives what it allows.
	int size = fCore.Config().receiveBuffer;
	if (setsockopt(fSocket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
		setsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
	setsockopt(fSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
	if (bind(fSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
		*error = std::string("bind: ") + strerror(errno);
		return false;
	}
	int pipeFds[2];
	if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
		*error = std::string("pipe: ") + strerror(errno);
		return false;
	}
	fWake = pipeFds[0];
	fWakeWrite = pipeFds[1];
	return true;
}

uint16
ServerShard::Port() const
{
	sockaddr_in address = {};
	socklen_t length = sizeof(address);
	if (getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
		return 0;
	return ntohs(address.sin_port);
}

int
ServerShard::ReceiveBuffer() const
{
	int size = 0;
	socklen_t length = sizeof(size);
	getsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &size, &length);
	return size;
}

bool
ServerShard::Start(std::string* error)
{
	if (!fStore.Open(fCore.Config().databasePath, error, VeskUserStore::kCheckpointElsewhere))
		return false;
	fStore.SetWriteLock(&fCore.WriteLock());
	// Slot i keeps its place in fBuffers for the life of the thread (slot 3 starts at byte 6144),
	// so fBuffers must not be resized after this.
	for (int i = 0; i < kBatch; i++) {
		fVectors[i].iov_base = fBuffers.data() + i * kDatagramSize;
		fVectors[i].iov_len = kDatagramSize;
	}
	fThread = std::thread([this] { _Run(); });
	return true;
}

void
ServerShard::Stop()
{
	if (!fThread.joinable())
		return;
	// The flag is set before the byte is written, so a thread woken by the byte finds it set.
	fStopping.store(true);
	_Wake();
	fThread.join();
}

void
ServerShard::Adopt(const SessionRef& session)
{
	std::lock_guard<std::mutex> guard(fAdoptLock);
	fAdopted.push_back(session);
}

void
ServerShard::_Flush()
{
	uint64 failed = 0;
	fOut.Flush(fSocket, &failed);
	if (failed > 0)
		fCore.Statistics().Add(kSendFailures, failed);
}

void
ServerShard::_Run()
{
	// Named, so that top and the benchmark tell the receive threads from the password checks.
	std::string name = "vesk-shard-" + std::to_string(fIndex);
	pthread_setname_np(pthread_self(), name.c_str());
	fNextTick = ServerCore::Now();
	fNextPrune = fNextTick + kPruneInterval;
	pollfd fds[2] = { { fSocket, POLLIN, 0 }, { fWake, POLLIN, 0 } };
	while (!fStopping.load(std::memory_order_relaxed)) {
		int64 now = ServerCore::Now();
		// Rounded up to whole milliseconds: with 1 microsecond left, (1 + 999) / 1000 gives 1,
		// where rounding down would give 0 and spin until the tick.
		int timeout = fNextTick > now ? static_cast<int>((fNextTick - now + 999) / 1000) : 0;
		if (poll(fds, 2, timeout) < 0 && errno != EINTR)
			break;
		if (fds[1].revents != 0) {
			char drained[64];
			// The pipe does not block, so read fails once it is empty and ends the loop; a byte
			// left behind would make every later poll return at once.
			while (read(fWake, drained, sizeof(drained)) > 0) { }
		}
		if (fds[0].revents != 0)
			_ReceiveBatches();
		now = ServerCore::Now();
		bool ticked = now >= fNextTick;
		if (ticked) {
			_Tick(now);
			// Counted from now, not from the time that was due, so ticks missed during a long
			// batch are not made up in a burst.
			fNextTick = now + microseconds(fCore.Config().tick);
		}
		// Deletions may wait on every pass but a ticking one, so on a quiet server they are
		// written by the next tick.
		fDispatcher.CommitBatch(!ticked);
		_Flush();
	}
	// The last pass may have left deletions waiting; this commit, with the default argument, does
	// not let them.
	fDispatcher.CommitBatch();
	_Flush();
}

void
ServerShard::_ReceiveBatches()
{
	ServerStatistics& statistics = fCore.Statistics();
	// A bounded number of batches, so that ticks still come under a flood.
	for (int round = 0; round < 64; round++) {
		for (int i = 0; i < kBatch; i++) {
			// The kernel overwrites the name length and the flags, so each header is rebuilt
			// before every call.
			fMessages[i].msg_hdr = {};
			fMessages[i].msg_hdr.msg_name = &fAddresses[i];
			fMessages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
			fMessages[i].msg_hdr.msg_iov = &fVectors[i];
			fMessages[i].msg_hdr.msg_iovlen = 1;
			fMessages[i].msg_len = 0;
		}
		int count = recvmmsg(fSocket, fMessages.data(), kBatch, MSG_DONTWAIT, nullptr);
		if (count <= 0)
			return;
		int64 now = ServerCore::Now();
		statistics.Add(kDatagramsReceived, static_cast<uint64>(count));
		for (int i = 0; i < count; i++) {
			const msghdr& header = fMessages[i].msg_hdr;
			// A datagram longer than its 2048-byte slot arrives cut short; it is counted and
			// dropped rather than parsed in part.
			if ((header.msg_flags & MSG_TRUNC) != 0 || header.msg_namelen != sizeof(sockaddr_in)) {
				statistics.Add(kMalformed);
				continue;
			}
			const sockaddr_in& from = fAddresses[i];
			if (!fLimiter.Allow(from.sin_addr.s_addr, now)) {
				statistics.Add(kRateLimited);
				continue;
			}
			fDispatcher.Handle(static_cast<const uint8*>(fVectors[i].iov_base),
				fMessages[i].msg_len, from, fIndex, now);
		}
		fDispatcher.CommitBatch(true);
		_Flush();
		// A batch that is not full has emptied the socket; anything arriving later wakes the next
		// poll.
		if (count < kBatch)
			return;
	}
}

void
ServerShard::_Tick(int64 now)
{
	{
		std::lock_guard<std::mutex> guard(fAdoptLock);
		fOwned.insert(fOwned.end(), fAdopted.begin(), fAdopted.end());
		fAdopted.clear();
	}
	const ServerConfig& config = fCore.Config();
	int64 idle = microseconds(config.idleTimeout);
	uint64 retransmissions = 0;
	size_t kept = 0;
	// Closes the gaps in place: if the second of three sessions has ended, the third moves to
	// index 1 and kept ends at 2. No lock is needed, as only this thread touches fOwned.
	for (size_t i = 0; i < fOwned.size(); i++) {
		SessionRef session = fOwned[i];
		if (session->Ended())
			continue;
		if (now - session->LastHeard() > idle)
			fDispatcher.EndSession(session, PacketDispatcher::kTimedOut, now);
		else if (!session->Retransmit(now, fOut, config, &retransmissions))
			fDispatcher.EndSession(session, PacketDispatcher::kUnanswered, now);
		else
			fOwned[kept++] = session;
	}
	fOwned.resize(kept);
	// The loose packets are shared by all shards, so one shard alone tends them, and likewise the
	// failed-login limit below.
	if (fIndex == 0)
		fCore.Loose().Retransmit(now, fOut, config, &retransmissions);
	if (retransmissions > 0)
		fCore.Statistics().Add(kRetransmissions, retransmissions);
	if (now >= fNextPrune) {
		fLimiter.Prune(now);
		if (fIndex == 0)
			fCore.FailedLogins().Prune(now);
		fNextPrune = now + kPruneInterval;
	}
}

void
ServerShard::_Wake()
{
	char one = 1;
	if (fWakeWrite >= 0 && write(fWakeWrite, &one, 1) < 0)
		return;
}
