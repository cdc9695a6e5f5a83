/*
 * Carries packets to one logged-in client until they are acknowledged, and tells the client's new
 * packets from repeats. Send appends to fWaiting; _Pump moves packets from there into fInFlight as
 * the window allows, and _Transmit hands the bytes to the output queue and notes a deadline.
 * Acknowledge frees a place and pumps again, while Retransmit works through the deadlines. In the
 * other direction IsRepeat only consults what MarkSeen, MarkRefused and Forget record. fLock
 * guards both halves; who may see the user is kept under a lock of its own.
 */
#include "ClientSession.h"

#include "OutputQueue.h"
#include "ServerConfig.h"
#include "VeskServerPacket.h"

#include <algorithm>

namespace {

const size_t kSearchesRemembered = 32;

// Searches are looked up whole in fSeenSearches: their field is not the plain counter, so in the
// bit window it would move fHighestSeen to a meaningless place.
bool
is_search(uint16 command)
{
	return command == CLIENT_SEARCH_UIN || command == CLIENT_SEARCH_USER;
}

// Packets whose repeat has no effect and whose number says nothing.
bool
needs_no_memory(uint16 command)
{
	return command == CLIENT_ACK || command == CLIENT_LOGOUT || command == CLIENT_KEEP_ALIVE;
}

} // namespace

ClientSession::ClientSession(
	uint32 uin, const sockaddr_in& address, const LoginFields& login, int shard, int64 now) :
	fUIN(uin),
	fAddress(address),
	fShard(shard),
	fLoginTime(login.time),
	fTCPPort(login.tcpPort),
	fConnectionFlag(login.connectionFlag),
	fStatus(login.status),
	fEnded(false),
	fLastHeard(now),
	fStoredDelivered(false),
	fNextSequence(0),
	fHighestSeen(0)
{
	// The login itself carried number 0.
	fSeen.set(0);
}

// The address fills bits 16 to 47 and the port bits 0 to 15, both as they stand in network byte
// order, so two clients behind one IP address get different keys. The address is widened before
// the shift, or its upper half would be lost.
uint64
ClientSession::KeyOf(const sockaddr_in& address)
{
	return static_cast<uint64>(address.sin_addr.s_addr) << 16 | address.sin_port;
}

std::vector<Outgoing>
ClientSession::End(bool* alreadyEnded)
{
	// The session is marked ended under the lock Send checks it under, so nothing can enter the
	// queue after it is emptied here.
	std::lock_guard<std::mutex> guard(fLock);
	std::vector<Outgoing> undelivered;
	*alreadyEnded = fEnded.exchange(true, std::memory_order_acq_rel);
	if (*alreadyEnded)
		return undelivered;
	// In the order they were sent: in flight by number from the oldest, then the waiting ones.
	std::vector<std::pair<uint16, Outgoing*>> flying;
	// The 16-bit difference keeps the order across a wrap. With fNextSequence at 2, the numbers
	// 65535, 0 and 1 give 65533, 65534 and 65535, so the oldest sorts first.
	for (auto& [sequence, packet] : fInFlight) {
		if (packet.item.relay)
			flying.push_back({ static_cast<uint16>(sequence - fNextSequence), &packet.item });
	}
	std::sort(flying.begin(), flying.end(),
		[](const auto& a, const auto& b) { return a.first < b.first; });
	for (auto& [age, item] : flying)
		undelivered.push_back(std::move(*item));
	for (Outgoing& item : fWaiting) {
		if (item.relay)
			undelivered.push_back(std::move(item));
	}
	// fHeldAcks is left alone. Once the session has ended and its queues are empty nothing reaches
	// _Pump, so the acknowledgements stay until TakeHeldAcks.
	fInFlight.clear();
	fWaiting.clear();
	fDeadlines.clear();
	return undelivered;
}

ClientSession::SendResult
ClientSession::Send(Outgoing&& item, OutputQueue& out, int64 now, const ServerConfig& config,
	bool force, HeldAck* ack)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fEnded.load(std::memory_order_relaxed))
		return kEnded;
	// The limit counts waiting packets, not those in flight. On kFull and kEnded the item has not
	// been moved from, so the caller still has it whole.
	if (!force && fWaiting.size() >= static_cast<size_t>(config.queueLimit))
		return kFull;
	fWaiting.push_back(std::move(item));
	_Pump(out, now, config);
	// Tested after the pump, so packets that could leave at once do not count. With paceAbove at
	// 10 the acknowledgement is held when ten or more still wait; 0 turns pacing off.
	if (ack != nullptr && config.paceAbove > 0
		&& fWaiting.size() >= static_cast<size_t>(config.paceAbove)) {
		fHeldAcks.push_back(std::move(*ack));
		return kQueuedAckHeld;
	}
	return kQueued;
}

std::vector<HeldAck>
ClientSession::TakeHeldAcks()
{
	std::lock_guard<std::mutex> guard(fLock);
	std::vector<HeldAck> acks;
	acks.swap(fHeldAcks);
	return acks;
}

