#include "VeskServer.h"

#include "MessageFields.h"
#include "Messages.h"
#include "VeskClientServer.h"
#include "VeskPacket.h"
#include "VeskServerPacketReader.h"
#include "VeskTextConversion.h"
#include "VeskTimeSource.h"

#include <Message.h>
#include <Trace.h>
#include <arpa/inet.h>
#include <cerrno>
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

const BPrivate::TraceArea trace("Server:\t");

const size_t kReceiveBufferSize = 1024;
// Multi-packets inside multi-packets are unpacked this deep and no deeper.
const int32 kMaxMultiPacketDepth = 4;
const char* const kNoNick = "Not given";
// Field of MSG_CONNECTED naming the connection it reports, so a report that arrives after a
// Disconnect starts nothing.
const char* const kGenerationField = "generation";

struct MessageJob {
	VeskServer* server;
	uint32 to;
	std::vector<std::string> texts; // the client's UTF-8, converted as each is sent
	std::string description = std::string(); // a URL's; texts then holds the URL alone
};

struct SendJob {
	VeskServer* server;
	VeskPacket* packet;
	uint16 command;
	uint16 sequence;
	uint32 generation;
};

// Copies as much as fits and always terminates.
void
copy_text(char* destination, size_t size, const char* source)
{
	if (source == NULL)
		source = "";
	size_t length = strnlen(source, size - 1);
	memcpy(destination, source, length);
	destination[length] = '\0';
}

} // namespace

VeskServer::VeskServer(BLooper* target, const VeskServerTimings& timings) :
	BLooper(NULL, B_NORMAL_PRIORITY, 100),
	fClientServer(NULL),
	fTarget(target),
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
	fNextSearchID(0),
	fSelfSearchID(kNoSearch),
	fConnected(false),
	fTimings(timings),
	fClock(timings.clock != nullptr ? timings.clock : VeskTimeSource::System()),
	fLoginCount(0),
	fSeenLogin(0),
	fInsideMultiPacket(0),
	fNextTicket(0),
	fCurrentTicket(-1),
	fTicketEvents(0),
	fGeneration(0),
	fSenders(0)
{
	InitServer();
	fSendSem = create_sem(1, "send_sem");
	fRecvSem = create_sem(1, "recv_sem");
}

void
VeskServer::Quit()
{
	Disconnect();
	BLooper::Quit();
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
	// Packets still queued when the loop stopped are never handled.
	std::lock_guard<std::mutex> guard(fInFlightLock);
	for (VeskPacket* packet : fInFlight)
		delete packet;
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
			// From the peer channel: whoever stores it answers the channel, which acknowledges.
			if (message->HasInt32(kStoreTicketField) && fTarget != NULL)
				BMessenger(fTarget).SendMessage(message, message->ReturnAddress());
			else
				_PassOn(message);
			break;

		case MSG_SEARCH_USER_FOUND:
			_OwnDetailsFound(message);
			break;

		case MSG_SEARCH_END: {
			// The lookup of our own details found nobody: free its slot all the same.
			int16 id = -1;
			message->FindInt16("search", &id);
			if (static_cast<uint16>(id) == fSelfSearchID) {
				EndSearch(fSelfSearchID);
				fSelfSearchID = kNoSearch;
			}
			break;
		}

		case MSG_PACKET_RECEIVED: {
			VeskPacket* packet = NULL;
			if (message->FindPointer("pkt", reinterpret_cast<void**>(&packet)) != B_OK
				|| packet == NULL)
				break;
			{
				// Posting hands the packet over, whether our receive thread made it or the
				// application injected a test packet; only the former are counted for the
				// destructor.
				std::lock_guard<std::mutex> guard(fInFlightLock);
				fInFlight.erase(packet);
			}
			HandlePacket(packet);
			delete packet;
			break;
		}

		case MSG_EVENT_STORED:
			_EventStored(message);
			break;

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

	trace("spawning thread 'connector'\n");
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
	trace("Disconnection started\n");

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

	// After the sockets, so a channel made meanwhile is found here (see _HandleConnected).
	// Its Disconnect releases the direct senders, which then give up the shared lock.
	VeskClientServer* channel;
	{
		std::shared_lock<std::shared_mutex> guard(fClientLock);
		channel = fClientServer;
	}
	if (channel != NULL)
		channel->Disconnect();
	{
		std::unique_lock<std::shared_mutex> guard(fClientLock);
		fClientServer = NULL;
	}
	if (channel != NULL) {
		channel->Lock();
		channel->Quit();
	}

	InitServer();
	trace("Disconnection finished\n");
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
	// The server numbers its packets afresh for a new login; the loop clears its table of
	// handled numbers when it sees this change.
	fLoginCount++;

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
	SendJob* job =
		new SendJob { this, packet, packet->GetV4Command(), packet->GetV4Sequence(), fGeneration };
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
	return packet;
}

