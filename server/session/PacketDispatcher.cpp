#include "PacketDispatcher.h"

#include "LoginWorkers.h"
#include "OutputQueue.h"
#include "ServerPacketLayout.h"
#include "VeskPasswordHash.h"
#include "VeskTextConversion.h"
#include "VeskUserStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The lowest UIN handed out by registration.
const uint32 kFirstRegisteredUIN = 10000;
const size_t kMaxPasswordLength = 8;

// White-pages details are kept in UTF-8; the client reads them in the network code page.
std::string
to_network(const std::string& text)
{
	// The converted copy is ours to free. A text that cannot be converted becomes an empty field,
	// and the search result is still sent.
	char* converted = strdupToWin(text.c_str());
	if (converted == nullptr)
		return std::string();
	std::string result(converted);
	free(converted);
	return result;
}

// A search field from the client, each read on its own, in the store's UTF-8.
std::string
from_network(const std::string& text)
{
	char* converted = strdupToBe(text.c_str());
	if (converted == nullptr)
		return std::string();
	std::string result(converted);
	free(converted);
	return result;
}

} // namespace

const size_t PacketDispatcher::kMaxRelayedText =
	VeskServerPacket::kClientReceiveLimit - ReceiveMessageLayout::kText - 1;

PacketDispatcher::PacketDispatcher(ServerCore& core, VeskUserStore& store, OutputQueue& out) :
	fCore(core),
	fConfig(core.Config()),
	fStatistics(core.Statistics()),
	fStore(store),
	fOut(out)
{
}

void
PacketDispatcher::Handle(
	const uint8* data, size_t size, const sockaddr_in& from, int shard, int64 now)
{
	switch (fPacket.SetTo(data, static_cast<unsigned>(size))) {
		case VeskClientPacket::kValid:
			break;
		case VeskClientPacket::kBadCheckCode:
			fStatistics.Add(kBadCheckCode);
			return;
		default:
			fStatistics.Add(kMalformed);
			return;
	}

	uint16 command = fPacket.Command();
	if (command == CLIENT_LOGIN) {
		_Login(from, shard, now);
		return;
	}
	if (command == CLIENT_REGISTER) {
		_Register(from, shard, now);
		return;
	}

	uint64 key = ClientSession::KeyOf(from);
	SessionRef session = fCore.Sessions().ByAddress(key);
	if (session == nullptr || session->Ended()) {
		if (command == CLIENT_ACK) {
			if (!fCore.Loose().Acknowledge(key, fPacket.Sequence()))
				fStatistics.Add(kUnknownSender);
			return;
		}
		// A client that thinks it is logged in (the server restarted, or its session timed out)
		// learns that it is not, logs in again and sends the packet again: it is not
		// acknowledged, since nothing was done with it. One whose login is still being checked
		// hears nothing and sends it again once it is in.
		fStatistics.Add(kUnknownSender);
		if (!fCore.Workers()->IsPending(key))
			_NotConnected(from, fPacket.UIN());
		return;
	}
	if (fPacket.UIN() != session->UIN()) {
		fStatistics.Add(kUnknownSender);
		return;
	}
	session->Heard(now);

	if (command == CLIENT_ACK) {
		bool relay = false;
		int64 storedId = session->Acknowledge(fPacket.Sequence(), fOut, now, fConfig, &relay);
		if (storedId != 0) {
			if (!fStore.CancelStore(storedId))
				fCore.AddDeletion(storedId);
			if (!relay)
				fStatistics.Add(kDelivered);
			if (!relay && storedId == session->PageLast())
				_DeliverStored(session, storedId, now);
		}
		return;
	}

	uint32 sequenceField = fPacket.SequenceField();
	if (session->IsRepeat(command, sequenceField)) {
		fStatistics.Add(kRepeats);
		_Acknowledge(from);
		return;
	}
	fAckHeld = false;
	int64 writes = fStore.BatchWrites();
	if (!_Command(session, command, now)) {
		session->MarkRefused(command, sequenceField);
		return;
	}
	session->MarkSeen(command, sequenceField);
	if (fAckHeld)
		return;
	if (fStore.BatchWrites() == writes) {
		if (fAcksAfterCommit.empty()) {
			_Acknowledge(from);
			return;
		}
		// Behind an answer held for the commit it waits too, so that a client hears its answers
		// in the order it sent: one answered means those before it were answered or refused.
		AfterCommit after;
		after.ack = _AcknowledgementOf(from);
		after.wrote = false;
		fAcksAfterCommit.push_back(std::move(after));
		return;
	}
	// What it wrote is durable only once the batch is committed.
	AfterCommit after;
	after.session = session;
	after.command = command;
	after.sequenceField = sequenceField;
	after.ack = _AcknowledgementOf(from);
	fAcksAfterCommit.push_back(std::move(after));
}

