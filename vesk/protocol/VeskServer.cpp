#include "VeskServer.h"

#include "Messages.h"
#include "VeskPacket.h"

#include <Message.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const size_t kReceiveBufferSize = 1024;
const char* const kNoNick = "Not given";
// Field of MSG_CONNECTED naming the connection it reports, so a report that arrives after a
// Disconnect starts nothing.
const char* const kGenerationField = "generation";

struct SendJob {
	VeskServer* server;
	VeskPacket* packet;
	uint16 command;
	uint16 sequence;
	uint32 generation;
};


void
trace(const char* format, ...) __attribute__((format(printf, 1, 2)));


void
trace(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
	fflush(stdout);
}

} // namespace


VeskServer::VeskServer(BLooper* target, const VeskServerTimings& timings)
	:
	BLooper(NULL, B_NORMAL_PRIORITY, 100),
	fTarget(target),
	fNick(NULL),
	fFirst(NULL),
	fLast(NULL),
	fEmail(NULL),
	fAllow(false),
	fSock(-1),
	fListenSock(-1),
	fUIN(0),
	fIP(0),
	fStatus(-1),
	fLoginStatus(0),
	fCounter(0),
	fServerPort(0),
	fTCPPort(0),
	fConnectThread(-1),
	fListenThread(-1),
	fConnected(false),
	fTimings(timings),
	fGeneration(0),
	fSenders(0)
{
	InitServer();
	fSendSem = create_sem(1, "send_sem");
	fRecvSem = create_sem(1, "recv_sem");
}


VeskServer::~VeskServer()
{
	Disconnect();
	{
		// Sender threads hold this object; Disconnect told them to give up.
		std::unique_lock<std::mutex> guard(fSendersLock);
		fSendersDone.wait(guard, [this] { return fSenders == 0; });
	}
	delete_sem(fSendSem);
	delete_sem(fRecvSem);
	free(fNick);
	free(fFirst);
	free(fLast);
	free(fEmail);
}


void
VeskServer::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_CONNECTED:
			_HandleConnected(message);
			break;

		case MSG_CONNECT_FAILED:
			fConnected = false;
			fConnectThread = -1;
			_PassOn(message);
			break;

		case MSG_MESSAGE_RECEIVED:
			_PassOn(message);
			break;

		case MSG_PACKET_RECEIVED:
		{
			VeskPacket* packet = NULL;
			if (message->FindPointer("pkt", reinterpret_cast<void**>(&packet)) == B_OK
				&& packet != NULL) {
				HandlePacket(packet);
				delete packet;
			}
			break;
		}

		default:
			break;
	}
}


bool
VeskServer::Connect(const char* host, uint16 port)
{
	std::lock_guard<std::mutex> session(fSessionLock);
	// A connection attempt still running counts as connected: two would race for the sockets.
	if (fConnected || fConnectThread >= 0 || fSock >= 0)
		return false;

	fHost = host != NULL && host[0] != '\0' ? host : kDefaultServerHost;
	fServerPort = port;

	trace("Server:\tspawning thread 'connector'\n");
	thread_id thread = spawn_thread(_ConnectorThread, "ServerConnector", B_NORMAL_PRIORITY, this);
	if (thread < 0)
		return false;
	fConnectThread = thread;
	if (resume_thread(thread) != B_OK) {
		fConnectThread = -1;
		return false;
	}
	return true;
}


void
VeskServer::Disconnect()
{
	std::lock_guard<std::mutex> session(fSessionLock);
	trace("Server:\tDisconnection started\n");

	// The connector may still be opening sockets; let it finish so they are closed below.
	thread_id connector = fConnectThread.exchange(-1);
	if (connector >= 0 && connector != find_thread(NULL)) {
		status_t result;
		wait_for_thread(connector, &result);
	}

	{
		std::lock_guard<std::mutex> guard(fAckLock);
		fGeneration++;
	}
	fAckChanged.notify_all();

	if (fConnected && fSock >= 0 && fStatus != -1) {
		// Once, without waiting: the session is going away either way.
		VeskPacket logout;
		logout.CreateLogoutPacket(fUIN, _NextNumber());
		logout.EncDecV4Packet();
		_Transmit(&logout);
	}

	// Stop the receive thread before its socket closes, so it never reads a reused descriptor.
	thread_id listener = fListenThread.exchange(-1);
	if (listener >= 0 && listener != find_thread(NULL)) {
		kill_thread(listener);
		status_t result;
		wait_for_thread(listener, &result);
	}

	_CloseSockets();

	free(fFirst);
	free(fLast);
	free(fEmail);
	fFirst = fLast = fEmail = NULL;
	InitServer();
	trace("Server:\tDisconnection finished\n");
}