void
VeskServer::PrintPacket(const VeskPacket* packet)
{
	if (packet == NULL)
		return;
	trace.Write(packet->DumpText());
}

void
VeskServer::HandlePacket(VeskPacket* packet)
{
	packet->GetVersion();
	uint16 command = packet->GetCommand();
	uint16 sequence = packet->GetSequence();

	if (command == SERVER_ACK) {
		// Acknowledgements are never acknowledged.
		_AddAck(sequence);
		return;
	}

	if (fInsideMultiPacket == 0) {
		uint32 login = fLoginCount;
		if (login != fSeenLogin) {
			fSeen.Clear();
			fHeldAcks.clear();
			fUnstored.clear();
			fSeenLogin = login;
		}
		if (fSeen.CheckAndAdd(sequence)) {
			// Our acknowledgement was lost and the server sent it again: acknowledge only, and
			// only what is stored; one still being written is acknowledged when it is done.
			trace("Repeated packet -- Command: 0x%04X, Sequence: 0x%04X\n", command, sequence);
			if (!_AckWithheld(sequence))
				_SendAck(sequence);
			return;
		}
	}

	if (command == SERVER_LOGIN_REPLY) {
		_LoginReply(packet);
		return;
	}

	if (fInsideMultiPacket != 0) {
		_Dispatch(packet, command);
		return;
	}

	fCurrentTicket = fNextTicket;
	fNextTicket = fNextTicket == INT32_MAX ? 0 : fNextTicket + 1;
	fTicketEvents = 0;
	_Dispatch(packet, command);
	int32 events = fTicketEvents;
	int32 ticket = fCurrentTicket;
	fCurrentTicket = -1;
	if (events == 0)
		_SendAck(sequence);
	else
		fHeldAcks[ticket] = HeldAck { sequence, events, false, fLoginCount };
}

void
VeskServer::_EventStored(BMessage* message)
{
	int32 ticket = -1;
	int32 status = B_ERROR;
	if (message->FindInt32(kStoreTicketField, &ticket) != B_OK)
		return;
	message->FindInt32("status", &status);
	auto held = fHeldAcks.find(ticket);
	if (held == fHeldAcks.end())
		return;
	if (status != B_OK)
		held->second.failed = true;
	if (--held->second.remaining > 0)
		return;
	HeldAck done = held->second;
	fHeldAcks.erase(held);
	// A packet of an earlier login is the server's to send again; ours to forget.
	if (done.login != fLoginCount)
		return;
	if (done.failed) {
		trace("Sequence 0x%04X not acknowledged: its event could not be stored\n", done.sequence);
		fUnstored.insert(done.sequence);
		return;
	}
	_SendAck(done.sequence);
}

bool
VeskServer::_AckWithheld(uint16 sequence) const
{
	if (fUnstored.count(sequence) != 0)
		return true;
	for (const auto& held : fHeldAcks) {
		if (held.second.sequence == sequence)
			return true;
	}
	return false;
}

void
VeskServer::ProcessMessage(uint32 uinFrom, int16 type, char* text)
{
	trace("ProcessMessage type = %lu, uinfrom = %lu, msg = %p\n",
		static_cast<unsigned long>(static_cast<uint16>(type)), static_cast<unsigned long>(uinFrom),
		static_cast<void*>(text));
	if (text == NULL)
		text = const_cast<char*>("");
	if (type == ICQ_MSG_ADDED)
		trace("YOU WERE ADDED = %s\n", text);

	MessageFields fields = MessageFields::Decode(type, text);
	if (fields.what == 0) {
		trace.Continue("\n");
		return;
	}
	if (fields.what == MSG_URL_RECEIVED)
		trace("url = %s", fields.url.c_str());

	BMessage event(fields.what);
	event.AddInt32("type", type);
	event.AddInt32("uinfrom", static_cast<int32>(uinFrom));
	event.AddString("nickfrom", fields.nick.c_str());
	event.AddInt32("uinto", static_cast<int32>(fUIN.load()));
	switch (fields.what) {
		case MSG_MESSAGE_RECEIVED:
			event.AddString("msg", fields.text.c_str());
			break;
		case MSG_URL_RECEIVED:
			event.AddString("desc", fields.description.c_str());
			event.AddString("url", fields.url.c_str());
			break;
		case MSG_AUTH_REQUEST_RECEIVED:
		case MSG_YOU_WERE_ADDED:
			event.AddString("first", fields.first.c_str());
			event.AddString("last", fields.last.c_str());
			event.AddString("email", fields.email.c_str());
			event.AddBool("allow", fields.allow);
			if (fields.what == MSG_AUTH_REQUEST_RECEIVED)
				event.AddString("reason", fields.reason.c_str());
			break;
		case MSG_AUTH_DENIED:
			event.AddString("reason", fields.reason.c_str());
			break;
		default:
			break;
	}
	event.AddBool("incoming", true);
	// The events the application keeps in files hold back the packet's acknowledgement.
	bool stored = fields.what == MSG_MESSAGE_RECEIVED || fields.what == MSG_URL_RECEIVED
		|| fields.what == MSG_AUTH_REQUEST_RECEIVED;
	if (stored && fCurrentTicket >= 0 && fTarget != NULL) {
		event.AddInt32(kStoreTicketField, fCurrentTicket);
		if (fTarget->PostMessage(&event, NULL, this) == B_OK)
			fTicketEvents++;
	} else
		_PostToTarget(&event);
	trace.Continue("\n");
}

