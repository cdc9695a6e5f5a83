#ifndef VESK_SERVER_H
#define VESK_SERVER_H

// The session with the ICQ login server: a loop of its own that connects (the UDP socket to the
// server and the TCP socket other clients reach us on), numbers outgoing packets, delivers each
// reliably, receives on the "SelectThread", keeps the session alive and logs in and out. Results
// reach the target loop as internal messages.

#include "RecentSequences.h"

#include <Looper.h>
#include <Messenger.h>
#include <OS.h>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

class BMessage;
class VeskClientServer;
class VeskPacket;
class VeskServerPacketReader;
class VeskTimeSource;

// The session's timings; the defaults are the protocol's. Tests shorten them, or give a time
// source of their own to decide when waits run out.
struct VeskServerTimings {
	bigtime_t ackWait = 5000000; // per transmission
	int32 transmissions = 5;
	bigtime_t keepAliveInterval = 100000000;
	bigtime_t receivePass = 1000000; // the receive thread wakes at least this often
	VeskTimeSource* clock = nullptr; // the system clock when null; not owned
};

const char* const kDefaultServerHost = "127.0.0.1";
const uint16 kDefaultServerPort = 4000;

const int32 kSearchSlots = 10;
const uint16 kNoSearch = 0xFFFF;
// Own details are kept in buffers of these sizes.
const size_t kNickSize = 64;
const size_t kNameSize = 64;
const size_t kEmailSize = 128;

class VeskServer : public BLooper {
public:
	VeskServer(BLooper* target, const VeskServerTimings& timings = VeskServerTimings());
	virtual ~VeskServer();

	virtual void MessageReceived(BMessage* message);
	// Disconnects first: the connect and receive threads call this object's virtual methods, so
	// they must be gone before any destructor starts.
	virtual void Quit();

	virtual bool Connect(const char* host = kDefaultServerHost, uint16 port = kDefaultServerPort);
	virtual void Disconnect();
	virtual void Login(uint32 uin, const char* password, int32 status);
	virtual void Logout();
	virtual thread_id SendMessage(uint32 to, const char* text, bool direct);
	// The pieces of one long text, sent one after another by one thread so that they arrive in
	// order. When one fails, it and every later piece are reported in one failure message (its
	// "msg" strings in order) and not tried, so that sending them again keeps the order.
	thread_id SendMessages(uint32 to, const std::vector<std::string>& texts, bool direct);
	// Through the server; reports MSG_SERVER_MESSAGE_SENT or MSG_SERVER_MESSAGE_FAILED (with the
	// URL as "msg") like SendMessage.
	virtual thread_id SendUrl(uint32 to, const char* url, const char* description);
	virtual void SetStatus(int32 status);
	virtual void SendContactList(int count, const uint32* uins);
	virtual thread_id RequestToAdd(uint32 to, const char* reason);
	virtual void AllowUserAdd(uint32 to);
	virtual void DenyUserAdd(uint32 to, const char* reason);
	virtual void AddContact(uint32 uin);
	virtual void EndSearch(uint16 id);

	// Search identifier, or -1 when all slots are taken. A null replyTo means the target.
	int32 SearchUIN(uint32 sought, BLooper* replyTo);
	int32 SearchUser(
		const char* nick, const char* first, const char* last, const char* email, BLooper* replyTo);

	// Sends once at once, then retransmits on a thread of its own until acknowledged; takes the
	// packet. Virtual so that a harness can keep the dispatcher from starting senders.
	virtual thread_id SendPacket(VeskPacket* packet);
	int32 SendPacketLoop(VeskPacket* packet);
	VeskPacket* ReceivePacket();

	const char*
	GetNick() const
	{
		return fNick;
	}

	uint32
	GetUIN() const
	{
		return fUIN;
	}

	int32
	GetStatus() const
	{
		return fStatus;
	}

	bool
	IsConnected() const
	{
		return fConnected;
	}

	// The address other clients reach us on, as the login packet carries it.
	uint16
	GetTCPPort() const
	{
		return fTCPPort;
	}

	int32
	GetIP() const
	{
		return fIP;
	}

	static void PrintPacket(const VeskPacket* packet);

	// Relayed and stored messages: decodes the text (MessageFields) and posts its event.
	void ProcessMessage(uint32 uinFrom, int16 type, char* text);

protected:
	// Everything the server sends, on the session loop's thread; the caller deletes the packet.
	virtual void HandlePacket(VeskPacket* packet);

private:
	static status_t _ConnectorThread(void* data);
	static status_t _ListenThread(void* data);
	static status_t _SendPacketThread(void* data);
	static status_t SendMessageThread(void* data);
	static status_t SendUrlThread(void* data);
	static status_t SendTCPMessageThread(void* data);

