/*
 * Runs the direct TCP channel to peers: it keeps a table of them, opens and accepts connections,
 * and sends text messages and waits for their acknowledgements. The listen thread holds new
 * connections until their CHANNEL_INIT is complete and matches a recorded peer; the receive thread
 * polls the installed ones and turns units into acknowledgements or messages for the target. The
 * looper's lock guards fPeers and fConnections, fAckLock the acknowledgement state, and
 * fSendersLock the count of running senders. Disconnect stops all of this once, in a fixed order.
 */
#include "VeskClientServer.h"

#include "MessageTypes.h"
#include "Messages.h"
#include "VeskPeerPacket.h"
#include "VeskPeerReader.h"
#include "VeskTextConversion.h"

#include <Message.h>
#include <Trace.h>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const BPrivate::TraceArea trace("ClientSvr:\t");

// Waits for a table lock give up after this and look whether the channel is stopping.
const bigtime_t kLockSlice = 100000;
// A full descriptor table is not retried at once, or the listen thread would spin.
const bigtime_t kAcceptPause = 100000;
// At most this many connections are taken from the backlog per pass.
const int32 kAcceptsPerPass = 64;
const size_t kReadChunk = 4096;
// Upper limits for one poll; the wakeup descriptors end it earlier.
const int kEmptyPassMs = 500;
const int kPassMs = 1000;

int
milliseconds_until(bigtime_t when, bigtime_t now)
{
	if (when <= now)
		return 0;
	// Rounded up, so 1,500 microseconds become 2 ms. Rounding down would give 0 in the last
	// partial millisecond and make the caller poll in a tight loop.
	return static_cast<int>((when - now + 999) / 1000);
}

void
set_no_delay(int sock)
{
	// Units are small and each waits for an answer; Nagle would hold them back.
	int on = 1;
	setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

} // namespace

// Held by shared_ptr in the table and by whoever is using the socket. The descriptor is closed
// when the last holder lets go, so its number cannot be reused while another thread still polls or
// writes to it.
struct VeskClientServer::Connection {
	explicit Connection(int socket) :
		sock(socket),
		reader(kMaxPeerUnit)
	{
	}

	~Connection() { close(sock); }

	int sock;
	// Senders and the receive thread's acknowledgements must not interleave their bytes.
	std::mutex sendLock;
	// Touched only by the receive thread.
	VeskPeerReader reader;
};

// The delegated constructor has set up all the state before either thread starts, and fListenSock
// is set before the listen thread reads it.
VeskClientServer::VeskClientServer(BLooper* target, int listenSock, uint16 port, int32 ip,
	const VeskClientServerTimings& timings) :
	VeskClientServer(target, port, ip, timings, NoThreads())
{
	fListenSock = listenSock;
	fListenThread = spawn_thread(_ListenEntry, "listen_thread", B_LOW_PRIORITY, this);
	if (fListenThread >= 0)
		resume_thread(fListenThread);
	fRecvThread = spawn_thread(_RecvEntry, "recv_thread", B_LOW_PRIORITY, this);
	if (fRecvThread >= 0)
		resume_thread(fRecvThread);
}

// Sets up the channel without starting a thread or taking a listening socket.
VeskClientServer::VeskClientServer(
	BLooper* target, uint16 port, int32 ip, const VeskClientServerTimings& timings, NoThreads) :
	BLooper(NULL, B_NORMAL_PRIORITY, 100),
	fTarget(target),
	fTCPPort(port),
	fListenSock(-1),
	fIP(ip),
	fUIN(0),
	fSequence(-1),
	fRecvThread(-1),
	fListenThread(-1),
	fTimings(timings),
	fClosing(false),
	fPendingCount(0),
	fSenders(0),
	fNextTicket(0)
{
	// Filling with 0xFF marks every entry free, as _FreeEntry does later.
	memset(fPeers, 0xFF, sizeof(fPeers));
	memset(fAcks, 0, sizeof(fAcks));
	fStopFd = BPrivate::create_wakeup_fd();
	fWakeFd = BPrivate::create_wakeup_fd();
}

VeskClientServer::~VeskClientServer()
{
	// The wakeup descriptors may go only after this, since threads and senders poll them until
	// they have left.
	Disconnect();
	BPrivate::delete_wakeup_fd(fStopFd);
	BPrivate::delete_wakeup_fd(fWakeFd);
}