void
PacketDispatcher::CommitBatch(bool deletesMayWait)
{
	// A crash meanwhile costs at most a duplicate of what was delivered, as a failed commit does.
	const size_t kDeletionsAtMost = 1024;
	if (deletesMayWait && fAcksAfterCommit.empty() && fRelaysStored.empty()
		&& !fStore.HasPendingWrites()) {
		size_t waiting = fCore.DeletionsWaiting();
		if (waiting == 0)
			return;
		// Written now only while no other connection writes: then they cost nobody a wait.
		if (waiting < kDeletionsAtMost) {
			std::unique_lock<std::mutex> probe(fCore.WriteLock(), std::try_to_lock);
			if (!probe.owns_lock())
				return;
		}
	}
	// Whoever commits takes the deletions waiting: the rows were written by earlier commits, often
	// on the pages this one writes anyway.
	std::vector<int64> deletions = fCore.TakeDeletions();
	if (!deletions.empty()) {
		fStore.BeginBatch();
		for (int64 id : deletions)
			fStore.DeleteMessage(id);
	}
	bool hadBatch = fStore.InBatch();
	bool ok = fStore.CommitBatch();
	if (!ok)
		fCore.ReturnDeletions(deletions);
	if (ok) {
		for (const AfterCommit& after : fAcksAfterCommit)
			fOut.Add(after.ack.to, after.ack.bytes.data(), after.ack.size);
	} else {
		for (const AfterCommit& after : fAcksAfterCommit) {
			if (!after.wrote)
				fOut.Add(after.ack.to, after.ack.bytes.data(), after.ack.size);
			else if (after.session != nullptr)
				after.session->Forget(after.command, after.sequenceField);
		}
		for (const auto& [recipient, row] : fRelaysStored)
			recipient->Unstore(row);
	}
	if (hadBatch)
		fCore.Committed(ok, fStore.LastError());
	fAcksAfterCommit.clear();
	fRelaysStored.clear();
}

void
PacketDispatcher::FinishLogin(
	const LoginJob& job, const UserRecord* user, bool passwordOk, int64 now)
{
	if (user == nullptr || !passwordOk) {
		fCore.FailedLogins().RecordFailure(job.uin, now);
		fCore.FailedLogins().RememberRefusal(
			ClientSession::KeyOf(job.from), job.uin, job.fingerprint);
		fStatistics.Add(kLoginsRefused);
		_Refuse(job.from, SERVER_LOGIN_FAILED, job.uin);
		return;
	}
	fOut.Add(job.ack.to, job.ack.bytes.data(), job.ack.size);

	fCore.FailedLogins().Forgive(job.from.sin_addr.s_addr);
	fCore.FailedLogins().RecordSuccess(job.uin);
	SessionRef session =
		std::make_shared<ClientSession>(job.uin, job.from, job.login, job.shard, now);
	session->SetAuthorization(user->authorization, fStore.AuthorizedBy(job.uin));
	// Whatever is relayed from now on reaches the session itself, not its stored messages.
	session->SetStoredBefore(fCore.NextMessageId());
	SessionRef other = fCore.Sessions().ByAddress(session->AddressKey());
	if (other != nullptr && other->UIN() != job.uin)
		EndSession(other, kLoggedOut, now);
	SessionRef replaced = fCore.Sessions().Install(session);
	fCore.Adopt(session);
	fStatistics.Add(kLoginsAccepted);

	fBuilder.CreateHeaderPacket(SERVER_LOGIN_REPLY, 0, job.uin);
	_SendBuilt(session, now);

	if (replaced != nullptr) {
		bool wasVisible = replaced->Visible();
		EndSession(replaced, kReplaced, now);
		if (session->Visible())
			_AnnounceOnline(session, now);
		else if (wasVisible)
			_AnnounceOffline(job.uin, now);
		return;
	}
	_AnnounceOnline(session, now);
}