	void InitServer();
	void ConnectToServer();
	void ListenToServer();
	int32 _NextNumber();
	void _SendAck(uint16 sequence);
	void _AddAck(uint16 sequence);
	void _EventStored(BMessage* message);
	bool _AckWithheld(uint16 sequence) const;
	bool _HasAckLocked(uint16 sequence) const;
	void _Prepare(VeskPacket* packet);
	int32 _Deliver(
		VeskPacket* packet, uint16 command, uint16 sequence, uint32 generation, bool sentOnce);
	void _Transmit(const VeskPacket* packet);
	void _HandleConnected(BMessage* message);
	void _PassOn(BMessage* message);
	void _LoginReply(VeskPacket* packet);
	void _Dispatch(VeskPacket* packet, uint16 command);
	void _MultiPacket(const VeskServerPacketReader& reader);
	void _UserFound(const VeskServerPacketReader& reader);
	void _SearchDone(const VeskServerPacketReader& reader);
	void _MessagePacket(const VeskServerPacketReader& reader, bool stored);
	void _TooShort(const char* command);
	void _UserOnline(uint32 uin, uint32 ip, uint16 port, uint8 flag);
	void _UserOffline(uint32 uin);
	void _ContactStatus(uint32 uin, int16 status);
	void _OwnDetailsFound(BMessage* message);
	int32 _TakeSearchSlot(BLooper* replyTo);
	bool _SearchTarget(uint16 id, BMessenger* target);
	void _PostToTarget(BMessage* message);
	void _ReportMessageSent(bool sent, uint32 sentWhat, uint32 failedWhat, uint32 to,
		const std::vector<std::string>& texts, size_t from);
	void _CloseSockets();
	void _SenderStarted();
	void _SenderEnded();

	VeskClientServer* fClientServer;
	// Shared by whoever calls into the channel, taken alone to make or forget it.
	std::shared_mutex fClientLock;
	BLooper* fTarget;
	// Own details, learnt after login; written on the loop, read by RequestToAdd.
	char fNick[kNickSize];
	char fFirst[kNameSize];
	char fLast[kNameSize];
	char fEmail[kEmailSize];
	bool fAllow;
	std::mutex fDetailsLock;
	std::atomic<int32> fSock;
	std::atomic<int32> fListenSock;
	std::atomic<uint32> fUIN;
	std::atomic<int32> fIP;
	std::atomic<int32> fStatus;
	std::atomic<int32> fLoginStatus;
	std::string fHost;
	int32 fAcks[10];
	std::atomic<int32> fCounter;
	uint16 fServerPort;
	std::atomic<uint16> fTCPPort;
	std::atomic<thread_id> fConnectThread;
	std::atomic<thread_id> fListenThread;
	// Search slots; fSearchLock guards them with fNextSearchID. A messenger rather than the
	// loop pointer, so a window that closes without ending its search is never posted to.
	uint16 fSearchIDs[kSearchSlots];
	BMessenger fSearchTargets[kSearchSlots];
	uint16 fNextSearchID;
	std::atomic<uint16> fSelfSearchID;
	std::mutex fSearchLock;
	sem_id fSendSem;
	sem_id fRecvSem;
	std::atomic<bool> fConnected;

	VeskServerTimings fTimings;
	VeskTimeSource* fClock;

	// Guards fAcks and fWaiting; senders sleep on fAckChanged until their number shows up.
	std::mutex fAckLock;
	std::condition_variable fAckChanged;

	// Numbers senders are waiting for, and whether their acknowledgement came. The table of the
	// ten newest alone would lose an acknowledgement pushed out before its sender looked.
	struct Waiting {
		int32 senders = 0;
		bool acknowledged = false;
	};

	std::map<uint16, Waiting> fWaiting;
	// Server packets handled lately in this login, by sequence number: a repeat (our
	// acknowledgement was lost) is acknowledged again but has no second effect.
	RecentSequences fSeen;
	std::atomic<uint32> fLoginCount;
	uint32 fSeenLogin;
	// Depth of the multi-packets being unpacked; inner packets are not acknowledged one by one.
	int32 fInsideMultiPacket;

	// A packet whose events are handed on to be stored is acknowledged once the last of them is
	// on disk, never before: a crash must not lose what the server counts as delivered. Tickets
	// are the loop's own; fCurrentTicket is the packet being handled (-1 outside one).
	struct HeldAck {
		uint16 sequence;
		int32 remaining;
		bool failed;
		uint32 login;
	};

	std::map<int32, HeldAck> fHeldAcks;
	int32 fNextTicket;
	int32 fCurrentTicket;
	int32 fTicketEvents;
	// Packets of this login whose events could not be stored: their repeats stay unanswered too.
	std::set<uint16> fUnstored;
	// Bumped by Disconnect so that senders of the old connection give up at once.
	std::atomic<uint32> fGeneration;
	// Sender threads still running; the destructor waits for them.
	int32 fSenders;
	std::mutex fSendersLock;
	std::condition_variable fSendersDone;
	// Received packets posted to the loop and not yet handled.
	std::set<VeskPacket*> fInFlight;
	std::mutex fInFlightLock;
	// Serialises Connect and Disconnect against each other.
	std::mutex fSessionLock;
	// The contacts sent to the server: only their on-line notices enter the peer table, so a
	// server (or someone posing as it) cannot fill it with strangers.
	std::set<uint32> fContacts;
	std::mutex fContactsLock;
};

#endif // VESK_SERVER_H