void
VeskClientServer::MessageReceived(BMessage* message)
{
	if (message->what == MSG_EVENT_STORED) {
		_EventStored(message);
		return;
	}
	BLooper::MessageReceived(message);
}

// Handles the target's answer to a posted message. The held acknowledgement is removed under
// fAckLock, so a second answer with the same ticket finds nothing, and it is sent after that lock
// is released, because sending can block. An answer without a status counts as a failure, and then
// the peer gets no acknowledgement.
void
VeskClientServer::_EventStored(BMessage* message)
{
	int32 ticket = -1;
	int32 status = B_ERROR;
	if (message->FindInt32(kStoreTicketField, &ticket) != B_OK)
		return;
	message->FindInt32("status", &status);
	HeldAck held;
	{
		std::lock_guard<std::mutex> guard(fAckLock);
		auto found = fHeldAcks.find(ticket);
		if (found == fHeldAcks.end())
			return;
		held = found->second;
		fHeldAcks.erase(found);
	}
	// The held entry does not keep the connection alive; if it has gone meanwhile, this gives NULL
	// and nothing is sent.
	std::shared_ptr<Connection> connection = held.connection.lock();
	if (status != B_OK) {
		trace("Message %ld not acknowledged: it could not be stored\n",
			static_cast<long>(held.sequence));
		return;
	}
	if (connection == NULL || fClosing)
		return;
	std::vector<uint8> ack = VeskPeerPacket::Frame(VeskPeerPacket::Packet(
		fUIN, fIP, fTCPPort, PEER_ACK, ICQ_MSG_TEXT, 0, held.flag, held.sequence, ""));
	if (_SendOn(connection, ack) >= 0)
		trace("Sent message ack...\n");
}

void
VeskClientServer::Disconnect()
{
	std::call_once(fDisconnectOnce, [this] {
		{
			// Set under the lock the senders wait with; otherwise a sender could find fClosing
			// false and begin to wait just after the notification below.
			std::lock_guard<std::mutex> guard(fAckLock);
			fClosing = true;
		}
		fAckChanged.notify_all();
		// Nothing here drains this descriptor, so a connect or send that polls it later gives up
		// as well.
		BPrivate::signal_wakeup_fd(fStopFd);

		// The threads are stopped before the sockets they poll are closed, so that no number
		// is reused underneath them.
		status_t ignored;
		// The caller may hold the looper's lock while it waits here. The threads take that lock
		// through _LockTable, which gives up once fClosing is set, so they can still finish.
		if (fListenThread >= 0) {
			kill_thread(fListenThread);
			wait_for_thread(fListenThread, &ignored);
		}
		if (fRecvThread >= 0) {
			kill_thread(fRecvThread);
			wait_for_thread(fRecvThread, &ignored);
		}

		int listenSock = fListenSock.exchange(-1);
		if (listenSock >= 0) {
			close(listenSock);
			trace("Listen socket %d closed!\n", listenSock);
		}
		CloseAll();

		// Senders use this object's locks and descriptors until they leave, so the call returns
		// only when their count is back to 0.
		std::unique_lock<std::mutex> guard(fSendersLock);
		fSendersDone.wait(guard, [this] { return fSenders == 0; });
	});
}

void
VeskClientServer::SetUIN(uint32 uin)
{
	fUIN = uin;
}

// Records a peer's address, reusing the entry of a known UIN or else the first free one. Returns 0
// on success, not the index, and -1 when the table is full. An existing connection is closed, as
// it belonged to the old details.
int32
VeskClientServer::AddClient(uint32 uin, int32 ip, int16 port, int8 flag)
{
	// That number marks a free entry and cannot be recorded.
	if (uin == kFreePeer || !Lock())
		return -1;
	int32 index = _Find(uin);
	if (index < 0)
		index = _Find(kFreePeer);
	if (index < 0) {
		Unlock();
		return -1;
	}
	_CloseConnection(index);
	VeskPeerEntry& entry = fPeers[index];
	entry.uin = uin;
	entry.ip = static_cast<uint32>(ip);
	entry.port = static_cast<uint16>(port);
	entry.flag = static_cast<uint8>(flag);
	Unlock();
	return 0;
}

void
VeskClientServer::RemoveClient(uint32 uin)
{
	if (uin == kFreePeer || !Lock())
		return;
	for (int index = 0; index < kMaxPeers; index++) {
		if (fPeers[index].uin == uin)
			_FreeEntry(index);
	}
	Unlock();
}