void
PacketDispatcher::LoginUnreadable(const LoginJob& job, const std::string& reason)
{
	fCore.ReadFailed(reason);
	fCore.FailedLogins().Forgive(job.from.sin_addr.s_addr);
	_Refuse(job.from, SERVER_TRY_AGAIN, job.uin);
}

void
PacketDispatcher::FinishRegistration(const LoginJob& job, int64 now)
{
	// Registrations stay counted against the address like failures, so one address cannot fill
	// the store.
	UserRecord user;
	if (!VeskPasswordHash::Hash(
			job.login.password, VeskPasswordHash::kInteractive, &user.passwordHash)) {
		_Refuse(job.from, SERVER_LOGIN_FAILED, 0);
		return;
	}
	// Another worker may take the same number at once: the store refuses one, which tries the next.
	for (int attempt = 0; attempt < 8; attempt++) {
		uint32 highest = fStore.HighestUIN();
		user.uin = highest < kFirstRegisteredUIN ? kFirstRegisteredUIN : highest + 1;
		if (fStore.AddUser(user)) {
			fBuilder.CreateNewUINPacket(user.uin, 0);
			std::vector<uint8> bytes(
				fBuilder.DataBlock(0, nullptr), fBuilder.DataBlock(0, nullptr) + fBuilder.Size());
			fCore.Loose().Send(job.from, std::move(bytes), fOut, now, fConfig);
			return;
		}
	}
	_Refuse(job.from, SERVER_LOGIN_FAILED, 0);
}

void
PacketDispatcher::EndSession(const SessionRef& session, EndReason reason, int64 now)
{
	bool alreadyEnded = false;
	std::vector<Outgoing> undelivered = session->End(&alreadyEnded);
	if (alreadyEnded)
		return;
	switch (reason) {
		case kTimedOut:
			fStatistics.Add(kSessionsTimedOut);
			break;
		case kUnanswered:
			fStatistics.Add(kSessionsUnanswered);
			break;
		case kReplaced:
			fStatistics.Add(kSessionsReplaced);
			break;
		default:
			break;
	}

	bool current = fCore.Sessions().Remove(session);
	if (current && reason != kStopped && session->Visible())
		_AnnounceOffline(session->UIN(), now);

	// Relays are stored when they come; only one whose row was rolled back is stored now.
	for (const Outgoing& item : undelivered) {
		if (item.storedId != 0)
			continue;
		fStore.BeginBatch();
		if (fStore.StoreMessage(session->UIN(), item.sender, item.type, item.text, item.sent,
				fCore.NextMessageId()))
			fStatistics.Add(kStored);
	}
	// The acknowledgements the session held go out after the batch is committed.
	for (HeldAck& ack : session->TakeHeldAcks()) {
		AfterCommit after;
		after.ack = ack;
		fAcksAfterCommit.push_back(std::move(after));
	}

	// A client still running learns that it is off line. One whose session was dropped (silent,
	// or not answering) may log in again; one replaced by a login elsewhere, or on an
	// administrative stop, is told to go. A session replaced from the same address is the new
	// one's client: it must not be told anything.
	bool sameClient =
		reason == kReplaced && fCore.Sessions().ByAddress(session->AddressKey()) != nullptr;
	if (reason == kTimedOut || reason == kUnanswered)
		_NotConnected(session->Address(), session->UIN());
	else if (reason != kLoggedOut && !sameClient)
		_GoAway(session->Address(), session->UIN());
}