thread_id
VeskServer::SendMessage(uint32 to, const char* text, bool direct)
{
	return SendMessages(to, { text != NULL ? text : "" }, direct);
}

thread_id
VeskServer::SendMessages(uint32 to, const std::vector<std::string>& texts, bool direct)
{
	MessageJob* job = new MessageJob { this, to, texts };

	_SenderStarted();
	thread_id thread = direct
		? spawn_thread(SendTCPMessageThread, "SendTCPMessages", B_LOW_PRIORITY, job)
		: spawn_thread(SendMessageThread, "SendMessages", B_LOW_PRIORITY, job);
	if (thread < 0 || resume_thread(thread) != B_OK) {
		_SenderEnded();
		delete job;
		return thread < 0 ? thread : B_ERROR;
	}
	return thread;
}

thread_id
VeskServer::SendUrl(uint32 to, const char* url, const char* description)
{
	MessageJob* job = new MessageJob { this, to, { url != NULL ? url : "" },
		description != NULL ? description : "" };

	// Reported like a message through the server, so the sending count comes down again.
	_SenderStarted();
	thread_id thread = spawn_thread(SendUrlThread, "SendUrl", B_LOW_PRIORITY, job);
	if (thread < 0 || resume_thread(thread) != B_OK) {
		_SenderEnded();
		delete job;
		return thread < 0 ? thread : B_ERROR;
	}
	return thread;
}

void
VeskServer::SetStatus(int32 status)
{
	fStatus = status;
	VeskPacket* packet = new VeskPacket;
	packet->CreateStatusPacket(status, fUIN, _NextNumber());
	SendPacket(packet);
}

void
VeskServer::SendContactList(int count, const uint32* uins)
{
	if (count < 0 || uins == NULL)
		count = 0;
	{
		std::lock_guard<std::mutex> guard(fContactsLock);
		fContacts.clear();
		fContacts.insert(uins, uins + count);
	}
	// The count is one signed byte; a longer list goes in several packets.
	int sent = 0;
	do {
		int chunk = min_c(count - sent, static_cast<int>(kMaxContactsPerPacket));
		VeskPacket* packet = new VeskPacket;
		packet->CreateContactPacket(static_cast<int8>(chunk), uins + sent, fUIN, _NextNumber());
		SendPacket(packet);
		sent += chunk;
	} while (sent < count);
}

thread_id
VeskServer::RequestToAdd(uint32 to, const char* reason)
{
	// Own details arrived in UTF-8; the names and the reason are one text, converted together.
	std::vector<std::string> fields;
	bool allow;
	{
		std::lock_guard<std::mutex> guard(fDetailsLock);
		fields = { fNick, fFirst, fLast, fEmail, reason != NULL ? reason : "" };
		allow = fAllow;
	}
	fields = fieldsToWin(fields);

	std::string text;
	for (int i = 0; i < 4; i++) {
		text += fields[i];
		text += kFieldSeparator;
	}
	text += allow ? "1" : "0";
	text += kFieldSeparator;
	text += fields[4];

	VeskPacket* packet = new VeskPacket;
	packet->CreateNewUserPacket(to, fUIN, text.c_str(), ICQ_MSG_AUTH_REQUEST, _NextNumber());
	return SendPacket(packet);
}

void
VeskServer::AllowUserAdd(uint32 to)
{
	VeskPacket* packet = new VeskPacket;
	packet->CreateNewUserPacket(to, fUIN, "", ICQ_MSG_AUTH_GRANTED, _NextNumber());
	SendPacket(packet);
}