void
VeskServer::Login(uint32 uin, const char* password, int32 status)
{
	fLoginStatus = status;
	fCounter = 0;
	fUIN = uin;
	{
		// Numbering starts again, so acknowledgements of the last login would match new packets.
		std::lock_guard<std::mutex> guard(fAckLock);
		for (int32& ack : fAcks)
			ack = -1;
	}

	VeskPacket* packet = new VeskPacket;
	packet->CreateLoginPacket(uin, password, fTCPPort, fIP, status, _NextNumber());
	SendPacket(packet);
}


void
VeskServer::Logout()
{
	VeskPacket* packet = new VeskPacket;
	packet->CreateLogoutPacket(fUIN, _NextNumber());
	SendPacket(packet);
}


thread_id
VeskServer::SendPacket(VeskPacket* packet)
{
	if (packet == NULL)
		return B_BAD_VALUE;

	// The first transmission happens here, so packets reach the wire in the order they were
	// handed over; the thread only waits and retransmits.
	SendJob* job = new SendJob{this, packet, packet->GetV4Command(), packet->GetV4Sequence(),
		fGeneration};
	_Prepare(packet);
	_Transmit(packet);

	_SenderStarted();
	thread_id thread = spawn_thread(_SendPacketThread, "SendPacket", B_LOW_PRIORITY, job);
	if (thread < 0 || resume_thread(thread) != B_OK) {
		_SenderEnded();
		delete packet;
		delete job;
		return thread < 0 ? thread : B_ERROR;
	}
	return thread;
}


int32
VeskServer::SendPacketLoop(VeskPacket* packet)
{
	uint16 command = packet->GetV4Command();
	uint16 sequence = packet->GetV4Sequence();
	uint32 generation = fGeneration;
	_Prepare(packet);
	return _Deliver(packet, command, sequence, generation, false);
}


VeskPacket*
VeskServer::ReceivePacket()
{
	char* buffer = static_cast<char*>(malloc(kReceiveBufferSize));
	if (buffer == NULL)
		return NULL;

	ssize_t received = -1;
	int error = 0;
	if (acquire_sem(fRecvSem) == B_OK) {
		// A longer datagram is cut to the buffer; the rest is discarded by the socket layer.
		received = recv(fSock, buffer, kReceiveBufferSize, MSG_DONTWAIT);
		error = errno;
		release_sem(fRecvSem);
	}
	if (received < 0) {
		free(buffer);
		errno = error;
		return NULL;
	}

	VeskPacket* packet = new VeskPacket(buffer, static_cast<unsigned>(received));
	free(buffer);
	packet->GetVersion();
	trace("Server:\tReceivePacket() -- Command: 0x%04X, Sequence: 0x%04X\n",
		packet->GetCommand(), packet->GetSequence());
	PrintPacket(packet);
	return packet;
}


void
VeskServer::PrintPacket(const VeskPacket* packet)
{
	if (packet == NULL)
		return;
	std::string dump = packet->DumpText();
	fputs(dump.c_str(), stdout);
	fflush(stdout);
}


void
VeskServer::HandlePacket(VeskPacket* packet)
{
	packet->GetVersion();
	uint16 command = packet->GetCommand();

	switch (command) {
		case SERVER_ACK:
			// Acknowledgements are never acknowledged.
			_AddAck(packet->GetSequence());
			return;

		case SERVER_LOGIN_REPLY:
			_LoginReply(packet);
			return;

		default:
			break;
	}

	_SendAck(packet->GetSequence());
}


status_t
VeskServer::_ConnectorThread(void* data)
{
	VeskServer* server = static_cast<VeskServer*>(data);
	server->ConnectToServer();
	return B_OK;
}


status_t
VeskServer::_ListenThread(void* data)
{
	static_cast<VeskServer*>(data)->ListenToServer();
	return B_OK;
}


status_t
VeskServer::_SendPacketThread(void* data)
{
	SendJob* job = static_cast<SendJob*>(data);
	job->server->_Deliver(job->packet, job->command, job->sequence, job->generation, true);
	delete job->packet;
	VeskServer* server = job->server;
	delete job;
	server->_SenderEnded();
	return B_OK;
}


void
VeskServer::InitServer()
{
	free(fNick);
	fNick = strdup(kNoNick);
	fFirst = fLast = fEmail = NULL;
	fAllow = false;
	fSock = -1;
	fListenSock = -1;
	fUIN = 0;
	fStatus = -1;
	{
		std::lock_guard<std::mutex> guard(fAckLock);
		for (int32& ack : fAcks)
			ack = -1;
	}
	fCounter = 0;
	fServerPort = 0;
	fConnectThread = -1;
	fListenThread = -1;
	fConnected = false;
}


