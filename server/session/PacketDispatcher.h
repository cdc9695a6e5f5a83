#ifndef PACKET_DISPATCHER_H
#define PACKET_DISPATCHER_H

// What the login server does with each client packet, and with a login once its password has been
// checked: acknowledgements, sessions, presence notices, relaying and storing messages, searches.
// One per thread (each shard and each password worker), with that thread's store connection and
// output queue; the state it acts on is shared through ServerCore.

#include "ServerCore.h"
#include "VeskClientPacket.h"
#include "VeskServerPacket.h"

#include <netinet/in.h>
#include <string>

class OutputQueue;
class VeskUserStore;
struct LoginJob;
struct UserRecord;

class PacketDispatcher {
public:
	enum EndReason { kLoggedOut, kTimedOut, kUnanswered, kReplaced, kStopped };

	PacketDispatcher(ServerCore& core, VeskUserStore& store, OutputQueue& out);

	// A datagram a shard received, already past the rate limit.
	void Handle(const uint8* data, size_t size, const sockaddr_in& from, int shard, int64 now);

	// The password check is done (user null: no such UIN).
	void FinishLogin(const LoginJob& job, const UserRecord* user, bool passwordOk, int64 now);
	void FinishRegistration(const LoginJob& job, int64 now);
	// The user's record could not be read: not a failed login; the client is asked to try again.
	void LoginUnreadable(const LoginJob& job, const std::string& reason);

	// Takes the user off line: tells the watchers when this was the user's current session and
	// keeps what was relayed to the user but never acknowledged for the next login.
	void EndSession(const SessionRef& session, EndReason reason, int64 now);

	// Commits the batch of store writes this thread made, then lets out the acknowledgements of
	// the packets that wrote. A failed commit sends none of them: those packets are forgotten, so
	// their senders' next copies are acted on. The deletions of acknowledged rows are written by
	// whichever connection commits next; with deletesMayWait, a batch with nothing else to write
	// leaves them for the next one that has, or for the next tick.
	void CommitBatch(bool deletesMayWait = false);

	// Wider than the client's own limit for a text: what fits in the datagram the client reads.
	static const size_t kMaxRelayedText;
	static const int kSearchLimit = 40;

private:
	void _Login(const sockaddr_in& from, int shard, int64 now);
	void _Register(const sockaddr_in& from, int shard, int64 now);
	bool _Command(const SessionRef& session, uint16 command, int64 now);
	void _Acknowledge(const sockaddr_in& to);
	void _GoAway(const sockaddr_in& to, uint32 uin);
	void _NotConnected(const sockaddr_in& to, uint32 uin);
	void _Refuse(const sockaddr_in& to, uint16 command, uint32 uin);

	void _SendBuilt(const SessionRef& to, int64 now);
	void _Authorized(const SessionRef& owner, uint32 watcher, bool allowed, int64 now);
	std::string _AddedNotice(uint32 adder);
	void _SendOnline(const SessionRef& to, const SessionRef& about, int64 now);
	void _AnnounceOnline(const SessionRef& session, int64 now);
	void _AnnounceOffline(uint32 uin, int64 now);
	void _StatusChanged(const SessionRef& session, uint32 old, int64 now);
	void _ContactsAdded(const SessionRef& session, const std::vector<uint32>& contacts, int64 now);

	bool _Relay(const SessionRef& session, const ClientMessageFields& message, int64 now);
	void _DeliverStored(const SessionRef& session, int64 afterId, int64 now);
	void _SearchUIN(const SessionRef& session, uint32 sought, uint16 searchId, int64 now);
	void _SearchUser(
		const SessionRef& session, const SearchFields& fields, uint16 searchId, int64 now);
	void _SendFound(const SessionRef& session, const UserRecord& user, uint16 searchId, int64 now);

	Outgoing _Built() const;
	// The acknowledgement of the packet being handled, to send now or later.
	HeldAck _AcknowledgementOf(const sockaddr_in& to);
	uint64 _Fingerprint() const;

	ServerCore& fCore;
	const ServerConfig& fConfig;
	ServerStatistics& fStatistics;
	VeskUserStore& fStore;
	OutputQueue& fOut;
	VeskClientPacket fPacket;
	VeskServerPacket fBuilder;
	// The packet being handled was a relay whose acknowledgement the recipient's session keeps.
	bool fAckHeld = false;

	// What waits for the batch's commit.
	struct AfterCommit {
		SessionRef session; // whose packet it acknowledges; null for one kept by a session
		uint16 command = 0;
		uint32 sequenceField = 0;
		HeldAck ack;
		// False for a packet that wrote nothing, held only to keep its client's answers in order:
		// it is acknowledged whether the commit succeeds or not.
		bool wrote = true;
	};

	std::vector<AfterCommit> fAcksAfterCommit;
	std::vector<std::pair<SessionRef, int64>> fRelaysStored; // recipient, row
};

#endif // PACKET_DISPATCHER_H