void
VeskServer::DenyUserAdd(uint32 to, const char* reason)
{
	char* converted = strdupToWin(reason);
	if (converted == NULL)
		return;
	VeskPacket* packet = new VeskPacket;
	packet->CreateNewUserPacket(to, fUIN, converted, ICQ_MSG_AUTH_DENIED, _NextNumber());
	free(converted);
	SendPacket(packet);
}

void
VeskServer::AddContact(uint32 uin)
{
	{
		std::lock_guard<std::mutex> guard(fContactsLock);
		fContacts.insert(uin);
	}
	// SendPacket puts each on the wire before it returns, so they leave in this order.
	VeskPacket* added = new VeskPacket;
	added->CreateNewUserPacket(uin, fUIN, "", ICQ_MSG_ADDED, _NextNumber());
	SendPacket(added);
	VeskPacket* contact = new VeskPacket;
	contact->CreateAddContactPacket(uin, fUIN, _NextNumber());
	SendPacket(contact);
}

void
VeskServer::EndSearch(uint16 id)
{
	std::lock_guard<std::mutex> guard(fSearchLock);
	for (int32 i = 0; i < kSearchSlots; i++) {
		if (fSearchIDs[i] == id && id != kNoSearch) {
			fSearchIDs[i] = kNoSearch;
			fSearchTargets[i] = BMessenger();
			return;
		}
	}
}

int32
VeskServer::SearchUIN(uint32 sought, BLooper* replyTo)
{
	int32 id = _TakeSearchSlot(replyTo);
	if (id < 0)
		return -1;
	VeskPacket* packet = new VeskPacket;
	packet->CreateSearchUINPacket(sought, fUIN, static_cast<int16>(id), _NextNumber());
	SendPacket(packet);
	return id;
}

