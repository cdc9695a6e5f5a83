#ifndef CLIENT_SESSION_H
#define CLIENT_SESSION_H

// One logged-in user: where the user is, what the login announced, and our packets on their way
// to the user. Every packet we send is numbered from the session's own counter when it leaves the
// queue, kept until the client acknowledges it and retransmitted meanwhile. At most `window` are in
// flight; the rest wait in order. A waiting packet marked as a barrier leaves only when everything
// before it has been acknowledged. Any thread may send to a session; the session's lock guards the
// queue, and only the session's own shard takes its acknowledgements and retransmits.

#include "VeskClientPacket.h"

#include <array>
#include <atomic>
#include <bitset>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class OutputQueue;
struct ServerConfig;

// An acknowledgement to a sender that waits until the recipient's queue has room again. Made for
// every relay, held for few: it lives on the stack until then.
struct HeldAck {
	sockaddr_in to;
	std::array<uint8, 32> bytes;
	size_t size = 0;
	int64 storedId = 0; // the relay it acknowledges, as stored for its recipient
};

struct Outgoing {
	std::vector<uint8> bytes; // a version-3 packet; its sequence is written when it is numbered
	bool barrier = false;
	int64 storedId = 0; // a stored message, deleted from the store once acknowledged
	// A relayed message, stored for the next login should the user never acknowledge it.
	bool relay = false;
	uint32 sender = 0;
	uint16 type = 0;
	std::string text;
	int64 sent = 0;
};

class ClientSession {
public:
	enum SendResult { kQueued, kQueuedAckHeld, kFull, kEnded };

	ClientSession(
		uint32 uin, const sockaddr_in& address, const LoginFields& login, int shard, int64 now);

	uint32
	UIN() const
	{
		return fUIN;
	}

	const sockaddr_in&
	Address() const
	{
		return fAddress;
	}

	uint64
	AddressKey() const
	{
		return KeyOf(fAddress);
	}

	static uint64 KeyOf(const sockaddr_in& address);

	int
	Shard() const
	{
		return fShard;
	}

	uint32
	LoginTime() const
	{
		return fLoginTime;
	}

	uint16
	TCPPort() const
	{
		return fTCPPort;
	}

	uint8
	ConnectionFlag() const
	{
		return fConnectionFlag;
	}

	uint32
	Status() const
	{
		return fStatus.load(std::memory_order_relaxed);
	}

	void
	SetStatus(uint32 status)
	{
		fStatus.store(status, std::memory_order_relaxed);
	}

	// An invisible user is shown off line to everyone.
	bool
	Visible() const
	{
		return (Status() & kInvisibleBit) == 0;
	}

	static const uint32 kInvisibleBit = 0x100;

	// A user who must be asked before being added is seen on line, with their address, only by
	// those they have authorised.
	void SetAuthorization(bool required, const std::vector<uint32>& allowed);
	void Authorize(uint32 watcher, bool allowed);
	bool MaySee(uint32 watcher);

	// The user's client told that contact "you were added" itself; the add that follows needs no
	// notice of the server's. True once for each noted one.
	void NoteAddedNotice(uint32 contact);
	bool TakeAddedNotice(uint32 contact);

	bool
	Ended() const
	{
		return fEnded.load(std::memory_order_acquire);
	}

	// Marks the session ended and hands back the relayed messages the user never acknowledged;
	// *alreadyEnded tells a second call, which hands back nothing.
	std::vector<Outgoing> End(bool* alreadyEnded);
	// After End: the acknowledgements still held, for relays that End handed back to be stored.
	std::vector<HeldAck> TakeHeldAcks();

	// force: presence and replies are never held back; only relays respect the queue's limit.
	// A relay given its sender's acknowledgement keeps it (kQueuedAckHeld) while the queue is
	// long, and sends it once the queue has shrunk; otherwise the caller acknowledges at once.
	SendResult Send(Outgoing&& item, OutputQueue& out, int64 now, const ServerConfig& config,
		bool force, HeldAck* ack = nullptr);
	// Forgets the acknowledged packet and lets waiting ones go; the stored message id it carried,
	// 0 for none, and *relay whether it was a relay (stored only until now) or a message that
	// waited for the user's login.
	int64 Acknowledge(uint16 sequence, OutputQueue& out, int64 now, const ServerConfig& config,
		bool* relay = nullptr);
	// The relay's row was rolled back: it is stored again should the session end before the user
	// acknowledges it, and the sender's acknowledgement held for it is dropped (the sender sends
	// it again).
	void Unstore(int64 storedId);
	// Transmits again what is due; false once a packet has used all its transmissions.
	bool Retransmit(int64 now, OutputQueue& out, const ServerConfig& config, uint64* count);