void
VeskServer::ConnectToServer()
{
	uint32 generation = fGeneration;
	in_addr_t address = inet_addr(fHost.c_str());
	if (address == INADDR_NONE) {
		addrinfo hints = {};
		hints.ai_family = AF_INET;
		hints.ai_socktype = SOCK_DGRAM;
		addrinfo* found = NULL;
		if (getaddrinfo(fHost.c_str(), NULL, &hints, &found) != 0 || found == NULL) {
			trace("Server:\tConnectToServer 2\n");
			PostMessage(MSG_CONNECT_FAILED);
			return;
		}
		address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
		freeaddrinfo(found);
	}

	int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in server = {};
	server.sin_family = AF_INET;
	server.sin_port = htons(fServerPort);
	server.sin_addr.s_addr = address;
	if (sock < 0 || connect(sock, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0) {
		if (sock >= 0)
			close(sock);
		trace("Server:\tConnectToServer 3\n");
		PostMessage(MSG_CONNECT_FAILED);
		return;
	}

	int listenSock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = htonl(INADDR_ANY);
	local.sin_port = 0;
	if (listenSock < 0 || bind(listenSock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0
		|| listen(listenSock, 5) != 0) {
		if (listenSock >= 0)
			close(listenSock);
		close(sock);
		trace("Server:\tConnectToServer 4\n");
		PostMessage(MSG_CONNECT_FAILED);
		return;
	}

	socklen_t length = sizeof(local);
	getsockname(listenSock, reinterpret_cast<sockaddr*>(&local), &length);
	fTCPPort = ntohs(local.sin_port);
	int32 ip = static_cast<int32>(local.sin_addr.s_addr);
	if (ip == 0) {
		// The listening socket is bound to every interface and reports 0.0.0.0, which tells a
		// peer nothing; the interface that reaches the server is the one to announce.
		sockaddr_in route = {};
		length = sizeof(route);
		if (getsockname(sock, reinterpret_cast<sockaddr*>(&route), &length) == 0)
			ip = static_cast<int32>(route.sin_addr.s_addr);
	}
	fIP = ip;
	fSock = sock;
	fListenSock = listenSock;

	BMessage connected(MSG_CONNECTED);
	connected.AddInt32(kGenerationField, static_cast<int32>(generation));
	PostMessage(&connected);
}


void
VeskServer::ListenToServer()
{
	int sock = fSock;
	int wakeup = thread_wakeup_fd(find_thread(NULL));
	bigtime_t lastKeepAlive = system_time();
	int timeout = static_cast<int>(fTimings.receivePass / 1000);
	if (timeout < 1)
		timeout = 1;

	while (!thread_should_stop()) {
		pollfd fds[2] = {{sock, POLLIN, 0}, {wakeup, POLLIN, 0}};
		int ready = poll(fds, wakeup >= 0 ? 2 : 1, timeout);
		if (thread_should_stop())
			break;
		if (ready < 0 && errno != EINTR)
			break;

		if (ready > 0 && (fds[0].revents & POLLNVAL) != 0)
			break;
		if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR)) != 0) {
			VeskPacket* packet = ReceivePacket();
			if (packet != NULL) {
				BMessage received(MSG_PACKET_RECEIVED);
				received.AddPointer("pkt", packet);
				if (PostMessage(&received) != B_OK)
					delete packet;
			} else if (errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR) {
				// A refusal (nothing listens on the server port) is consumed by recv; any
				// other error would come back at once, so pause a pass instead of spinning.
				BPrivate::wait_for_fd(wakeup, POLLIN, fTimings.receivePass);
			}
		}

		if (fStatus != -1 && system_time() - lastKeepAlive >= fTimings.keepAliveInterval) {
			lastKeepAlive = system_time();
			VeskPacket* keepAlive = new VeskPacket;
			keepAlive->CreateCommandPacket(CLIENT_KEEP_ALIVE, fUIN, _NextNumber());
			SendPacket(keepAlive);
		}
	}
}


void
VeskServer::_Prepare(VeskPacket* packet)
{
	trace("\nServer:\tSendPacketLoop() ENTER -- Sending Command: 0x%04X, Sequence: 0x%04X\n",
		packet->GetV4Command(), packet->GetV4Sequence());
	PrintPacket(packet);
	// Encrypted once; retransmissions repeat the same bytes.
	packet->EncDecV4Packet();
}