int64
ClientSession::Acknowledge(
	uint16 sequence, OutputQueue& out, int64 now, const ServerConfig& config, bool* relay)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fInFlight.find(sequence);
	// A number not in flight, such as a second acknowledgement of one packet, also gives 0 and
	// leaves *relay as the caller set it.
	if (found == fInFlight.end())
		return 0;
	int64 storedId = found->second.item.storedId;
	if (relay != nullptr)
		*relay = found->second.item.relay;
	fInFlight.erase(found);
	// Acknowledgements come mostly in order: drop the deadlines of what has gone from the front,
	// so the list stays as short as the window instead of growing with the rate.
	while (!fDeadlines.empty()) {
		// An entry is live only while its packet is in flight with this very deadline: a
		// retransmission sets a newer one, and the number may be reused after a wrap.
		auto front = fInFlight.find(fDeadlines.front().second);
		if (front != fInFlight.end() && front->second.deadline == fDeadlines.front().first)
			break;
		fDeadlines.pop_front();
	}
	_Pump(out, now, config);
	return storedId;
}

bool
ClientSession::Retransmit(int64 now, OutputQueue& out, const ServerConfig& config, uint64* count)
{
	std::lock_guard<std::mutex> guard(fLock);
	while (!fDeadlines.empty() && fDeadlines.front().first <= now) {
		auto [deadline, sequence] = fDeadlines.front();
		fDeadlines.pop_front();
		auto found = fInFlight.find(sequence);
		if (found == fInFlight.end() || found->second.deadline != deadline)
			continue;
		// The first sending counts too. With config.transmissions at 3, the first two deadlines
		// each send a copy and the third returns false, leaving it to the caller to act on the
		// silent client.
		if (found->second.transmissions >= config.transmissions)
			return false;
		_Transmit(sequence, found->second, out, now, config);
		(*count)++;
	}
	return true;
}

// Looks without recording: a copy is recognised only once MarkSeen has been called for the number.
bool
ClientSession::IsRepeat(uint16 command, uint32 sequenceField)
{
	if (needs_no_memory(command))
		return false;
	std::lock_guard<std::mutex> guard(fLock);
	if (is_search(command)) {
		return std::find(fSeenSearches.begin(), fSeenSearches.end(), sequenceField)
			!= fSeenSearches.end();
	}
	// With fHighestSeen at 2000, the numbers 977 to 2000 have bits of their own; 976 is 1024
	// behind and is judged by fRefused instead.
	if (sequenceField > fHighestSeen)
		return false;
	// Older than the window: a very late repeat, unless it is one we refused.
	if (fHighestSeen - sequenceField >= kSeenWindow)
		return fRefused.count(sequenceField) == 0;
	return fSeen.test(sequenceField % kSeenWindow);
}

void
ClientSession::MarkSeen(uint16 command, uint32 sequenceField)
{
	if (needs_no_memory(command))
		return;
	std::lock_guard<std::mutex> guard(fLock);
	if (is_search(command)) {
		fSeenSearches.push_back(sequenceField);
		if (fSeenSearches.size() > kSearchesRemembered)
			fSeenSearches.pop_front();
		return;
	}
	if (!fRefused.empty() && fRefused.erase(sequenceField) != 0 && fRefused.empty())
		fRefusedOrder.clear();
	// A number far ahead of the counter is no client's next one (a forged or corrupt packet):
	// taken as the new base it would make the real next ones look old, and they would be
	// swallowed as repeats.
	if (sequenceField > fHighestSeen && sequenceField - fHighestSeen > kSeenWindow)
		return;
	if (sequenceField > fHighestSeen) {
		if (sequenceField - fHighestSeen >= kSeenWindow)
			fSeen.reset();
		else {
			// Skipped numbers take over bits last used 1024 numbers ago. Going from 1030 to 1033
			// clears bits 7 and 8 for 1031 and 1032; left set, they would make those two look like
			// repeats when they arrive late.
			for (uint32 number = fHighestSeen + 1; number < sequenceField; number++)
				fSeen.reset(number % kSeenWindow);
		}
		fHighestSeen = sequenceField;
	}
	// A number older than the window has no bit of its own: its bit is a newer number's now.
	if (fHighestSeen - sequenceField < kSeenWindow)
		fSeen.set(sequenceField % kSeenWindow);
}

void
ClientSession::MarkRefused(uint16 command, uint32 sequenceField)
{
	if (needs_no_memory(command) || is_search(command))
		return;
	std::lock_guard<std::mutex> guard(fLock);
	// A number already remembered is not queued twice, however often the client sends it.
	if (!fRefused.insert(sequenceField).second)
		return;
	fRefusedOrder.push_back(sequenceField);
	if (fRefusedOrder.size() > kRefusedRemembered) {
		fRefused.erase(fRefusedOrder.front());
		fRefusedOrder.pop_front();
	}
}

