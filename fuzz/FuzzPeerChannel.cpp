// What strangers and peers send to the direct-connection port, through the channel's own
// handshake and receiving: connections owing their CHANNEL_INIT, the check of the UIN it claims
// against the address the connection comes from, the units that follow, the messages handed on
// to be stored and the acknowledgements sent once they are. Each input gets a channel of its own
// with two recorded peers (1001 at 127.0.0.1, 1002 at 10.0.0.2) and no threads: the target plays
// the listen and receive threads' parts on socket pairs, so nothing listens on the network.
//
// The input is a run of pieces, each behind a byte: its low two bits name one of four
// connections (the first two from 127.0.0.1, the third from 10.0.0.2, the fourth from a
// stranger's 192.0.2.7), the other six give the piece's length less one. At the end every peer
// hangs up. Seeds: written by VeskPeerPacket (fuzz/WriteSeeds.cpp).

#include "FuzzQuiet.h"
#include "Messages.h"
#include "VeskClientServer.h"
#include "VeskPeerPacket.h"
#include "VeskPeerReader.h"

#include <Looper.h>
#include <Message.h>
#include <MessageQueue.h>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const uint32 kOwnUin = 4242;
const int kConnections = 4;

class FuzzChannel : public VeskClientServer {
public:
	explicit FuzzChannel(BLooper* target) :
		VeskClientServer(
			target, 5000, int32(inet_addr("127.0.0.2")), VeskClientServerTimings(), NoThreads())
	{
	}

	using VeskClientServer::_ReadPending;
	using VeskClientServer::_Receive;
	using VeskClientServer::Pending;
};

// One connection: the channel's end (pending until taken or closed) and the peer's.
struct Link {
	int peer = -1;
	uint32 from = 0;
	bool pending = false;
	int index = -1; // the table entry it was taken into
	FuzzChannel::Pending waiting = {};
};

uint32
source_of(int connection)
{
	static const char* const sources[kConnections] = { "127.0.0.1", "127.0.0.1", "10.0.0.2",
		"192.0.2.7" };
	return inet_addr(sources[connection]);
}

bool
open_link(Link& link, int connection)
{
	int ends[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
		return false;
	// The channel's end non-blocking, as accept4 gives it.
	if (fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
		close(ends[0]);
		close(ends[1]);
		return false;
	}
	link.peer = ends[1];
	link.from = source_of(connection);
	link.pending = true;
	link.waiting.sock = ends[0];
	link.waiting.from = link.from;
	link.waiting.deadline = B_INFINITE_TIMEOUT;
	return true;
}

// The entry the channel took the connection into, or -1; what it took must be a recorded peer
// whose address is the connection's.
int
taken_into(FuzzChannel& channel, const Link& link)
{
	for (int index = 0; index < kMaxPeers; index++) {
		VeskPeerEntry entry;
		if (!channel.GetPeer(index, &entry) || entry.sock != link.waiting.sock
			|| entry.state != kPeerConnected)
			continue;
		if (entry.ip != link.from || (entry.uin != 1001 && entry.uin != 1002))
			abort();
		return index;
	}
	return -1;
}

void
play(FuzzChannel& channel, Link& link)
{
	if (link.pending) {
		if (channel._ReadPending(link.waiting))
			return;
		link.pending = false;
		link.index = taken_into(channel, link);
		// What followed the CHANNEL_INIT in the same piece is the receive thread's.
		if (link.index >= 0)
			channel._Receive(link.index);
		return;
	}
	if (link.index >= 0)
		channel._Receive(link.index);
}

} // namespace

extern "C" int
LLVMFuzzerInitialize(int*, char***)
{
	fuzz_quiet::quiet();
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// Where received messages go to be stored; never run, its queue is read here.
	static BLooper* target = new BLooper("store");

	FuzzChannel* channel = new FuzzChannel(target);
	channel->SetUIN(kOwnUin);
	channel->AddClient(1001, int32(inet_addr("127.0.0.1")), 5001, kPeerDirectFlag);
	channel->AddClient(1002, int32(inet_addr("10.0.0.2")), 5002, 0);

	Link links[kConnections];
	for (size_t at = 0; at < size;) {
		int connection = data[at] & 3;
		size_t length = std::min(size_t(data[at] >> 2) + 1, size - at - 1);
		at++;
		Link& link = links[connection];
		if (link.peer < 0 && !open_link(link, connection))
			break;
		if (length > 0 && send(link.peer, data + at, length, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
			// The channel closed its end.
		}
		at += length;
		play(*channel, link);
	}

	// Every message handed on is stored, but every third; only the stored ones are
	// acknowledged, each on the connection it came on.
	std::set<int32> uins;
	for (const Link& link : links) {
		VeskPeerEntry entry;
		if (link.index >= 0 && channel->GetPeer(link.index, &entry))
			uins.insert(int32(entry.uin));
	}
	while (BMessage* received = target->MessageQueue()->NextMessage()) {
		int32 ticket = -1;
		int32 from = 0;
		if (received->what != MSG_MESSAGE_RECEIVED
			|| received->FindInt32(kStoreTicketField, &ticket) != B_OK
			|| received->FindInt32("uinfrom", &from) != B_OK || uins.count(from) == 0)
			abort();
		BMessage stored(MSG_EVENT_STORED);
		stored.AddInt32(kStoreTicketField, ticket);
		stored.AddInt32("status", ticket % 3 == 2 ? B_IO_ERROR : B_OK);
		channel->MessageReceived(&stored);
		delete received;
	}
	// What the peers got back is acknowledgements from us, whole.
	for (Link& link : links) {
		if (link.peer < 0)
			continue;
		VeskPeerReader reader(kMaxPeerUnit);
		uint8 buffer[4096];
		ssize_t got;
		while ((got = recv(link.peer, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
			reader.Feed(buffer, size_t(got));
		std::vector<uint8> unit;
		while (reader.Next(&unit)) {
			VeskPeerFields fields;
			if (!VeskPeerPacket::Parse(unit.data(), unit.size(), &fields)
				|| fields.command != PEER_ACK || fields.uin != kOwnUin)
				abort();
		}
	}

	// Every peer hangs up; a connection's entry stays for its next one.
	for (Link& link : links) {
		if (link.peer < 0)
			continue;
		shutdown(link.peer, SHUT_WR);
		if (link.pending) {
			if (!channel->_ReadPending(link.waiting))
				link.pending = false;
			else
				close(link.waiting.sock);
		} else if (link.index >= 0) {
			channel->_Receive(link.index);
			VeskPeerEntry entry;
			if (channel->GetPeer(link.index, &entry) && (entry.uin != 1001 && entry.uin != 1002))
				abort();
		}
		close(link.peer);
	}
	delete channel;
	return 0;
}