void
VeskClientServer::RemoveClientByNr(int index)
{
	if (index < 0 || index >= kMaxPeers || !Lock())
		return;
	_FreeEntry(index);
	Unlock();
}

// The index is a snapshot: once the lock is released, the entry can be freed or given to another
// UIN.
int32
VeskClientServer::GetExisting(uint32 uin)
{
	if (uin == kFreePeer || !Lock())
		return -1;
	int32 found = _Find(uin);
	Unlock();
	return found;
}

int32
VeskClientServer::GetNextAvailable()
{
	if (!Lock())
		return -1;
	int32 found = _Find(kFreePeer);
	Unlock();
	return found;
}

// Sends one message and blocks until the peer acknowledges it. Returns 0 only then; an unknown
// peer, a failed connection or send, a timeout and closing all give -1. Connects first if the
// entry has no connection. The table lock is not held while connecting, sending or waiting, so the
// entry is checked again after each gap.
int32
VeskClientServer::SendTCPMessage(uint32 uin, const char* text)
{
	{
		std::lock_guard<std::mutex> guard(fSendersLock);
		if (fClosing)
			return -1;
		fSenders++;
	}

	// Lowers the count on every way out, so an early return cannot leave Disconnect waiting.
	struct Leave {
		VeskClientServer* channel;

		~Leave()
		{
			std::lock_guard<std::mutex> guard(channel->fSendersLock);
			if (--channel->fSenders == 0)
				channel->fSendersDone.notify_all();
		}
	} leave { this };

	if (!_LockTable())
		return -1;
	int32 index = _Find(uin);
	if (index < 0 || fPeers[index].flag != kPeerDirectFlag) {
		Unlock();
		return -1;
	}
	std::shared_ptr<Connection> connection = fConnections[index];
	Unlock();

	if (connection == NULL) {
		// Connecting can take a while; the table stays free meanwhile and is checked again.
		int sock = InitTCPChannel(index);
		if (sock < 0) {
			trace("SendTCPMessage() -- InitTCPChannel() failed!\n");
			return -1;
		}
		if (!_LockTable()) {
			close(sock);
			return -1;
		}
		// While connecting, the entry may have been freed or given to another peer; the new socket
		// must not end up under the wrong UIN.
		if (fPeers[index].uin != uin) {
			Unlock();
			close(sock);
			return -1;
		}
		if (fConnections[index] == NULL)
			_Install(index, sock);
		else
			close(sock); // another sender or the peer itself got there first
		connection = fConnections[index];
		Unlock();
		_WakeReceiver();
	}

	// Numbers count down: the first message gets -1, the next -2. Paired with the UIN below, a
	// number is acknowledged only by the peer it was sent to.
	int32 sequence = fSequence.fetch_sub(1);
	std::pair<uint32, int32> key(uin, sequence);
	{
		// Registered before sending, so an acknowledgement cannot come before anyone waits.
		std::lock_guard<std::mutex> guard(fAckLock);
		fWaiting[key] = false;
	}
	auto forget = [&] {
		std::lock_guard<std::mutex> guard(fAckLock);
		fWaiting.erase(key);
	};

	short length = 0;
	char* packet = CreateMsgPacket(
		&length, PEER_MESSAGE, ICQ_MSG_TEXT, 0x0010, kPeerDirectFlag, sequence, text);
	if (packet == NULL) {
		trace("CreateMsgPacket() -- failed!\n");
		forget();
		return -1;
	}
	// Length word and packet go in one write, so they leave in one segment.
	std::vector<uint8> unit(packet, packet + static_cast<uint16>(length));
	delete[] packet;
	ssize_t sent = _SendOn(connection, VeskPeerPacket::Frame(unit));
	trace("Sending packet... (returned: %d)\n", static_cast<int>(sent < 0 ? -1 : sent - 2));
	if (sent < 0) {
		forget();
		if (_LockTable()) {
			// Closed only if the entry still has the connection that failed; the peer may have
			// replaced it with a new one meanwhile.
			if (fConnections[index] == connection)
				_CloseConnection(index);
			Unlock();
		}
		return -1;
	}

	std::unique_lock<std::mutex> guard(fAckLock);
	// The condition is tested again at each wakeup, since the notification goes to all waiting
	// senders. An acknowledgement that comes after the timeout finds no entry in fWaiting.
	fAckChanged.wait_for(guard, std::chrono::microseconds(fTimings.ackWait),
		[&] { return fWaiting[key] || fClosing; });
	bool acknowledged = fWaiting[key];
	fWaiting.erase(key);
	return acknowledged ? 0 : -1;
}