void
ClientSession::Unstore(int64 storedId)
{
	std::lock_guard<std::mutex> guard(fLock);
	// Only relays match; a message that waited for the login keeps its id, which Acknowledge must
	// still return.
	auto unstore = [storedId](Outgoing& item) {
		if (item.relay && item.storedId == storedId)
			item.storedId = 0;
	};
	for (auto& [sequence, packet] : fInFlight)
		unstore(packet.item);
	for (Outgoing& item : fWaiting)
		unstore(item);
	fHeldAcks.erase(std::remove_if(fHeldAcks.begin(), fHeldAcks.end(),
						[storedId](const HeldAck& ack) { return ack.storedId == storedId; }),
		fHeldAcks.end());
}

void
ClientSession::Forget(uint16 command, uint32 sequenceField)
{
	if (needs_no_memory(command))
		return;
	{
		// The lock is confined to this block because MarkRefused, called below, takes it again and
		// std::mutex is not recursive.
		std::lock_guard<std::mutex> guard(fLock);
		if (is_search(command)) {
			auto found = std::find(fSeenSearches.begin(), fSeenSearches.end(), sequenceField);
			if (found != fSeenSearches.end())
				fSeenSearches.erase(found);
			return;
		}
		if (sequenceField <= fHighestSeen && fHighestSeen - sequenceField < kSeenWindow) {
			fSeen.reset(sequenceField % kSeenWindow);
			return;
		}
	}
	// The number has no bit to clear, so it is listed as refused, which makes IsRepeat let its
	// next copy through.
	MarkRefused(command, sequenceField);
}

// Replaces the whole list, whereas Authorize changes one entry of it.
void
ClientSession::SetAuthorization(bool required, const std::vector<uint32>& allowed)
{
	std::lock_guard<std::mutex> guard(fAuthorizationLock);
	fAuthorizationRequired = required;
	fAuthorized = std::unordered_set<uint32>(allowed.begin(), allowed.end());
}

void
ClientSession::Authorize(uint32 watcher, bool allowed)
{
	std::lock_guard<std::mutex> guard(fAuthorizationLock);
	if (allowed)
		fAuthorized.insert(watcher);
	else
		fAuthorized.erase(watcher);
}

bool
ClientSession::MaySee(uint32 watcher)
{
	std::lock_guard<std::mutex> guard(fAuthorizationLock);
	return !fAuthorizationRequired || fAuthorized.count(watcher) != 0;
}

void
ClientSession::NoteAddedNotice(uint32 contact)
{
	// Clearing drops all earlier notes, so TakeAddedNotice then answers false for them.
	std::lock_guard<std::mutex> guard(fAuthorizationLock);
	// A client that notes without adding must not make this grow.
	if (fAddedNoticed.size() >= kRefusedRemembered)
		fAddedNoticed.clear();
	fAddedNoticed.insert(contact);
}

bool
ClientSession::TakeAddedNotice(uint32 contact)
{
	std::lock_guard<std::mutex> guard(fAuthorizationLock);
	return fAddedNoticed.erase(contact) != 0;
}

bool
ClientSession::TakeStoredDelivery()
{
	// The exchange lets exactly one caller see true, even when several threads ask at once.
	return !fStoredDelivered.exchange(true, std::memory_order_acq_rel);
}

void
ClientSession::_Pump(OutputQueue& out, int64 now, const ServerConfig& config)
{
	while (!fWaiting.empty() && fInFlight.size() < static_cast<size_t>(config.window)) {
		// A barrier at the front also holds back everything behind it, which keeps the order.
		if (fWaiting.front().barrier && !fInFlight.empty())
			break;
		uint16 sequence = fNextSequence++;
		// A number still in flight after 65536 more would be ambiguous; it cannot be, the window
		// is far smaller, but a stuck one is skipped rather than overwritten.
		if (fInFlight.count(sequence) != 0)
			continue;
		InFlightPacket& packet = fInFlight[sequence];
		packet.item = std::move(fWaiting.front());
		fWaiting.pop_front();
		// The number is written once, before the first sending; retransmissions reuse these bytes,
		// so the client sees the same number again.
		VeskServerPacket::SetSequence(packet.item.bytes.data(), sequence);
		_Transmit(sequence, packet, out, now, config);
	}
	// Every held acknowledgement goes at once when the queue has shrunk to paceResume.
	if (!fHeldAcks.empty() && fWaiting.size() <= static_cast<size_t>(config.paceResume)) {
		for (const HeldAck& ack : fHeldAcks)
			out.Add(ack.to, ack.bytes.data(), ack.size);
		fHeldAcks.clear();
	}
}

void
ClientSession::_Transmit(uint16 sequence, InFlightPacket& packet, OutputQueue& out, int64 now,
	const ServerConfig& config)
{
	packet.transmissions++;
	packet.deadline = now
		+ std::chrono::duration_cast<std::chrono::microseconds>(config.retransmitInterval).count();
	// The same interval is added at each sending, so the list stays sorted while now does not go
	// back; Retransmit relies on this when it stops at the first entry not yet due.
	fDeadlines.push_back({ packet.deadline, sequence });
	out.Add(fAddress, packet.item.bytes.data(), packet.item.bytes.size());
}