void
PacketDispatcher::_Login(const sockaddr_in& from, int shard, int64 now)
{
	LoginFields login;
	if (!fPacket.ReadLogin(&login)) {
		fStatistics.Add(kMalformed);
		return;
	}
	// A login is acknowledged only once its password is known to be right, and every answer to
	// one from an address without a session is a single datagram, never sent again: a forged
	// address gets no more datagrams than were sent in its name.
	uint32 uin = fPacket.UIN();
	uint64 key = ClientSession::KeyOf(from);
	SessionRef existing = fCore.Sessions().ByAddress(key);
	if (existing != nullptr && !existing->Ended() && existing->UIN() == uin
		&& existing->LoginTime() == login.time) {
		// The acknowledgement of the login that made this session was lost.
		fStatistics.Add(kRepeats);
		_Acknowledge(from);
		return;
	}

	// One check at a time per address and UIN: another guess meanwhile is dropped; the client's
	// own copy (its check is slow, or delayed) is acknowledged, so that it waits for the answer.
	uint32 address = from.sin_addr.s_addr;
	switch (fCore.Workers()->PendingLogin(from, uin, login.time)) {
		case LoginWorkers::kNotPending:
			break;
		case LoginWorkers::kPendingCopy:
			fStatistics.Add(kRepeats);
			_Acknowledge(from);
			return;
		case LoginWorkers::kPendingOther:
			fStatistics.Add(kRepeats);
			return;
	}
	FailedLoginLimiter& limiter = fCore.FailedLogins();
	uint64 fingerprint = _Fingerprint();
	if (limiter.WasRefused(key, uin, fingerprint)) {
		// The client sent it again: it did not hear the answer.
		fStatistics.Add(kRepeats);
		_Refuse(from, SERVER_LOGIN_FAILED, uin);
		return;
	}
	// Counted now, not when its check ends, so that a burst gets no more checks than the limit.
	if (!limiter.Admit(address, now)) {
		fStatistics.Add(kLoginsThrottled);
		_Refuse(from, SERVER_LOGIN_FAILED, uin);
		return;
	}

	LoginJob job;
	job.from = from;
	job.uin = uin;
	job.login = std::move(login);
	job.shard = shard;
	job.received = now;
	job.notBefore = now + limiter.DelayFor(uin, now);
	job.ack = _AcknowledgementOf(from);
	job.fingerprint = fingerprint;
	switch (fCore.Workers()->Submit(std::move(job))) {
		case LoginWorkers::kQueued:
			break;
		case LoginWorkers::kRepeat:
			limiter.Forgive(address);
			fStatistics.Add(kRepeats);
			break;
		case LoginWorkers::kFull:
			limiter.Forgive(address);
			fStatistics.Add(kLoginsDeferred);
			_Refuse(from, SERVER_TRY_AGAIN, uin);
			break;
	}
}

void
PacketDispatcher::_Register(const sockaddr_in& from, int shard, int64 now)
{
	std::string password;
	const VeskPacket& packet = fPacket.Packet();
	unsigned counted = packet.ReadUInt16(20);
	if (packet.Size() < 22 || 22 + counted > packet.Size()) {
		fStatistics.Add(kMalformed);
		return;
	}
	if (!fConfig.registration) {
		fStatistics.Add(kLoginsRefused);
		_Refuse(from, SERVER_LOGIN_FAILED, 0);
		return;
	}
	unsigned available = 0;
	const char* bytes = reinterpret_cast<const char*>(packet.DataBlock(22, &available));
	password.assign(bytes, counted > 0 ? strnlen(bytes, counted - 1) : 0);
	if (password.empty() || password.size() > kMaxPasswordLength
		|| !fCore.FailedLogins().Admit(from.sin_addr.s_addr, now)) {
		fStatistics.Add(kLoginsRefused);
		_Refuse(from, SERVER_LOGIN_FAILED, 0);
		return;
	}
	LoginJob job;
	job.kind = LoginJob::kRegister;
	job.from = from;
	job.login.password = std::move(password);
	job.login.time = fPacket.SequenceField();
	job.shard = shard;
	job.received = now;
	switch (fCore.Workers()->Submit(std::move(job))) {
		case LoginWorkers::kQueued:
			_Acknowledge(from);
			break;
		case LoginWorkers::kRepeat:
			fCore.FailedLogins().Forgive(from.sin_addr.s_addr);
			fStatistics.Add(kRepeats);
			break;
		case LoginWorkers::kFull:
			fCore.FailedLogins().Forgive(from.sin_addr.s_addr);
			fStatistics.Add(kLoginsDeferred);
			_Refuse(from, SERVER_TRY_AGAIN, 0);
			break;
	}
}

