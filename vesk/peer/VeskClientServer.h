#ifndef VESK_CLIENT_SERVER_H
#define VESK_CLIENT_SERVER_H

// This client's end of direct messaging: it accepts connections on the TCP port the login
// announced, keeps a table of the peers the server reported on line, opens a connection to a peer
// when a message is sent directly, acknowledges incoming messages and waits for the
// acknowledgements of its own. Received messages go to the target loop as MSG_MESSAGE_RECEIVED.
//
// Only peers the server reported are talked to: an incoming connection must name a recorded UIN
// in its CHANNEL_INIT and come from that entry's address, and every packet on it must carry that
// UIN as its sender. Anyone else who reaches the port is closed. A peer that hangs up keeps its
// entry, so its next connection is taken; only the server's off-line notice forgets it.

#include "VeskPeerPacket.h"

#include <Looper.h>
#include <OS.h>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class BMessage;

// One row of the peer table.
struct VeskPeerEntry {
	uint32 uin; // 0xFFFFFFFF marks a free entry
	uint32 ip; // network byte order, as the server reported it
	uint16 port; // host byte order
	int32 sock; // the open connection's socket, -1 when none
	int16 expected; // 2 while a length word is awaited, else the body size being read
	uint8 flag; // the connection flag the server reported; 4 for a peer that connected to us
	uint8 state; // 0xFF no connection, 1 connection open
};

const int32 kMaxPeers = 100;
const uint32 kFreePeer = 0xFFFFFFFF;
const uint8 kPeerUnconnected = 0xFF;
const uint8 kPeerConnected = 1;
// The only connection flag that means the peer takes direct connections.
const uint8 kPeerDirectFlag = 4;

// The channel's timings; the defaults are what a user of the protocol expects. Tests shorten them.
struct VeskClientServerTimings {
	bigtime_t ackWait = 60000000; // a sent message counts as lost after this
	bigtime_t initWait = 1000000; // an accepted connection must send its CHANNEL_INIT within this
	bigtime_t connectWait = 10000000;
	bigtime_t sendWait = 5000000; // a send that cannot go on for this long fails
	int32 maxPending = 16; // accepted connections still owing their CHANNEL_INIT
	// Of those, from one address: a host that keeps silent connections open cannot take every
	// slot from the peers.
	int32 maxPendingPerAddress = 4;
};

class VeskClientServer : public BLooper {
public:
	VeskClientServer(BLooper* target, int listenSock, uint16 port, int32 ip,
		const VeskClientServerTimings& timings = VeskClientServerTimings());
	virtual ~VeskClientServer();

	virtual void MessageReceived(BMessage* message);
	// Closes the listening socket and every connection, stops both threads and returns once
	// they and every sender have left. Later sends fail at once.
	virtual void Disconnect();

	void SetUIN(uint32 uin);
	// 0, or -1 when the table is full. A re-recorded entry loses its connection.
	int32 AddClient(uint32 uin, int32 ip, int16 port, int8 flag);
	void RemoveClient(uint32 uin);
	void RemoveClientByNr(int index);
	int32 GetExisting(uint32 uin);
	int32 GetNextAvailable();

	// 0 when the peer acknowledged the message, -1 otherwise. The text is already in the
	// network code page.
	int32 SendTCPMessage(uint32 uin, const char* text);
	// A connected socket that has sent its CHANNEL_INIT, or -1.
	int32 InitTCPChannel(int index);
	// A new buffer (delete[]) holding a packet from this client, or NULL.
	char* CreateMsgPacket(short* outLength, short command, short type, short status, int8 flag,
		int32 sequence, const char* text);
	bool IsAckReceived(int32 sequence);
	// Closes every connection; the entries stay known.
	void CloseAll();

	// A copy of one entry; false for an index outside the table.
	bool GetPeer(int index, VeskPeerEntry* out);

	// Accepted connections still waiting for their CHANNEL_INIT.
	int32
	CountPendingConnections() const
	{
		return fPendingCount;
	}

protected:
	struct NoThreads { };