int32
VeskServer::SearchUser(
	const char* nick, const char* first, const char* last, const char* email, BLooper* replyTo)
{
	int32 id = _TakeSearchSlot(replyTo);
	if (id < 0)
		return -1;
	// Each counted field is a text of its own, marked on its own when it needs UTF-8.
	const char* fields[4] = { nick, first, last, email };
	std::string converted[4];
	for (int i = 0; i < 4; i++) {
		char* network = strdupToWin(fields[i]);
		converted[i] = network != NULL ? network : "";
		free(network);
	}
	VeskPacket* packet = new VeskPacket;
	packet->CreateSearchUserPacket(converted[0].c_str(), converted[1].c_str(), converted[2].c_str(),
		converted[3].c_str(), fUIN, static_cast<int16>(id), _NextNumber());
	SendPacket(packet);
	return id;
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

status_t
VeskServer::SendMessageThread(void* data)
{
	MessageJob* job = static_cast<MessageJob*>(data);
	VeskServer* server = job->server;

	for (size_t i = 0; i < job->texts.size(); i++) {
		char* converted = strdupToWin(job->texts[i].c_str());
		bool sent = false;
		if (converted != NULL) {
			VeskPacket packet;
			packet.CreateMessagePacket(job->to, server->fUIN, converted, server->_NextNumber());
			sent = server->SendPacketLoop(&packet) == 0;
			free(converted);
		}
		server->_ReportMessageSent(
			sent, MSG_SERVER_MESSAGE_SENT, MSG_SERVER_MESSAGE_FAILED, job->to, job->texts, i);
		if (!sent)
			break;
	}

	delete job;
	server->_SenderEnded();
	return B_OK;
}

status_t
VeskServer::SendUrlThread(void* data)
{
	MessageJob* job = static_cast<MessageJob*>(data);
	VeskServer* server = job->server;

	// One text of two fields: one mark covers both.
	std::vector<std::string> fields = fieldsToWin({ job->description, job->texts[0] });
	VeskPacket packet;
	packet.CreateUrlPacket(
		job->to, server->fUIN, fields[1].c_str(), fields[0].c_str(), server->_NextNumber());
	server->_ReportMessageSent(server->SendPacketLoop(&packet) == 0, MSG_SERVER_MESSAGE_SENT,
		MSG_SERVER_MESSAGE_FAILED, job->to, job->texts, 0);

	delete job;
	server->_SenderEnded();
	return B_OK;
}

status_t
VeskServer::SendTCPMessageThread(void* data)
{
	MessageJob* job = static_cast<MessageJob*>(data);
	VeskServer* server = job->server;

	for (size_t i = 0; i < job->texts.size(); i++) {
		// Only a contact the peer channel has recorded can be reached directly. The shared
		// lock keeps the channel alive while this sender uses it; Disconnect wakes it first.
		char* converted = strdupToWin(job->texts[i].c_str());
		bool sent = false;
		if (converted != NULL) {
			std::shared_lock<std::shared_mutex> guard(server->fClientLock);
			sent = server->fClientServer != NULL
				&& server->fClientServer->SendTCPMessage(job->to, converted) == 0;
		}
		free(converted);
		server->_ReportMessageSent(
			sent, MSG_TCP_MESSAGE_SENT, MSG_TCP_MESSAGE_FAILED, job->to, job->texts, i);
		if (!sent)
			break;
	}

	delete job;
	server->_SenderEnded();
	return B_OK;
}

void
VeskServer::InitServer()
{
	{
		std::lock_guard<std::mutex> guard(fDetailsLock);
		copy_text(fNick, sizeof(fNick), kNoNick);
		fFirst[0] = fLast[0] = fEmail[0] = '\0';
		fAllow = false;
	}
	{
		std::lock_guard<std::mutex> guard(fSearchLock);
		for (int32 i = 0; i < kSearchSlots; i++) {
			fSearchIDs[i] = kNoSearch;
			fSearchTargets[i] = BMessenger();
		}
		fNextSearchID = 0;
		fSelfSearchID = kNoSearch;
	}
	fLoginCount++;
	// fInsideMultiPacket is left alone: only _MultiPacket moves it, in pairs, and a go-away
	// inside a multi-packet runs Disconnect halfway through the unpacking.
	fSock = -1;
	fListenSock = -1;
	fUIN = 0;
	fStatus = -1;
	{
		std::lock_guard<std::mutex> guard(fAckLock);
		for (int32& ack : fAcks)
			ack = -1;
		fWaiting.clear();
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
			trace("ConnectToServer 2\n");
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
		trace("ConnectToServer 3\n");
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
		trace("ConnectToServer 4\n");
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
	bigtime_t lastKeepAlive = fClock->Now();
	int timeout = static_cast<int>(fTimings.receivePass / 1000);
	if (timeout < 1)
		timeout = 1;

	while (!thread_should_stop()) {
		pollfd fds[2] = { { sock, POLLIN, 0 }, { wakeup, POLLIN, 0 } };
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
				// An acknowledgement changes only the table the senders wait on, under its own
				// lock: settled here, the sender wakes without waiting for the session loop,
				// which still handles the packet (finding it settled) in its turn.
				if (packet->GetCommand() == SERVER_ACK)
					_AddAck(packet->GetSequence());
				// The trace after: it writes to a terminal or a pipe, which the sender need not
				// wait for.
				trace("ReceivePacket() -- Command: 0x%04X, Sequence: 0x%04X\n",
					packet->GetCommand(), packet->GetSequence());
				PrintPacket(packet);
				BMessage received(MSG_PACKET_RECEIVED);
				received.AddPointer("pkt", packet);
				std::lock_guard<std::mutex> guard(fInFlightLock);
				fInFlight.insert(packet);
				if (PostMessage(&received) != B_OK) {
					fInFlight.erase(packet);
					delete packet;
				}
			} else if (errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR) {
				// A refusal (nothing listens on the server port) is consumed by recv; any
				// other error would come back at once, so pause a pass instead of spinning.
				BPrivate::wait_for_fd(wakeup, POLLIN, fTimings.receivePass);
			}
		}

		if (fStatus != -1 && fClock->Now() - lastKeepAlive >= fTimings.keepAliveInterval) {
			lastKeepAlive = fClock->Now();
			VeskPacket* keepAlive = new VeskPacket;
			keepAlive->CreateCommandPacket(CLIENT_KEEP_ALIVE, fUIN, _NextNumber());
			SendPacket(keepAlive);
		}
	}
}

void
VeskServer::_Prepare(VeskPacket* packet)
{
	trace.Continue("\n");
	trace("SendPacketLoop() ENTER -- Sending Command: 0x%04X, Sequence: 0x%04X\n",
		packet->GetV4Command(), packet->GetV4Sequence());
	PrintPacket(packet);
	// Encrypted once; retransmissions repeat the same bytes.
	packet->EncDecV4Packet();
}