bool
PacketDispatcher::_Command(const SessionRef& session, uint16 command, int64 now)
{
	switch (command) {
		case CLIENT_KEEP_ALIVE:
		case CLIENT_ALL_MSG_RECEIVED:
			return true;

		case CLIENT_LOGOUT:
			EndSession(session, kLoggedOut, now);
			return true;

		case CLIENT_AFTER_LOGIN_1:
		case CLIENT_AFTER_LOGIN_2:
			if (session->TakeStoredDelivery())
				_DeliverStored(session, 0, now);
			return true;

		case CLIENT_CONTACT_LIST: {
			std::vector<uint32> contacts;
			if (!fPacket.ReadContactList(&contacts))
				break;
			_ContactsAdded(session, contacts, now);
			return true;
		}

		case CLIENT_ADD_CONTACT: {
			uint32 contact = 0;
			if (!fPacket.ReadUIN(&contact))
				break;
			_ContactsAdded(session, std::vector<uint32> { contact }, now);
			// The added user is told, from the adder's own details, unless the client sent a
			// notice of its own with text.
			if (!session->TakeAddedNotice(contact) && contact != session->UIN()) {
				ClientMessageFields notice;
				notice.recipient = contact;
				notice.type = ICQ_MSG_ADDED;
				notice.text = _AddedNotice(session->UIN());
				_Relay(session, notice, now);
			}
			return true;
		}

		case CLIENT_STATUS: {
			uint32 status = 0;
			if (!fPacket.ReadStatus(&status))
				break;
			uint32 old = session->Status();
			session->SetStatus(status);
			_StatusChanged(session, old, now);
			return true;
		}

		case CLIENT_MESSAGE:
		case CLIENT_NEW_USER_MESSAGE: {
			ClientMessageFields message;
			if (!fPacket.ReadMessage(&message))
				break;
			// The client sends "you were added" without its text, which the recipient's client
			// would drop: the server writes it.
			bool addedNotice = message.type == ICQ_MSG_ADDED;
			if (addedNotice && message.text.empty())
				message.text = _AddedNotice(session->UIN());
			if (!_Relay(session, message, now))
				return false;
			if (addedNotice)
				session->NoteAddedNotice(message.recipient);
			if (message.type == ICQ_MSG_AUTH_GRANTED || message.type == ICQ_MSG_AUTH_DENIED)
				_Authorized(session, message.recipient, message.type == ICQ_MSG_AUTH_GRANTED, now);
			return true;
		}

		case CLIENT_SEARCH_UIN: {
			uint32 sought = 0;
			if (!fPacket.ReadUIN(&sought))
				break;
			_SearchUIN(session, sought, fPacket.SearchId(), now);
			return true;
		}

		case CLIENT_SEARCH_USER: {
			SearchFields fields;
			if (!fPacket.ReadSearchUser(&fields))
				break;
			_SearchUser(session, fields, fPacket.SearchId(), now);
			return true;
		}

		default:
			// Acknowledged so the client stops sending it; nothing else to do.
			fStatistics.Add(kUnknownCommands);
			return true;
	}
	fStatistics.Add(kMalformed);
	return false;
}

void
PacketDispatcher::_Acknowledge(const sockaddr_in& to)
{
	HeldAck ack = _AcknowledgementOf(to);
	fOut.Add(ack.to, ack.bytes.data(), ack.size);
}