int32
VeskServer::_Deliver(VeskPacket* packet, uint16 command, uint16 sequence, uint32 generation,
	bool sentOnce)
{
	if (command == CLIENT_ACK) {
		// The server does not acknowledge acknowledgements.
		if (!sentOnce)
			_Transmit(packet);
		return 0;
	}

	for (int32 transmission = 0; transmission < fTimings.transmissions; transmission++) {
		if (transmission > 0 || !sentOnce)
			_Transmit(packet);

		std::unique_lock<std::mutex> guard(fAckLock);
		auto deadline = std::chrono::steady_clock::now()
			+ std::chrono::microseconds(fTimings.ackWait);
		fAckChanged.wait_until(guard, deadline,
			[&] { return _HasAckLocked(sequence) || fGeneration != generation; });
		if (_HasAckLocked(sequence))
			return 0;
		// The session this packet belonged to has ended; nobody waits for it now.
		if (fGeneration != generation)
			return -1;
	}

	if (fTarget != NULL)
		fTarget->PostMessage(MSG_SERVER_NOT_RESPONDING);
	trace("Server:\tSendPacketLoop() -- FAILED! Command: 0x%04X, Sequence: 0x%lX\n", command,
		static_cast<unsigned long>(sequence));
	return -1;
}


int32
VeskServer::_NextNumber()
{
	return fCounter.fetch_add(1);
}


void
VeskServer::_SendAck(uint16 sequence)
{
	VeskPacket ack;
	ack.CreateCommandPacket(CLIENT_ACK, fUIN, sequence);
	SendPacketLoop(&ack);
}


void
VeskServer::_AddAck(uint16 sequence)
{
	{
		std::lock_guard<std::mutex> guard(fAckLock);
		memmove(fAcks + 1, fAcks, sizeof(fAcks) - sizeof(fAcks[0]));
		fAcks[0] = sequence;
	}
	fAckChanged.notify_all();
}


bool
VeskServer::_HasAckLocked(uint16 sequence) const
{
	for (int32 ack : fAcks) {
		if (ack == static_cast<int32>(sequence))
			return true;
	}
	return false;
}


void
VeskServer::_Transmit(const VeskPacket* packet)
{
	// A transmission that cannot get the semaphore is skipped but still counts.
	if (acquire_sem(fSendSem) != B_OK)
		return;
	int sock = fSock;
	if (sock >= 0) {
		unsigned size = 0;
		const uint8* data = packet->DataBlock(0, &size);
		if (data != NULL && send(sock, data, size, MSG_NOSIGNAL) < 0)
			trace("Server:\tsend failed: %s\n", strerror(errno));
	}
	release_sem(fSendSem);
}


void
VeskServer::_HandleConnected(BMessage* message)
{
	int32 generation = -1;
	message->FindInt32(kGenerationField, &generation);
	if (static_cast<uint32>(generation) != fGeneration || fSock < 0 || fConnected)
		return;

	thread_id thread = spawn_thread(_ListenThread, "SelectThread", B_LOW_PRIORITY, this);
	if (thread >= 0 && resume_thread(thread) == B_OK) {
		fListenThread = thread;
		fConnected = true;
		fConnectThread = -1;
		_PassOn(message);
		return;
	}

	_CloseSockets();
	fConnectThread = -1;
	PostMessage(MSG_CONNECT_FAILED);
}


void
VeskServer::_PassOn(BMessage* message)
{
	if (fTarget == NULL)
		return;
	BMessage* detached = DetachCurrentMessage();
	if (detached == NULL) {
		fTarget->PostMessage(message);
		return;
	}
	fTarget->PostMessage(detached);
	delete detached;
}


void
VeskServer::_LoginReply(VeskPacket* packet)
{
	// Acknowledged at once, before the follow-ups, even inside a multi-packet.
	_SendAck(packet->GetSequence());

	VeskPacket* first = new VeskPacket;
	first->CreateCommandPacket(CLIENT_AFTER_LOGIN_1, fUIN, _NextNumber());
	SendPacket(first);
	VeskPacket* second = new VeskPacket;
	second->CreateCommandPacket(CLIENT_AFTER_LOGIN_2, fUIN, _NextNumber());
	SendPacket(second);

	if (fTarget != NULL)
		fTarget->PostMessage(MSG_LOGIN_OK);
	fStatus = fLoginStatus.load();
}


void
VeskServer::_CloseSockets()
{
	// Under the send semaphore so that no sender writes to a descriptor being closed.
	bool locked = acquire_sem(fSendSem) == B_OK;
	int sock = fSock.exchange(-1);
	if (locked)
		release_sem(fSendSem);
	if (sock >= 0) {
		acquire_sem(fRecvSem);
		close(sock);
		release_sem(fRecvSem);
		trace("Server:\tSocket %d closed!\n", sock);
	}
	int listenSock = fListenSock.exchange(-1);
	if (listenSock >= 0)
		close(listenSock);
}


void
VeskServer::_SenderStarted()
{
	std::lock_guard<std::mutex> guard(fSendersLock);
	fSenders++;
}


void
VeskServer::_SenderEnded()
{
	std::lock_guard<std::mutex> guard(fSendersLock);
	if (--fSenders == 0)
		fSendersDone.notify_all();
}