	// Starts neither the listen nor the receive thread: the caller plays their parts through
	// _ReadPending and _Receive on sockets of its own, one call at a time.
	VeskClientServer(
		BLooper* target, uint16 port, int32 ip, const VeskClientServerTimings& timings, NoThreads);

	// An accepted connection still owing its CHANNEL_INIT.
	struct Pending {
		int sock;
		uint32 from; // source address, network byte order
		bigtime_t deadline;
		uint8 block[2 + kChannelInitLength];
		size_t have;
	};

	// Reads what the connection sent; false once it was taken into the table or closed.
	bool _ReadPending(Pending& pending);
	// Reads what the entry's connection sent, if it has one.
	void _Receive(int index);

private:
	struct Connection;

	static status_t _ListenEntry(void* data);
	static status_t _RecvEntry(void* data);
	void ListenToClients();
	void WaitForData();
	// False when the process is out of descriptors and accepting should pause.
	bool _AcceptPending(std::vector<Pending>& pending);
	void AcceptConnection(int sock, uint32 from, const uint8* block);
	void ReceiveData(int index, const std::shared_ptr<Connection>& connection);
	void HandleData(
		const uint8* body, size_t size, int index, const std::shared_ptr<Connection>& connection);

	// The loop lock, given up when the channel is stopping so no thread hangs on it.
	bool _LockTable();
	// The first entry with that UIN (kFreePeer: the first free one); the lock is held.
	int32 _Find(uint32 uin) const;
	void _FreeEntry(int index);
	void _CloseConnection(int index);
	void _Install(int index, int sock);
	void _WakeReceiver();
	void _AddAck(uint32 uin, int32 sequence);
	ssize_t _SendAll(int sock, const uint8* data, size_t size);
	ssize_t _SendOn(const std::shared_ptr<Connection>& connection, const std::vector<uint8>& data);
	// Posts the message to be stored; its acknowledgement goes out on the connection once the
	// target answers that it is on disk (_EventStored).
	void _PostReceived(uint32 uin, const char* text, int32 ticket);
	void _EventStored(BMessage* message);

	VeskPeerEntry fPeers[kMaxPeers];
	// Parallel to fPeers: the open connection that owns the socket. Closing shuts the socket
	// down at once but frees the descriptor only when no thread still uses it, so a number in
	// use is never handed to a new connection underneath a reader or sender.
	std::shared_ptr<Connection> fConnections[kMaxPeers];
	BLooper* fTarget;
	uint16 fTCPPort;
	std::atomic<int32> fListenSock;
	int32 fIP;
	std::atomic<uint32> fUIN;
	std::atomic<int32> fSequence;
	int32 fAcks[10];
	thread_id fRecvThread;
	thread_id fListenThread;

	VeskClientServerTimings fTimings;
	// Readable once Disconnect began; every wait of a sender watches it.
	int fStopFd;
	// Written when the table gains or loses a connection, so the receiver polls the new set.
	int fWakeFd;
	std::atomic<bool> fClosing;
	std::atomic<int32> fPendingCount;

	// Guards fAcks and fWaiting; senders sleep on fAckChanged.
	std::mutex fAckLock;
	std::condition_variable fAckChanged;
	// (UIN, sequence) pairs senders wait for, and whether they came. Keyed by the sender too, so
	// one peer cannot acknowledge what was sent to another, and kept apart from the table of
	// the ten newest, which concurrent senders could overrun.
	std::map<std::pair<uint32, int32>, bool> fWaiting;

	// Senders inside SendTCPMessage; Disconnect waits for them.
	int32 fSenders;
	std::mutex fSendersLock;
	std::condition_variable fSendersDone;
	std::once_flag fDisconnectOnce;

	// Received messages waiting to be stored before they are acknowledged, by ticket; guarded
	// by fAckLock. The connection is weak: one closed meanwhile gets no acknowledgement.
	struct HeldAck {
		std::weak_ptr<Connection> connection;
		uint8 flag;
		int32 sequence;
	};

	std::map<int32, HeldAck> fHeldAcks;
	int32 fNextTicket;
};

#endif // VESK_CLIENT_SERVER_H