int32
VeskServer::_Deliver(
	VeskPacket* packet, uint16 command, uint16 sequence, uint32 generation, bool sentOnce)
{
	if (command == CLIENT_ACK) {
		// The server does not acknowledge acknowledgements.
		if (!sentOnce)
			_Transmit(packet);
		return 0;
	}

	std::unique_lock<std::mutex> guard(fAckLock);
	fWaiting[sequence].senders++;
	auto delivered = [&] {
		auto found = fWaiting.find(sequence);
		return _HasAckLocked(sequence) || (found != fWaiting.end() && found->second.acknowledged);
	};
	int32 result = 1;
	for (int32 transmission = 0; transmission < fTimings.transmissions && result > 0;
		 transmission++) {
		if (transmission > 0 || !sentOnce) {
			guard.unlock();
			_Transmit(packet);
			guard.lock();
		}
		fClock->WaitUntil(guard, fAckChanged, fClock->Now() + fTimings.ackWait,
			[&] { return delivered() || fGeneration != generation; });
		if (delivered())
			result = 0;
		else if (fGeneration != generation) {
			// The session this packet belonged to has ended; nobody waits for it now.
			result = -1;
		}
	}
	auto waiting = fWaiting.find(sequence);
	if (waiting != fWaiting.end() && --waiting->second.senders == 0)
		fWaiting.erase(waiting);
	guard.unlock();
	if (result <= 0)
		return result;

	if (fTarget != NULL)
		fTarget->PostMessage(MSG_SERVER_NOT_RESPONDING);
	trace("SendPacketLoop() -- FAILED! Command: 0x%04X, Sequence: 0x%lX\n", command,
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
		// Settled once by the receive thread and once more as the loop handles the packet: the
		// second finds it among the latest already.
		if (!_HasAckLocked(sequence)) {
			memmove(fAcks + 1, fAcks, sizeof(fAcks) - sizeof(fAcks[0]));
			fAcks[0] = sequence;
		}
		auto waiting = fWaiting.find(sequence);
		if (waiting != fWaiting.end())
			waiting->second.acknowledged = true;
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
			trace("send failed: %s\n", strerror(errno));
	}
	release_sem(fSendSem);
}