uint64
PacketDispatcher::_Fingerprint() const
{
	// FNV-1a over the decrypted datagram: a copy is the same bytes.
	const VeskPacket& packet = fPacket.Packet();
	unsigned size = 0;
	const uint8* bytes = packet.DataBlock(0, &size);
	uint64 hash = 0xcbf29ce484222325ull;
	for (unsigned i = 0; i < packet.Size(); i++)
		hash = (hash ^ bytes[i]) * 0x100000001b3ull;
	return hash;
}

// Returned by value, so a recipient's session can hold it after fPacket and fBuilder have moved on
// to other packets.
HeldAck
PacketDispatcher::_AcknowledgementOf(const sockaddr_in& to)
{
	// The upper half of the sequence field is passed separately: 0x00050007 gives 5.
	fBuilder.CreateHeaderPacket(SERVER_ACK, fPacket.Sequence(), fPacket.UIN(),
		static_cast<uint16>(fPacket.SequenceField() >> 16));
	HeldAck ack;
	ack.to = to;
	ack.size = std::min<size_t>(fBuilder.Size(), ack.bytes.size());
	memcpy(ack.bytes.data(), fBuilder.DataBlock(0, nullptr), ack.size);
	return ack;
}

void
PacketDispatcher::_GoAway(const sockaddr_in& to, uint32 uin)
{
	// Sent once: the client disconnects on it and never acknowledges.
	fBuilder.CreateHeaderPacket(SERVER_GO_AWAY, fCore.Loose().NextSequence(), uin);
	fOut.Add(to, fBuilder.DataBlock(0, nullptr), fBuilder.Size());
}

void
PacketDispatcher::_NotConnected(const sockaddr_in& to, uint32 uin)
{
	// Sent once, like go-away; the client acknowledges it and logs in again after a wait.
	fBuilder.CreateHeaderPacket(SERVER_NOT_CONNECTED, fCore.Loose().NextSequence(), uin);
	fOut.Add(to, fBuilder.DataBlock(0, nullptr), fBuilder.Size());
}

void
PacketDispatcher::_Refuse(const sockaddr_in& to, uint16 command, uint32 uin)
{
	// Sent once, like go-away: the address is not confirmed, and a forged one must not get more
	// datagrams than were sent in its name. A client that missed it sends its login again and
	// hears it again.
	fBuilder.CreateHeaderPacket(command, fCore.Loose().NextSequence(), uin);
	fOut.Add(to, fBuilder.DataBlock(0, nullptr), fBuilder.Size());
}

// Copies the packet out of fBuilder, which is then free for the next one.
Outgoing
PacketDispatcher::_Built() const
{
	Outgoing item;
	const uint8* bytes = fBuilder.DataBlock(0, nullptr);
	item.bytes.assign(bytes, bytes + fBuilder.Size());
	return item;
}

void
PacketDispatcher::_SendBuilt(const SessionRef& to, int64 now)
{
	to->Send(_Built(), fOut, now, fConfig, true);
}

std::string
PacketDispatcher::_AddedNotice(uint32 adder)
{
	// nick, first, last, e-mail and whether others may add the adder without asking, each ended by
	// the separator, as a client of the era writes it.
	UserRecord user;
	if (!fStore.FindUser(adder, &user))
		return std::string();
	std::string text;
	for (const std::string* field : { &user.nick, &user.first, &user.last, &user.email }) {
		text += to_network(*field);
		text += kFieldSeparator;
	}
	text += user.authorization ? '0' : '1';
	return text;
}

void
PacketDispatcher::_Authorized(const SessionRef& owner, uint32 watcher, bool allowed, int64 now)
{
	fStore.BeginBatch();
	fStore.SetAuthorized(owner->UIN(), watcher, allowed);
	owner->Authorize(watcher, allowed);
	if (!allowed || !owner->Visible())
		return;
	// One who listed the owner before being allowed sees them now.
	for (const SessionRef& session : fCore.Sessions().WatchersOf(owner->UIN())) {
		if (session->UIN() == watcher)
			_SendOnline(session, owner, now);
	}
}