// Connects to the entry's recorded address, introduces this side with a CHANNEL_INIT and returns
// the socket, which the caller owns, or -1. The address is copied under the lock and the
// connecting is done without it. The table is not changed here.
int32
VeskClientServer::InitTCPChannel(int index)
{
	if (index < 0 || index >= kMaxPeers || !_LockTable())
		return -1;
	bool known = fPeers[index].uin != kFreePeer;
	sockaddr_in peer = {};
	peer.sin_family = AF_INET;
	// The address is stored in network order and used as it is; the port is stored in host order
	// and needs htons.
	peer.sin_addr.s_addr = fPeers[index].ip;
	peer.sin_port = htons(fPeers[index].port);
	Unlock();
	if (!known)
		return -1;

	int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = htonl(INADDR_ANY);
	bool connected =
		sock >= 0 && bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
	if (connected && connect(sock, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
		connected = false;
		if (errno == EINPROGRESS) {
			pollfd fds[2] = { { sock, POLLOUT, 0 }, { fStopFd, POLLIN, 0 } };
			int timeout = static_cast<int>(fTimings.connectWait / 1000);
			// Waits for the connect to finish or for the channel to stop. The socket also becomes
			// writable when the connect fails, so only SO_ERROR tells the outcome.
			if (poll(fds, 2, timeout) > 0 && fds[1].revents == 0) {
				int error = 0;
				socklen_t size = sizeof(error);
				connected =
					getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
			}
		}
	}
	if (!connected) {
		if (sock >= 0)
			close(sock);
		trace("InitTCPChannel() -- connect failed!\n");
		return -1;
	}
	set_no_delay(sock);

	std::vector<uint8> init =
		VeskPeerPacket::Frame(VeskPeerPacket::ChannelInit(fUIN, fIP, fTCPPort));
	// No send lock is needed yet, because the socket is not in the table and nobody else can write
	// to it.
	if (_SendAll(sock, init.data(), init.size()) < 0) {
		close(sock);
		trace("IninTCPChannel() -- send failed!\n");
		return -1;
	}
	trace("InitTCPChannel() -- New socket: %d\n", sock);
	return sock;
}

// Returns the packet without its length word in a new[] buffer that the caller must delete[], or
// NULL if that buffer cannot be allocated.
char*
VeskClientServer::CreateMsgPacket(short* outLength, short command, short type, short status,
	int8 flag, int32 sequence, const char* text)
{
	std::vector<uint8> packet = VeskPeerPacket::Packet(fUIN, fIP, fTCPPort,
		static_cast<uint16>(command), static_cast<uint16>(type), static_cast<uint16>(status),
		static_cast<uint8>(flag), sequence, text);
	// The length travels in 16 bits; the codec keeps the text short enough for that.
	char* buffer = new (std::nothrow) char[packet.size()];
	if (buffer == NULL)
		return NULL;
	memcpy(buffer, packet.data(), packet.size());
	// A size above 32,767 would turn negative here, as 40,000 becomes -25,536; the cast to uint16
	// in SendTCPMessage gives 40,000 back.
	if (outLength != NULL)
		*outLength = static_cast<short>(packet.size());
	return buffer;
}

// Compares the number alone, whichever peer sent it, and reaches back only as far as fAcks does.
// SendTCPMessage relies on fWaiting instead.
bool
VeskClientServer::IsAckReceived(int32 sequence)
{
	std::lock_guard<std::mutex> guard(fAckLock);
	return std::find(std::begin(fAcks), std::end(fAcks), sequence) != std::end(fAcks);
}

void
VeskClientServer::CloseAll()
{
	if (!Lock())
		return;
	for (int index = 0; index < kMaxPeers; index++)
		_CloseConnection(index);
	Unlock();
}

bool
VeskClientServer::GetPeer(int index, VeskPeerEntry* out)
{
	if (index < 0 || index >= kMaxPeers || out == NULL || !Lock())
		return false;
	*out = fPeers[index];
	Unlock();
	return true;
}

status_t
VeskClientServer::_ListenEntry(void* data)
{
	static_cast<VeskClientServer*>(data)->ListenToClients();
	return B_OK;
}

status_t
VeskClientServer::_RecvEntry(void* data)
{
	static_cast<VeskClientServer*>(data)->WaitForData();
	return B_OK;
}

// The listen thread's loop. Each pass polls the wakeup descriptor, the listening socket and the
// pending connections, reads from those that are ready, drops the overdue ones and then accepts
// new ones.
void
VeskClientServer::ListenToClients()
{
	// This line has always had its tag without the colon.
	trace.Continue("ClientSvr\tListenToClients -- ENTER\n");
	int listenSock = fListenSock;
	if (listenSock < 0)
		return;
	// Accepting never blocks: connections owing their CHANNEL_INIT are watched here beside the
	// listening socket, so a slow or silent one cannot hold up the next.
	fcntl(listenSock, F_SETFL, fcntl(listenSock, F_GETFL) | O_NONBLOCK);
	int wakeup = thread_wakeup_fd(find_thread(NULL));
	std::vector<Pending> pending;
	bigtime_t pausedUntil = 0;

	while (!thread_should_stop() && !fClosing) {
		bigtime_t now = system_time();
		bool listening = now >= pausedUntil;
		std::vector<pollfd> fds;
		fds.push_back({ wakeup, POLLIN, 0 });
		// poll ignores a negative descriptor, which keeps the positions fixed during a pause: 0 is
		// the wakeup, 1 the listening socket, and pending[i] is at 2 + i.
		fds.push_back({ listening ? listenSock : -1, POLLIN, 0 });
		int timeout = kPassMs;
		if (!listening)
			timeout = std::min(timeout, milliseconds_until(pausedUntil, now));
		for (const Pending& waiting : pending) {
			fds.push_back({ waiting.sock, POLLIN, 0 });
			timeout = std::min(timeout, milliseconds_until(waiting.deadline, now));
		}

		if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
			break;
		if (thread_should_stop() || fClosing)
			break;

		// From the back, so that erasing keeps the earlier positions of fds valid.
		for (size_t i = pending.size(); i-- > 0;) {
			if (fds[2 + i].revents != 0 && !_ReadPending(pending[i]))
				pending.erase(pending.begin() + i);
		}
		now = system_time();
		for (size_t i = pending.size(); i-- > 0;) {
			// The deadline is set once on accepting, so a peer sending single bytes cannot extend
			// it.
			if (pending[i].deadline <= now) {
				trace("No CHANNEL_INIT in time, socket %d closed!\n", pending[i].sock);
				close(pending[i].sock);
				pending.erase(pending.begin() + i);
			}
		}
		// Accepting comes last: it makes pending longer than the polled list, and fds[2 + i] would
		// then reach past its end.
		if (listening && (fds[1].revents & POLLIN) != 0 && !_AcceptPending(pending))
			pausedUntil = system_time() + kAcceptPause;
		fPendingCount = static_cast<int32>(pending.size());
	}

	for (const Pending& waiting : pending)
		close(waiting.sock);
	fPendingCount = 0;
}

// Takes connections until the backlog is empty or the pass limit is reached. Returns false only
// when descriptors or memory run out, which makes the caller pause.
bool
VeskClientServer::_AcceptPending(std::vector<Pending>& pending)
{
	int listenSock = fListenSock;
	for (int32 count = 0; count < kAcceptsPerPass; count++) {
		sockaddr_in from = {};
		socklen_t length = sizeof(from);
		errno = 0;
		int sock = accept4(
			listenSock, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
		if (sock < 0) {
			// These concern one attempt only, so the next connection is tried; the attempt still
			// counts towards the limit.
			if (errno == EINTR || errno == ECONNABORTED)
				continue;
			if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
				trace("No descriptor for a new connection!\n");
				return false;
			}
			return true;
		}
		int32 fromThere = 0;
		for (const Pending& waiting : pending)
			fromThere += waiting.from == from.sin_addr.s_addr;
		// Connections over a limit are taken and closed at once rather than left in the backlog.
		// The limit per address keeps one host from filling the whole list.
		if (static_cast<int32>(pending.size()) >= fTimings.maxPending
			|| fromThere >= fTimings.maxPendingPerAddress || from.sin_family != AF_INET) {
			trace("Too many connections waiting, socket %d closed!\n", sock);
			close(sock);
			continue;
		}
		Pending waiting = {};
		waiting.sock = sock;
		waiting.from = from.sin_addr.s_addr;
		waiting.deadline = system_time() + fTimings.initWait;
		pending.push_back(waiting);
	}
	return true;
}

// Returns true while the socket stays pending. False means it has been closed or handed to
// AcceptConnection, so the caller just erases the entry and must not close it.
bool
VeskClientServer::_ReadPending(Pending& pending)
{
	// Only as far as the end of the CHANNEL_INIT: what follows is the receive thread's.
	ssize_t got =
		recv(pending.sock, pending.block + pending.have, sizeof(pending.block) - pending.have, 0);
	if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
		return true;
	if (got <= 0) {
		close(pending.sock);
		return false;
	}
	pending.have += got;
	// The length word has its low byte first: bytes 5 and 1 mean 5 + 256 = 261. It is checked as
	// soon as both bytes are there, so a wrong start is refused without waiting for the rest.
	if (pending.have >= 2 && (pending.block[0] | pending.block[1] << 8) != kChannelInitLength) {
		trace("!!! No CHANNEL_INIT, this would surely have crashed ICQ...\n");
		close(pending.sock);
		return false;
	}
	if (pending.have < sizeof(pending.block))
		return true;
	trace("Buffer contains CHANNEL_INIT data...\n");
	AcceptConnection(pending.sock, pending.from, pending.block + 2);
	return false;
}

// Takes ownership of the socket: every refusal closes it, and success puts it into the table. from
// is in network order, like the recorded address it is compared with.
void
VeskClientServer::AcceptConnection(int sock, uint32 from, const uint8* block)
{
	VeskChannelInit init;
	if (!VeskPeerPacket::ParseChannelInit(block, kChannelInitLength, &init)) {
		trace("!!! No CHANNEL_INIT, this would surely have crashed ICQ...\n");
		close(sock);
		return;
	}
	if (!_LockTable()) {
		close(sock);
		return;
	}
	trace("uin = %lu...\n", static_cast<unsigned long>(init.uin));
	// The UIN in the block is only a claim: it must be one the server reported on line, and
	// the connection must come from the address the server gave for it.
	int32 index = init.uin == kFreePeer ? -1 : _Find(init.uin);
	if (index < 0 || fPeers[index].ip != from) {
		Unlock();
		trace("Connection for unrecorded UIN %lu refused!\n", static_cast<unsigned long>(init.uin));
		close(sock);
		return;
	}
	// The newest connection wins, so a peer that reconnects is not held up by its old socket.
	// Threads still using the old one notice by comparing their pointer with the table's.
	_CloseConnection(index);
	set_no_delay(sock);
	// The address stays the verified one; the port is the listening port the peer announces,
	// which is where it takes connections now.
	fPeers[index].port = init.port;
	fPeers[index].flag = kPeerDirectFlag;
	_Install(index, sock);
	uint16 port = fPeers[index].port;
	Unlock();
	_WakeReceiver();
	trace("Connection accepted!\nUIN: %ld, Port: %d, IMS: %d\n", static_cast<long>(init.uin), port,
		kPeerDirectFlag);
}

// The receive thread's loop. It copies the open connections under the lock and polls them without
// it, so the table stays free; the copied pointers keep the descriptors open meanwhile.
void
VeskClientServer::WaitForData()
{
	trace("WaitForData() -- ENTER\n");
	int wakeup = thread_wakeup_fd(find_thread(NULL));

	while (!thread_should_stop() && !fClosing) {
		std::vector<std::pair<int, std::shared_ptr<Connection>>> open;
		if (!_LockTable())
			break;
		for (int index = 0; index < kMaxPeers; index++) {
			if (fConnections[index] != NULL)
				open.emplace_back(index, fConnections[index]);
		}
		Unlock();

		std::vector<pollfd> fds;
		fds.push_back({ wakeup, POLLIN, 0 });
		fds.push_back({ fWakeFd, POLLIN, 0 });
		for (const auto& entry : open)
			fds.push_back({ entry.second->sock, POLLIN, 0 });
		if (poll(fds.data(), fds.size(), open.empty() ? kEmptyPassMs : kPassMs) < 0
			&& errno != EINTR)
			break;
		if (thread_should_stop() || fClosing)
			break;
		// Drained before the table is read again, so a connection installed after this signals
		// anew and is not missed. Without the signal it could wait a whole pass to be polled.
		if (fds[1].revents != 0)
			BPrivate::drain_wakeup_fd(fWakeFd);

		for (size_t i = 0; i < open.size(); i++) {
			if ((fds[2 + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
				continue;
			trace("Incoming data... socket: %d\n", open[i].second->sock);
			ReceiveData(open[i].first, open[i].second);
		}
	}
}

// Reads once from the entry's current connection; an entry without one is left alone.
void
VeskClientServer::_Receive(int index)
{
	if (index < 0 || index >= kMaxPeers || !_LockTable())
		return;
	std::shared_ptr<Connection> connection = fConnections[index];
	Unlock();
	if (connection != NULL)
		ReceiveData(index, connection);
}

// Makes a single read of up to 4,096 bytes and handles each unit completed by it. Anything left in
// the socket is reported again by the next poll, so one busy peer does not keep the others
// waiting.
void
VeskClientServer::ReceiveData(int index, const std::shared_ptr<Connection>& connection)
{
	uint8 buffer[kReadChunk];
	ssize_t got = recv(connection->sock, buffer, sizeof(buffer), MSG_DONTWAIT);
	if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
		return;
	if (got <= 0) {
		// The peer hung up or the connection broke: the entry stays, for its next connection.
		if (_LockTable()) {
			if (fConnections[index] == connection)
				_CloseConnection(index);
			Unlock();
		}
		return;
	}

	// The status is kept until the units the reader gives out have been handled; only then does a
	// bad length word close the connection.
	status_t status = connection->reader.Feed(buffer, static_cast<size_t>(got));
	std::vector<uint8> unit;
	while (connection->reader.Next(&unit))
		HandleData(unit.data(), unit.size(), index, connection);

	if (!_LockTable())
		return;
	if (fConnections[index] == connection) {
		if (status != B_OK) {
			trace("Bad length word on socket %d!\n", connection->sock);
			_CloseConnection(index);
		} else
			fPeers[index].expected = static_cast<int16>(connection->reader.Expected());
	}
	Unlock();
}

// Handles one unit without its length word. Units that cannot be parsed and unknown commands are
// dropped, and the connection stays open.
void
VeskClientServer::HandleData(
	const uint8* body, size_t size, int index, const std::shared_ptr<Connection>& connection)
{
	trace("HandleData() -- Incoming packet:\n");
	VeskPeerFields fields;
	if (!VeskPeerPacket::Parse(body, size, &fields))
		return;
	if (!_LockTable())
		return;
	// If the connection was replaced meanwhile, the entry may belong to another peer, and its UIN
	// would be the wrong one to check against.
	bool current = fConnections[index] == connection;
	uint32 uin = fPeers[index].uin;
	uint8 flag = fPeers[index].flag;
	Unlock();
	if (!current)
		return;

	// The sender is the peer this connection was verified for; a packet naming anyone else
	// is someone posing as another contact.
	if (fields.uin != uin || fields.uin2 != uin) {
		trace("Packet from %lu on the connection of %lu dropped!\n",
			static_cast<unsigned long>(fields.uin), static_cast<unsigned long>(uin));
		return;
	}

	switch (fields.command) {
		case PEER_ACK:
			_AddAck(uin, fields.sequence);
			break;

		case PEER_MESSAGE: {
			trace("type = %d\n", fields.type);
			if (fields.type != ICQ_MSG_TEXT)
				break;
			// Acknowledged only once it is stored (_EventStored).
			int32 ticket;
			{
				// Registered before the message is posted, since the looper may handle the
				// target's answer before this thread runs on.
				std::lock_guard<std::mutex> guard(fAckLock);
				ticket = fNextTicket;
				// Tickets stay between 0 and INT32_MAX: 2,147,483,647 is followed by 0, where a
				// plain addition would overflow.
				fNextTicket = fNextTicket == INT32_MAX ? 0 : fNextTicket + 1;
				fHeldAcks[ticket] = HeldAck { connection, flag, fields.sequence };
			}
			_PostReceived(uin, fields.text.c_str(), ticket);
			break;
		}

		default:
			break;
	}
}

// Takes the looper's lock in slices, so a thread does not wait forever for a lock held by whoever
// is stopping it. On false the lock is not held, and the caller must not touch the table or
// unlock.
bool
VeskClientServer::_LockTable()
{
	for (;;) {
		status_t status = LockWithTimeout(kLockSlice);
		if (status == B_OK)
			return true;
		if (status != B_TIMED_OUT || fClosing || thread_should_stop())
			return false;
	}
}

int32
VeskClientServer::_Find(uint32 uin) const
{
	for (int32 index = 0; index < kMaxPeers; index++) {
		if (fPeers[index].uin == uin)
			return index;
	}
	return -1;
}

void
VeskClientServer::_FreeEntry(int index)
{
	// Comes first because it writes to the entry, and the memset then leaves every byte of it
	// marked free.
	_CloseConnection(index);
	memset(&fPeers[index], 0xFF, sizeof(fPeers[index]));
}

// Needs the table lock. UIN, address, port and flag stay, so the peer can be connected to again.
void
VeskClientServer::_CloseConnection(int index)
{
	VeskPeerEntry& entry = fPeers[index];
	if (fConnections[index] != NULL) {
		// Shut down now, wakes whoever waits on it; the descriptor goes with the last user.
		shutdown(fConnections[index]->sock, SHUT_RDWR);
		trace("Client socket %d closed!\n", fConnections[index]->sock);
		fConnections[index].reset();
	}
	entry.sock = -1;
	entry.state = kPeerUnconnected;
	entry.expected = 2;
}

// Needs the table lock and takes ownership of the socket. Each connection gets its own reader, so
// half a unit from an earlier one cannot mix with the new data; 2 is the size of the length word
// that comes first.
void
VeskClientServer::_Install(int index, int sock)
{
	fConnections[index] = std::make_shared<Connection>(sock);
	fPeers[index].sock = sock;
	fPeers[index].expected = 2;
	fPeers[index].state = kPeerConnected;
}

void
VeskClientServer::_WakeReceiver()
{
	BPrivate::signal_wakeup_fd(fWakeFd);
}

void
VeskClientServer::_AddAck(uint32 uin, int32 sequence)
{
	{
		std::lock_guard<std::mutex> guard(fAckLock);
		// The newest goes to the front and the oldest drops off: -3 arriving on -2, -1 gives -3,
		// -2, -1.
		memmove(fAcks + 1, fAcks, sizeof(fAcks) - sizeof(fAcks[0]));
		fAcks[0] = sequence;
		// A late or repeated acknowledgement has no waiting sender and is only recorded above.
		auto waiting = fWaiting.find(std::make_pair(uin, sequence));
		if (waiting != fWaiting.end())
			waiting->second = true;
	}
	fAckChanged.notify_all();
}

// Writes everything or returns -1, possibly after part of the data has gone out. Stopping the
// channel ends the wait early.
ssize_t
VeskClientServer::_SendAll(int sock, const uint8* data, size_t size)
{
	size_t done = 0;
	bigtime_t deadline = system_time() + fTimings.sendWait;
	while (done < size) {
		// MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE,
		// which would end the process.
		ssize_t sent = send(sock, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (sent > 0) {
			done += sent;
			// Progress renews the deadline, so sendWait limits how long a send may stall and not
			// how long it takes in all.
			deadline = system_time() + fTimings.sendWait;
			continue;
		}
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			int timeout = milliseconds_until(deadline, system_time());
			pollfd fds[2] = { { sock, POLLOUT, 0 }, { fStopFd, POLLIN, 0 } };
			if (timeout == 0 || poll(fds, 2, timeout) <= 0 || fds[1].revents != 0)
				return -1;
			continue;
		}
		return -1;
	}
	return static_cast<ssize_t>(done);
}

ssize_t
VeskClientServer::_SendOn(
	const std::shared_ptr<Connection>& connection, const std::vector<uint8>& data)
{
	std::lock_guard<std::mutex> guard(connection->sendLock);
	return _SendAll(connection->sock, data.data(), data.size());
}

// Posts the message to the target with this looper as the reply address, which brings
// MSG_EVENT_STORED back to _EventStored. If there is no target or posting fails, no answer will
// come, so the held acknowledgement is dropped and the peer gets none.
void
VeskClientServer::_PostReceived(uint32 uin, const char* text, int32 ticket)
{
	if (fTarget == NULL) {
		std::lock_guard<std::mutex> guard(fAckLock);
		fHeldAcks.erase(ticket);
		return;
	}
	char* converted = strdupToBe(text);
	BMessage message(MSG_MESSAGE_RECEIVED);
	message.AddString("msg", converted != NULL ? converted : "");
	free(converted);
	message.AddInt32("uinfrom", static_cast<int32>(uin));
	message.AddInt32("type", ICQ_MSG_TEXT);
	message.AddString("nickfrom", "");
	message.AddInt32("uinto", static_cast<int32>(fUIN.load()));
	message.AddBool("incoming", true);
	message.AddInt32(kStoreTicketField, ticket);
	if (fTarget->PostMessage(&message, NULL, this) != B_OK) {
		std::lock_guard<std::mutex> guard(fAckLock);
		fHeldAcks.erase(ticket);
	}
}