	// Client packets seen before (their acknowledgement was lost) are acknowledged but not acted
	// on.
	bool IsRepeat(uint16 command, uint32 sequenceField);
	void MarkSeen(uint16 command, uint32 sequenceField);
	// A packet neither acted on nor acknowledged (a relay held back): the client sends it again,
	// maybe long after hundreds of newer ones, and it is then new, not a repeat.
	void MarkRefused(uint16 command, uint32 sequenceField);
	// Undoes MarkSeen for a packet whose effect was rolled back: its next copy is acted on.
	void Forget(uint16 command, uint32 sequenceField);

	void
	Heard(int64 now)
	{
		fLastHeard.store(now, std::memory_order_relaxed);
	}

	int64
	LastHeard() const
	{
		return fLastHeard.load(std::memory_order_relaxed);
	}

	// True once: stored messages are delivered after the first of the post-login packets.
	bool TakeStoredDelivery();

	// Messages stored before this id were stored before the login; later ones reach the session
	// as relays.
	int64
	StoredBefore() const
	{
		return fStoredBefore;
	}

	void
	SetStoredBefore(int64 id)
	{
		fStoredBefore = id;
	}

	// The last stored message of the page being delivered: its acknowledgement brings the next
	// page. 0 when no more are to come.
	int64
	PageLast() const
	{
		return fPageLast.load(std::memory_order_relaxed);
	}

	void
	SetPageLast(int64 id)
	{
		fPageLast.store(id, std::memory_order_relaxed);
	}

private:
	struct InFlightPacket {
		Outgoing item;
		int transmissions = 0;
		int64 deadline = 0;
	};

	// Called with fLock held.
	void _Pump(OutputQueue& out, int64 now, const ServerConfig& config);
	void _Transmit(uint16 sequence, InFlightPacket& packet, OutputQueue& out, int64 now,
		const ServerConfig& config);

	const uint32 fUIN;
	const sockaddr_in fAddress;
	const int fShard;
	const uint32 fLoginTime;
	const uint16 fTCPPort;
	const uint8 fConnectionFlag;
	std::atomic<uint32> fStatus;
	std::atomic<bool> fEnded;
	std::atomic<int64> fLastHeard;
	std::atomic<bool> fStoredDelivered;

	std::mutex fLock;
	uint16 fNextSequence;
	std::deque<Outgoing> fWaiting;
	std::vector<HeldAck> fHeldAcks;
	std::unordered_map<uint16, InFlightPacket> fInFlight;
	// Deadlines in the order they were set; an entry whose packet has gone or moved on is skipped.
	std::deque<std::pair<int64, uint16>> fDeadlines;

	// The client numbers its packets with one counter per login: a window of the last 1024
	// numbers tells a repeat. A number older than that was acted on, unless we refused it: those
	// are remembered apart, as many as a client can keep waiting. Searches carry only the
	// counter's low byte and the search id, so the last few of them are remembered whole.
	static const uint32 kSeenWindow = 1024;
	static const size_t kRefusedRemembered = 8192;
	uint32 fHighestSeen;
	std::bitset<kSeenWindow> fSeen;
	std::unordered_set<uint32> fRefused;
	std::deque<uint32> fRefusedOrder;
	std::deque<uint32> fSeenSearches;

	int64 fStoredBefore = 0;
	std::atomic<int64> fPageLast { 0 };

	std::mutex fAuthorizationLock;
	bool fAuthorizationRequired = false;
	std::unordered_set<uint32> fAuthorized;
	std::unordered_set<uint32> fAddedNoticed; // also under fAuthorizationLock
};

#endif // CLIENT_SESSION_H