void
PacketDispatcher::_SendOnline(const SessionRef& to, const SessionRef& about, int64 now)
{
	if (!about->MaySee(to->UIN()))
		return;
	// The address is the one the server sees the user's datagrams come from, not the one the login
	// claims: others connect to it directly, so it must be the user's.
	fBuilder.CreateUserOnlinePacket(about->UIN(), about->Address().sin_addr.s_addr,
		about->TCPPort(), about->ConnectionFlag(), about->Status(), 0, to->UIN());
	_SendBuilt(to, now);
}

void
PacketDispatcher::_AnnounceOnline(const SessionRef& session, int64 now)
{
	if (!session->Visible())
		return;
	for (const SessionRef& watcher : fCore.Sessions().WatchersOf(session->UIN()))
		_SendOnline(watcher, session, now);
}

void
PacketDispatcher::_AnnounceOffline(uint32 uin, int64 now)
{
	for (const SessionRef& watcher : fCore.Sessions().WatchersOf(uin)) {
		// Built anew for each watcher, because the packet carries the receiver's UIN.
		fBuilder.CreateUserOfflinePacket(uin, 0, watcher->UIN());
		_SendBuilt(watcher, now);
	}
}

void
PacketDispatcher::_StatusChanged(const SessionRef& session, uint32 old, int64 now)
{
	bool wasVisible = (old & ClientSession::kInvisibleBit) == 0;
	bool visible = session->Visible();
	if (wasVisible && !visible) {
		_AnnounceOffline(session->UIN(), now);
		return;
	}
	if (!wasVisible && visible) {
		_AnnounceOnline(session, now);
		return;
	}
	if (!visible || old == session->Status())
		return;
	for (const SessionRef& watcher : fCore.Sessions().WatchersOf(session->UIN())) {
		if (!session->MaySee(watcher->UIN()))
			continue;
		fBuilder.CreateStatusUpdatePacket(session->UIN(), session->Status(), 0, watcher->UIN());
		_SendBuilt(watcher, now);
	}
}

void
PacketDispatcher::_ContactsAdded(
	const SessionRef& session, const std::vector<uint32>& contacts, int64 now)
{
	size_t refused = 0;
	std::vector<SessionRef> online = fCore.Sessions().AddContacts(
		session->UIN(), contacts, static_cast<size_t>(std::max(fConfig.contactLimit, 0)), &refused);
	if (refused > 0)
		fStatistics.Add(kContactsRefused, refused);
	for (const SessionRef& contact : online) {
		if (contact != session && contact->Visible() && !contact->Ended())
			_SendOnline(session, contact, now);
	}
}

