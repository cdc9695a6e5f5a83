#ifndef SERVER_SHARD_H
#define SERVER_SHARD_H

// One receive thread of the login server with a UDP socket of its own on the shared port
// (SO_REUSEPORT: the kernel keeps each client on one socket, so the shards need no lock to share
// the work). It reads datagrams in batches with recvmmsg, answers each batch with sendmmsg and one
// store transaction, and on its ticks retransmits and times out the sessions it hears.

#include "AddressRateLimiter.h"
#include "OutputQueue.h"
#include "PacketDispatcher.h"
#include "SessionTable.h"
#include "VeskUserStore.h"

#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

class ServerCore;

class ServerShard {
public:
	ServerShard(ServerCore& core, int index);
	~ServerShard();

	// Binds the socket; port 0 takes a free one (the first shard), the others join it.
	bool Open(const sockaddr_in& address, std::string* error);

	int
	Socket() const
	{
		return fSocket;
	}

	uint16 Port() const;
	// The receive buffer the kernel granted, in bytes.
	int ReceiveBuffer() const;

	bool Start(std::string* error);
	void Stop();

	void Adopt(const SessionRef& session);

	static const int kBatch = 64;
	static const size_t kDatagramSize = 2048;

private:
	void _Run();
	void _ReceiveBatches();
	void _Tick(int64 now);
	void _Flush();
	void _Wake();

	ServerCore& fCore;
	const int fIndex;
	int fSocket;
	int fWake; // a pipe: its read end in the poll, written to stop the thread
	int fWakeWrite;
	std::thread fThread;
	std::atomic<bool> fStopping;

	VeskUserStore fStore;
	OutputQueue fOut;
	PacketDispatcher fDispatcher;
	AddressRateLimiter fLimiter;

	std::mutex fAdoptLock;
	std::vector<SessionRef> fAdopted;
	std::vector<SessionRef> fOwned;
	int64 fNextTick;
	int64 fNextPrune;

	std::vector<uint8> fBuffers;
	std::vector<sockaddr_in> fAddresses;
	std::vector<iovec> fVectors;
	std::vector<mmsghdr> fMessages;
};

#endif // SERVER_SHARD_H