void
VeskServer::_HandleConnected(BMessage* message)
{
	// Held throughout, as Disconnect holds it: one running meanwhile from another thread would
	// miss the receive thread started here, and the object could be deleted under it.
	std::lock_guard<std::mutex> session(fSessionLock);
	int32 generation = -1;
	message->FindInt32(kGenerationField, &generation);
	if (static_cast<uint32>(generation) != fGeneration || fSock < 0 || fConnected)
		return;

	thread_id thread = spawn_thread(_ListenThread, "SelectThread", B_LOW_PRIORITY, this);
	if (thread >= 0 && resume_thread(thread) == B_OK) {
		fListenThread = thread;
		fConnected = true;
		fConnectThread = -1;
		{
			// The channel owns the listening socket from here on. Taken under the lock, so a
			// Disconnect that got the socket first leaves no channel behind, and one that comes
			// later finds it.
			std::unique_lock<std::shared_mutex> guard(fClientLock);
			int listenSock = fListenSock.exchange(-1);
			if (listenSock >= 0 && fClientServer == NULL) {
				fClientServer = new VeskClientServer(this, listenSock, fTCPPort, fIP);
				fClientServer->SetUIN(fUIN);
				fClientServer->Run();
			} else if (listenSock >= 0)
				close(listenSock);
		}
		// The connection's number is the session's own bookkeeping; the report carries none.
		message->RemoveName(kGenerationField);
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

	if (fSelfSearchID == kNoSearch) {
		int32 id = SearchUIN(fUIN, this);
		if (id >= 0)
			fSelfSearchID = static_cast<uint16>(id);
	}

	// The status first: an application that sets another status when it hears of the login
	// must not have it overwritten by the login status afterwards.
	fStatus = fLoginStatus.load();
	if (fTarget != NULL)
		fTarget->PostMessage(MSG_LOGIN_OK);

	std::shared_lock<std::shared_mutex> guard(fClientLock);
	if (fClientServer != NULL)
		fClientServer->SetUIN(fUIN);
}

void
VeskServer::_Dispatch(VeskPacket* packet, uint16 command)
{
	VeskServerPacketReader reader(*packet);
	switch (command) {
		case SERVER_GO_AWAY:
			// Not logged in any more, so Disconnect sends no logout.
			fStatus = -1;
			Disconnect();
			if (fTarget != NULL)
				fTarget->PostMessage(MSG_SERVER_GO_AWAY);
			break;

		case SERVER_LOGIN_FAILED:
			if (fTarget != NULL)
				fTarget->PostMessage(MSG_LOGIN_FAILED);
			break;

		case SERVER_USER_ONLINE: {
			UserOnlineFields online;
			if (!reader.ReadUserOnline(&online)) {
				_TooShort("SERVER_USER_ONLINE");
				break;
			}
			trace("SERVER_USER_ONLINE - %lu\n", static_cast<unsigned long>(online.uin));
			_UserOnline(online.uin, online.ip, online.tcpPort, online.connectionFlag);
			_ContactStatus(online.uin, static_cast<int16>(online.status));
			break;
		}

		case SERVER_USER_OFFLINE: {
			uint32 uin = 0;
			if (!reader.ReadUserOffline(&uin)) {
				_TooShort("SERVER_USER_OFFLINE");
				break;
			}
			trace("SERVER_USER_OFFLINE - %lu\n", static_cast<unsigned long>(uin));
			_UserOffline(uin);
			_ContactStatus(uin, -1);
			break;
		}

		case SERVER_USER_FOUND:
			_UserFound(reader);
			break;

		case SERVER_SEARCH_DONE:
			_SearchDone(reader);
			break;

		case SERVER_RECEIVE_MESSAGE:
			_MessagePacket(reader, true);
			break;

		case SERVER_INSTANT_MESSAGE:
			_MessagePacket(reader, false);
			break;

		case SERVER_ALL_MSG_SENT: {
			trace("SERVER_ALL_MSG_SENT\n");
			VeskPacket* received = new VeskPacket;
			received->CreateCommandPacket(CLIENT_ALL_MSG_RECEIVED, fUIN, _NextNumber());
			SendPacket(received);
			break;
		}

		case SERVER_NOT_CONNECTED:
			// The session is gone on the server's side: nothing we send counts until a new
			// login, and Disconnect must not send a logout for it.
			trace("SERVER_NOT_CONNECTED\n");
			fStatus = -1;
			if (fTarget != NULL)
				fTarget->PostMessage(MSG_SERVER_NOT_CONNECTED);
			break;

		case SERVER_TRY_AGAIN:
			if (fTarget != NULL)
				fTarget->PostMessage(MSG_SERVER_TRY_AGAIN);
			break;

		case SERVER_STATUS_UPDATE: {
			StatusUpdateFields update;
			if (!reader.ReadStatusUpdate(&update)) {
				_TooShort("SERVER_STATUS_UPDATE");
				break;
			}
			int16 status = static_cast<int16>(update.status);
			trace("SERVER_STATUS_UPDATE - %lu, status = %d\n",
				static_cast<unsigned long>(update.uin), status);
			_ContactStatus(update.uin, status);
			break;
		}

		case SERVER_MULTI_PACKET:
			_MultiPacket(reader);
			break;

		case SERVER_SILENT_540:
			break;

		default:
			trace("Unknown packet received -- Command: 0x%04X\n", command);
			PrintPacket(packet);
			break;
	}
}

void
VeskServer::_MultiPacket(const VeskServerPacketReader& reader)
{
	trace("multiple message\n");
	if (fInsideMultiPacket >= kMaxMultiPacketDepth) {
		trace("multi-packet nested too deep, dropped\n");
		return;
	}
	MultiPacketFields multi;
	if (!reader.ReadMultiPacket(&multi)) {
		_TooShort("SERVER_MULTI_PACKET");
		return;
	}

	fInsideMultiPacket++;
	for (VeskPacket& part : multi.parts) {
		PrintPacket(&part);
		HandlePacket(&part);
	}
	fInsideMultiPacket--;
	if (multi.cut) {
		// A part that points past the end is dropped with everything after it.
		trace("multi-packet part %u runs past the end, dropped\n",
			static_cast<unsigned>(multi.parts.size()));
	}
}

void
VeskServer::_UserFound(const VeskServerPacketReader& reader)
{
	UserFoundFields hit;
	if (!reader.ReadUserFound(&hit)) {
		// A text that runs past the end: the whole hit is dropped.
		trace("SERVER_USER_FOUND with a string past the end, dropped\n");
		return;
	}
	BMessenger target;
	if (!_SearchTarget(hit.searchId, &target))
		return;

	BMessage found(MSG_SEARCH_USER_FOUND);
	found.AddInt32("uin", static_cast<int32>(hit.uin));
	const std::pair<const char*, const std::string*> texts[] = { { "nick", &hit.nick },
		{ "first", &hit.first }, { "last", &hit.last }, { "email", &hit.email } };
	for (const auto& [name, text] : texts) {
		char* converted = strdupToBe(text->c_str());
		found.AddString(name, converted != NULL ? converted : "");
		free(converted);
	}
	found.AddBool("allow", hit.allow);
	target.SendMessage(&found);
}

void
VeskServer::_SearchDone(const VeskServerPacketReader& reader)
{
	uint16 id = 0;
	if (!reader.ReadSearchDone(&id)) {
		_TooShort("SERVER_SEARCH_DONE");
		return;
	}
	BMessenger target;
	if (!_SearchTarget(id, &target))
		return;
	BMessage done(MSG_SEARCH_END);
	done.AddInt16("search", static_cast<int16>(id));
	target.SendMessage(&done);
}

void
VeskServer::_MessagePacket(const VeskServerPacketReader& reader, bool stored)
{
	RelayedMessageFields message;
	bool whole = stored ? reader.ReadReceiveMessage(&message) : reader.ReadInstantMessage(&message);
	if (!whole) {
		_TooShort(stored ? "SERVER_RECEIVE_MESSAGE" : "SERVER_INSTANT_MESSAGE");
		return;
	}
	int16 type = static_cast<int16>(message.type);
	if (stored) {
		trace("SERVER_RECEIVE_MESSAGE - %lu, type = %d\n", static_cast<unsigned long>(message.from),
			type);
	} else {
		trace("SERVER_INSTANT_MESSAGE - %lu, %d\n", static_cast<unsigned long>(message.from), type);
	}

	std::vector<char> text(message.text.begin(), message.text.end());
	text.push_back('\0');
	ProcessMessage(message.from, type, text.data());
}

void
VeskServer::_TooShort(const char* command)
{
	// Read as zeros it would name UIN 0 or an empty text: dropped, and still acknowledged.
	trace("%s too short, dropped\n", command);
}

void
VeskServer::_ContactStatus(uint32 uin, int16 status)
{
	BMessage message(MSG_CONTACT_STATUS);
	message.AddInt32("uin", static_cast<int32>(uin));
	message.AddInt16("status", status);
	_PostToTarget(&message);
}

void
VeskServer::_UserOnline(uint32 uin, uint32 ip, uint16 port, uint8 flag)
{
	{
		std::lock_guard<std::mutex> contacts(fContactsLock);
		if (fContacts.count(uin) == 0) {
			trace(
				"%lu is not a contact; not recorded as a peer\n", static_cast<unsigned long>(uin));
			return;
		}
	}
	std::shared_lock<std::shared_mutex> guard(fClientLock);
	if (fClientServer != NULL)
		fClientServer->AddClient(uin, static_cast<int32>(ip), static_cast<int16>(port), flag);
}

void
VeskServer::_UserOffline(uint32 uin)
{
	std::shared_lock<std::shared_mutex> guard(fClientLock);
	if (fClientServer != NULL)
		fClientServer->RemoveClient(uin);
}

void
VeskServer::_OwnDetailsFound(BMessage* message)
{
	{
		std::lock_guard<std::mutex> guard(fDetailsLock);
		const char* text = NULL;
		message->FindString("nick", &text);
		copy_text(fNick, sizeof(fNick), text);
		message->FindString("first", &text);
		copy_text(fFirst, sizeof(fFirst), text);
		message->FindString("last", &text);
		copy_text(fLast, sizeof(fLast), text);
		message->FindString("email", &text);
		copy_text(fEmail, sizeof(fEmail), text);
		bool allow = false;
		message->FindBool("allow", &allow);
		fAllow = allow;
	}
	EndSearch(fSelfSearchID);
	fSelfSearchID = kNoSearch;
}

int32
VeskServer::_TakeSearchSlot(BLooper* replyTo)
{
	if (replyTo == NULL)
		replyTo = fTarget;
	std::lock_guard<std::mutex> guard(fSearchLock);
	for (int32 i = 0; i < kSearchSlots; i++) {
		if (fSearchIDs[i] != kNoSearch)
			continue;
		// 0xFFFF marks a free slot, so it is never handed out.
		if (fNextSearchID == kNoSearch)
			fNextSearchID = 0;
		uint16 id = fNextSearchID++;
		fSearchIDs[i] = id;
		fSearchTargets[i] = BMessenger(replyTo);
		return id;
	}
	return -1;
}

bool
VeskServer::_SearchTarget(uint16 id, BMessenger* target)
{
	std::lock_guard<std::mutex> guard(fSearchLock);
	for (int32 i = 0; i < kSearchSlots; i++) {
		if (fSearchIDs[i] == id && id != kNoSearch) {
			*target = fSearchTargets[i];
			return true;
		}
	}
	return false;
}

void
VeskServer::_PostToTarget(BMessage* message)
{
	if (fTarget != NULL)
		fTarget->PostMessage(message);
}

// A failure carries the addressee and the text of the piece that failed and of every piece
// after it, as the user wrote them.
void
VeskServer::_ReportMessageSent(bool sent, uint32 sentWhat, uint32 failedWhat, uint32 to,
	const std::vector<std::string>& texts, size_t from)
{
	if (sent) {
		BMessage report(sentWhat);
		_PostToTarget(&report);
		return;
	}
	BMessage failed(failedWhat);
	failed.AddInt32("uinto", static_cast<int32>(to));
	for (size_t i = from; i < texts.size(); i++)
		failed.AddString("msg", texts[i].c_str());
	_PostToTarget(&failed);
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
		trace("Socket %d closed!\n", sock);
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