bool
PacketDispatcher::_Relay(const SessionRef& session, const ClientMessageFields& message, int64 now)
{
	// Held back unacknowledged, the sender's client gives up and reports the text as not sent:
	// better than a message cut short or one to nobody reported as delivered.
	if (message.text.size() > kMaxRelayedText) {
		fStatistics.Add(kUndeliverable);
		return false;
	}

	SessionRef target = fCore.Sessions().ByUIN(message.recipient);
	if (target != nullptr) {
		// Stored before the sender hears it went, deleted once the recipient acknowledges it: a
		// crash in between loses nothing.
		int64 sent = time(nullptr);
		int64 row = fCore.NextMessageId();
		fStore.BeginBatch();
		if (!fStore.StoreMessage(
				message.recipient, session->UIN(), message.type, message.text, sent, row))
			return false;
		fBuilder.CreateInstantMessagePacket(
			session->UIN(), message.type, message.text, 0, message.recipient);
		Outgoing item = _Built();
		item.relay = true;
		item.storedId = row;
		item.sender = session->UIN();
		item.type = message.type;
		item.text = message.text;
		item.sent = sent;
		HeldAck ack = _AcknowledgementOf(session->Address());
		ack.storedId = row;
		switch (target->Send(std::move(item), fOut, now, fConfig, false, &ack)) {
			case ClientSession::kQueued:
				fStatistics.Add(kRelayed);
				fRelaysStored.push_back({ target, row });
				return true;
			case ClientSession::kQueuedAckHeld:
				fStatistics.Add(kRelayed);
				fStatistics.Add(kAcksPaced);
				fRelaysStored.push_back({ target, row });
				fAckHeld = true;
				return true;
			case ClientSession::kFull:
				fStatistics.Add(kHeldBack);
				fStore.DeleteMessage(row);
				return false;
			case ClientSession::kEnded:
				// Gone meanwhile: the row stays for the next login.
				fStatistics.Add(kStored);
				return true;
		}
	}

	UserRecord recipient;
	if (!fStore.FindUser(message.recipient, &recipient)) {
		if (fStore.ReadFailed())
			fCore.ReadFailed(fStore.LastError());
		else
			fStatistics.Add(kUndeliverable);
		return false;
	}
	if (!fStore.WithinQuota(message.recipient, message.text.size(), fConfig.offlineQuota,
			fConfig.offlineQuotaBytes, kMaxRelayedText)) {
		fStatistics.Add(kOverQuota);
		return false;
	}
	fStore.BeginBatch();
	if (!fStore.StoreMessage(message.recipient, session->UIN(), message.type, message.text,
			time(nullptr), fCore.NextMessageId()))
		return false;
	fStatistics.Add(kStored);
	return true;
}

void
PacketDispatcher::_DeliverStored(const SessionRef& session, int64 afterId, int64 now)
{
	// A page at a time, the next when the page's last is acknowledged: a recipient with
	// thousands waiting does not make the server hold them all at once.
	int page = std::max(fConfig.storedPage, 1);
	std::vector<StoredMessage> messages =
		fStore.MessagesFor(session->UIN(), afterId, page, session->StoredBefore());
	for (const StoredMessage& message : messages) {
		fBuilder.CreateReceiveMessagePacket(message.sender, message.type, message.text,
			static_cast<time_t>(message.sent), 0, session->UIN());
		Outgoing item = _Built();
		item.storedId = message.id;
		session->Send(std::move(item), fOut, now, fConfig, true);
	}
	if (static_cast<int>(messages.size()) == page) {
		session->SetPageLast(messages.back().id);
		return;
	}
	session->SetPageLast(0);
	// Only once every stored message is acknowledged.
	fBuilder.CreateHeaderPacket(SERVER_ALL_MSG_SENT, 0, session->UIN());
	Outgoing done = _Built();
	done.barrier = true;
	session->Send(std::move(done), fOut, now, fConfig, true);
}

void
PacketDispatcher::_SearchUIN(const SessionRef& session, uint32 sought, uint16 searchId, int64 now)
{
	UserRecord user;
	if (fStore.FindUser(sought, &user))
		_SendFound(session, user, searchId, now);
	else if (fStore.ReadFailed())
		fCore.ReadFailed(fStore.LastError());
	fBuilder.CreateSearchDonePacket(searchId, 0, session->UIN());
	_SendBuilt(session, now);
}

void
PacketDispatcher::_SearchUser(
	const SessionRef& session, const SearchFields& fields, uint16 searchId, int64 now)
{
	for (const UserRecord& user :
		fStore.SearchUsers(from_network(fields.nick), from_network(fields.first),
			from_network(fields.last), from_network(fields.email), kSearchLimit))
		_SendFound(session, user, searchId, now);
	fBuilder.CreateSearchDonePacket(searchId, 0, session->UIN());
	_SendBuilt(session, now);
}

void
PacketDispatcher::_SendFound(
	const SessionRef& session, const UserRecord& user, uint16 searchId, int64 now)
{
	// The authorization flag is inverted on the way out: true in the record is passed to the
	// packet as false.
	fBuilder.CreateUserFoundPacket(searchId, user.uin, to_network(user.nick),
		to_network(user.first), to_network(user.last), to_network(user.email), !user.authorization,
		0, session->UIN());
	_SendBuilt(session, now);
}
