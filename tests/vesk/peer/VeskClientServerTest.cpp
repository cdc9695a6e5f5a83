#include "VeskClientServer.h"

#include "Messages.h"
#include "OpenDescriptors.h"
#include "RawPeer.h"

#include <atomic>
#include <dirent.h>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

const uint32 kOwnUIN = 1000;
const uint32 kAlice = 2001;
const uint32 kBob = 2002;

// Holds one running channel and the loop it reports to. The inbox outlives a Stop and Start within
// a test, so messages from the earlier channel stay in it.
class ChannelTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		Start(VeskClientServerTimings());
	}

	void
	TearDown() override
	{
		// The channel goes first because it was given fInbox to post to.
		Stop();
		fInbox->Stop();
	}

	// Can be called again after Stop to run a channel with other timings. The new channel has an
	// empty table and another port, so peers must be recorded again and fPort read afresh.
	void
	Start(const VeskClientServerTimings& timings)
	{
		if (fInbox == NULL)
			fInbox = new Inbox;
		// The channel takes over this socket: the fixture keeps just the port number, and
		// Disconnect is what closes the listener.
		int listenSock = listen_on_loopback(&fPort);
		fChannel = new VeskClientServer(fInbox, listenSock, fPort, loopback_ip(), timings);
		fChannel->SetUIN(kOwnUIN);
		fChannel->Run();
	}

	// May be called twice, since TearDown runs it after tests that have already stopped the
	// channel themselves.
	void
	Stop()
	{
		if (fChannel == NULL)
			return;
		// Disconnect comes before Quit so that senders still waiting for an acknowledgement are
		// released first. Quit is then called with the lock held.
		fChannel->Disconnect();
		fChannel->Lock();
		fChannel->Quit();
		fChannel = NULL;
	}

	// A recorded peer that connects to us and has been taken into the table.
	int
	ConnectAs(uint32 uin, const char* from = "127.0.0.1", uint16 port = 7000)
	{
		// Returns as soon as the bytes are sent, which can be before the channel has read them.
		// Tests that depend on the table wait with eventually() and IsConnected.
		int sock = connect_to(fPort, from);
		EXPECT_GE(sock, 0);
		// The announced address is the one the socket is bound to; if the two differed, the
		// channel would refuse the connection.
		EXPECT_TRUE(send_bytes(sock, framed_init(uin, loopback_ip(from), port)));
		return sock;
	}

	// An unknown UIN gives a negative index and so false. Index and entry are fetched in two
	// calls, so the answer is a snapshot that can be polled.
	bool
	IsConnected(uint32 uin)
	{
		VeskPeerEntry entry;
		int32 index = fChannel->GetExisting(uin);
		return index >= 0 && fChannel->GetPeer(index, &entry) && entry.state == kPeerConnected;
	}

	Inbox* fInbox = NULL;
	VeskClientServer* fChannel = NULL;
	uint16 fPort = 0;
};

// A peer with a listening socket of its own, as the server reports it.
struct ListeningPeer {
	ListeningPeer() { listenSock = listen_on_loopback(&port); }

	~ListeningPeer()
	{
		if (sock >= 0)
			close(sock);
		close(listenSock);
	}

	// The kernel completes the handshake from the listen queue, so the channel may have connected
	// and written before this is called. The accepted socket is closed by the destructor.
	bool
	Accept()
	{
		pollfd fd = { listenSock, POLLIN, 0 };
		if (poll(&fd, 1, 5000) <= 0)
			return false;
		sock = accept(listenSock, NULL, NULL);
		return sock >= 0;
	}

	int listenSock = -1;
	int sock = -1;
	uint16 port = 0;
};

} // namespace

TEST_F(ChannelTest, DirectMessagesAreNumberedFromMinusOneDownAndAcknowledged)
{
	ListeningPeer peer;
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), peer.port, 4), 0);

	auto first =
		std::async(std::launch::async, [&] { return fChannel->SendTCPMessage(kAlice, "one"); });
	// The channel connects out because Alice is recorded with flag 4 and has no open connection
	// yet.
	ASSERT_TRUE(peer.Accept());

	std::vector<uint8> unit;
	ASSERT_TRUE(read_unit(peer.sock, &unit));
	VeskChannelInit init;
	ASSERT_TRUE(VeskPeerPacket::ParseChannelInit(unit.data(), unit.size(), &init));
	EXPECT_EQ(init.uin, kOwnUIN);
	EXPECT_EQ(init.ip, static_cast<uint32>(loopback_ip()));
	// This is the port the channel listens on, not the local port of this outgoing connection.
	EXPECT_EQ(init.port, fPort);

	// The second send starts at the end of the first pass, after the first has returned, so the
	// units arrive in a known order.
	for (int32 expected : { -1, -2 }) {
		SCOPED_TRACE(expected);
		ASSERT_TRUE(read_unit(peer.sock, &unit));
		VeskPeerFields fields;
		ASSERT_TRUE(VeskPeerPacket::Parse(unit.data(), unit.size(), &fields));
		EXPECT_EQ(fields.command, PEER_MESSAGE);
		EXPECT_EQ(fields.uin, kOwnUIN);
		EXPECT_EQ(fields.text, expected == -1 ? "one" : "two");
		EXPECT_EQ(fields.sequence, expected);
		// Both texts are three letters and a NUL, hence 4. The fixed part is 18 bytes before the
		// text and 21 after it, which makes 43 in all.
		EXPECT_EQ(unit.size(), kPeerPacketFixed + 4);
		ASSERT_TRUE(send_bytes(peer.sock, framed_ack(kAlice, fields.sequence)));
		if (expected == -1) {
			EXPECT_EQ(first.get(), 0);
			EXPECT_TRUE(fChannel->IsAckReceived(-1));
			EXPECT_TRUE(IsConnected(kAlice));
			first = std::async(
				std::launch::async, [&] { return fChannel->SendTCPMessage(kAlice, "two"); });
		}
	}
	EXPECT_EQ(first.get(), 0);

	// The second message used the open connection.
	pollfd fd = { peer.listenSock, POLLIN, 0 };
	// A second connection would sit in the listen queue and make this socket readable, so 0 shows
	// that none was opened.
	EXPECT_EQ(poll(&fd, 1, 0), 0);
}

TEST_F(ChannelTest, IncomingTextIsPostedThenAcknowledgedOnceStored)
{
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 6), 0);
	int sock = ConnectAs(kAlice);

	// When the message reaches the session nothing is acknowledged yet: only what is stored is.
	std::atomic<int> ackWaiting(-1);
	fInbox->SetHook([&](BMessage*) {
		pollfd fd = { sock, POLLIN, 0 };
		ackWaiting = poll(&fd, 1, 0);
	});
	// A type the channel does not handle first: neither acknowledged nor posted.
	std::vector<uint8> bytes = framed_message(kAlice, 41, "http://x", 4);
	std::vector<uint8> text = framed_message(kAlice, 42,
		"Gr\xFC\xDF"
		"e");
	bytes.insert(bytes.end(), text.begin(), text.end());
	ASSERT_TRUE(send_bytes(sock, bytes));

	BMessage received;
	ASSERT_TRUE(fInbox->WaitFor(MSG_MESSAGE_RECEIVED, &received));
	EXPECT_EQ(ackWaiting, 0);

	std::vector<uint8> unit;
	ASSERT_TRUE(read_unit(sock, &unit));
	ASSERT_EQ(unit.size(), 40u);
	VeskPeerFields ack;
	ASSERT_TRUE(VeskPeerPacket::Parse(unit.data(), unit.size(), &ack));
	EXPECT_EQ(ack.command, PEER_ACK);
	EXPECT_EQ(ack.uin, kOwnUIN);
	EXPECT_EQ(ack.sequence, 42);
	EXPECT_EQ(unit[30 + 1], 4); // the entry's flag: a peer that connected to us

	// Fields in the order the session expects them.
	const char* names[] = { "msg", "uinfrom", "type", "nickfrom", "uinto", "incoming" };
	for (int32 i = 0; i < 6; i++) {
		const char* name = NULL;
		type_code type;
		ASSERT_EQ(received.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
		EXPECT_STREQ(name, names[i]);
	}
	EXPECT_STREQ(received.FindString("msg"),
		"Gr\xC3\xBC\xC3\x9F"
		"e");
	EXPECT_EQ(received.FindInt32("uinfrom"), static_cast<int32>(kAlice));
	EXPECT_EQ(received.FindInt32("type"), 1);
	EXPECT_STREQ(received.FindString("nickfrom"), "");
	EXPECT_EQ(received.FindInt32("uinto"), static_cast<int32>(kOwnUIN));
	EXPECT_TRUE(received.FindBool("incoming"));
	EXPECT_EQ(fInbox->Count(MSG_MESSAGE_RECEIVED), 1u);

	// One that could not be stored is never acknowledged: the next acknowledgement is the
	// following message's.
	fInbox->SetHook(nullptr);
	fInbox->SetStoreAnswer(B_DEVICE_FULL);
	ASSERT_TRUE(send_bytes(sock, framed_message(kAlice, 43, "not kept")));
	ASSERT_TRUE(fInbox->WaitForCount(MSG_MESSAGE_RECEIVED, 2));
	fInbox->SetStoreAnswer(B_OK);
	ASSERT_TRUE(send_bytes(sock, framed_message(kAlice, 44, "kept")));
	ASSERT_TRUE(read_unit(sock, &unit));
	ASSERT_TRUE(VeskPeerPacket::Parse(unit.data(), unit.size(), &ack));
	EXPECT_EQ(ack.sequence, 44);
	close(sock);
}

TEST_F(ChannelTest, ConnectionsThatAreNotRecordedAreClosed)
{
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 4), 0);
	ASSERT_EQ(fChannel->AddClient(kBob, loopback_ip("127.0.0.2"), 7000, 4), 0);

	struct Case {
		const char* why;
		const char* from;
		std::vector<uint8> bytes;
	};

	std::vector<uint8> longWord = framed_init(kAlice, loopback_ip(), 7000);
	// The word was 26. One byte is added below so that a whole 27-byte unit is there, and the
	// channel cannot merely be waiting for the rest.
	longWord[0] = 27;
	longWord.push_back(0);
	std::vector<uint8> notInit = framed_init(kAlice, loopback_ip(), 7000);
	// Index 2 is the first byte behind the length word, the 0xFF that marks a CHANNEL_INIT.
	notInit[2] = 0x00;
	const Case cases[] = {
		{ "first length word 27", "127.0.0.1", longWord },
		{ "26 bytes that are no CHANNEL_INIT", "127.0.0.1", notInit },
		{ "a UIN the server never reported", "127.0.0.1", framed_init(3003, loopback_ip(), 7000) },
		{ "a recorded UIN from another address", "127.0.0.1",
			framed_init(kBob, loopback_ip(), 7000) },
		{ "a recorded UIN claiming its address from elsewhere", "127.0.0.3",
			framed_init(kAlice, loopback_ip(), 7000) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.why);
		int sock = connect_to(fPort, c.from);
		ASSERT_GE(sock, 0);
		ASSERT_TRUE(send_bytes(sock, c.bytes));
		EXPECT_TRUE(closed_by_peer(sock));
		close(sock);
		EXPECT_FALSE(IsConnected(kAlice));
		EXPECT_FALSE(IsConnected(kBob));
	}
	// A refused connection must not leave an entry behind.
	EXPECT_EQ(fChannel->GetExisting(3003), -1);
}

TEST_F(ChannelTest, PacketsNamingAnotherSenderAreDropped)
{
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 4), 0);
	ASSERT_EQ(fChannel->AddClient(kBob, loopback_ip("127.0.0.2"), 7000, 4), 0);
	int alice = ConnectAs(kAlice);
	int bob = ConnectAs(kBob, "127.0.0.2");
	ASSERT_TRUE(wait_until([&] { return IsConnected(kAlice) && IsConnected(kBob); }));

	// Bob posing as Alice, in both sender fields, then a genuine message of his as a marker.
	std::vector<uint8> bytes = framed_message(kBob, 50, "I am Alice", 1, kAlice);
	std::vector<uint8> genuine = framed_message(kBob, 51, "I am Bob");
	bytes.insert(bytes.end(), genuine.begin(), genuine.end());
	ASSERT_TRUE(send_bytes(bob, bytes));
	BMessage received;
	ASSERT_TRUE(fInbox->WaitFor(MSG_MESSAGE_RECEIVED, &received));
	EXPECT_STREQ(received.FindString("msg"), "I am Bob");
	EXPECT_EQ(received.FindInt32("uinfrom"), static_cast<int32>(kBob));
	std::vector<uint8> unit;
	ASSERT_TRUE(read_unit(bob, &unit));
	VeskPeerFields ack;
	ASSERT_TRUE(VeskPeerPacket::Parse(unit.data(), unit.size(), &ack));
	EXPECT_EQ(ack.sequence, 51);

	// Nor can Bob acknowledge what was sent to Alice.
	auto sent =
		std::async(std::launch::async, [&] { return fChannel->SendTCPMessage(kAlice, "hi"); });
	ASSERT_TRUE(read_unit(alice, &unit));
	VeskPeerFields message;
	ASSERT_TRUE(VeskPeerPacket::Parse(unit.data(), unit.size(), &message));
	ASSERT_TRUE(send_bytes(bob, framed_ack(kBob, message.sequence)));
	EXPECT_EQ(sent.wait_for(200ms), std::future_status::timeout);
	ASSERT_TRUE(send_bytes(alice, framed_ack(kAlice, message.sequence)));
	EXPECT_EQ(sent.get(), 0);
	EXPECT_EQ(fInbox->Count(MSG_MESSAGE_RECEIVED), 1u);
	close(alice);
	close(bob);
}

TEST_F(ChannelTest, ASecondConnectionForAUINTakesOverItsEntry)
{
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 6), 0);
	int first = ConnectAs(kAlice);
	ASSERT_TRUE(wait_until([&] { return IsConnected(kAlice); }));
	// The second one announces another listening port, which the entry takes.
	int second = ConnectAs(kAlice, "127.0.0.1", 7123);

	EXPECT_TRUE(closed_by_peer(first));
	ASSERT_TRUE(send_bytes(second, framed_message(kAlice, 7, "again")));
	BMessage received;
	ASSERT_TRUE(fInbox->WaitFor(MSG_MESSAGE_RECEIVED, &received));
	EXPECT_STREQ(received.FindString("msg"), "again");

	VeskPeerEntry entry;
	ASSERT_TRUE(fChannel->GetPeer(fChannel->GetExisting(kAlice), &entry));
	EXPECT_EQ(entry.flag, kPeerDirectFlag);
	EXPECT_EQ(entry.port, 7123);
	EXPECT_EQ(entry.state, kPeerConnected);
	close(first);
	close(second);
}

TEST_F(ChannelTest, SendsFailAtOnceForPeersThatCannotBeReached)
{
	ListeningPeer peer;
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), peer.port, 6), 0);
	// Called on the test thread, as no acknowledgement wait is expected in this test.
	EXPECT_EQ(fChannel->SendTCPMessage(kAlice, "hi"), -1);
	pollfd fd = { peer.listenSock, POLLIN, 0 };
	EXPECT_EQ(poll(&fd, 1, 0), 0) << "flag 6 must not open a connection";

	EXPECT_EQ(fChannel->SendTCPMessage(3003, "hi"), -1);

	// Recorded, but nobody listens there any more.
	uint16 deadPort;
	// Opening and closing a listener yields a port that was free a moment ago, so the connection
	// is refused at once.
	close(listen_on_loopback(&deadPort));
	ASSERT_EQ(fChannel->AddClient(kBob, loopback_ip(), deadPort, 4), 0);
	EXPECT_EQ(fChannel->SendTCPMessage(kBob, "hi"), -1);
	// A failed connection leaves the record in place for a later attempt.
	EXPECT_GE(fChannel->GetExisting(kBob), 0);
	EXPECT_FALSE(IsConnected(kBob));
}

TEST_F(ChannelTest, PeerHangingUpKeepsItsEntryAndReRecordingClosesTheSocket)
{
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 4), 0);
	int sock = ConnectAs(kAlice);
	ASSERT_TRUE(wait_until([&] { return IsConnected(kAlice); }));
	close(sock);
	ASSERT_TRUE(wait_until([&] { return !IsConnected(kAlice); }));
	EXPECT_GE(fChannel->GetExisting(kAlice), 0);

	// The peer's next connection is taken; re-recording an open entry closes its socket and
	// takes the new address.
	sock = ConnectAs(kAlice);
	ASSERT_TRUE(wait_until([&] { return IsConnected(kAlice); }));
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7100, 6), 0);
	EXPECT_TRUE(closed_by_peer(sock));
	VeskPeerEntry entry;
	ASSERT_TRUE(fChannel->GetPeer(fChannel->GetExisting(kAlice), &entry));
	EXPECT_EQ(entry.port, 7100);
	EXPECT_EQ(entry.flag, 6);
	EXPECT_EQ(entry.state, kPeerUnconnected);
	EXPECT_EQ(entry.sock, -1);
	close(sock);

	fChannel->RemoveClient(kAlice);
	EXPECT_EQ(fChannel->GetExisting(kAlice), -1);
}

TEST_F(ChannelTest, TableHoldsAHundredPeers)
{
	// Slots are filled from 0 upwards, so UIN 5000 + i lands in slot i; freeing slot 3 below
	// therefore removes 5003.
	for (uint32 i = 0; i < kMaxPeers; i++)
		ASSERT_EQ(fChannel->AddClient(5000 + i, loopback_ip(), 7000, 4), 0);
	EXPECT_EQ(fChannel->AddClient(9999, loopback_ip(), 7000, 4), -1);
	EXPECT_EQ(fChannel->GetNextAvailable(), -1);
	EXPECT_EQ(fChannel->AddClient(5000, loopback_ip(), 7001, 4), 0) << "known UINs still update";
	fChannel->RemoveClientByNr(3);
	EXPECT_EQ(fChannel->GetNextAvailable(), 3);
	EXPECT_EQ(fChannel->GetExisting(5003), -1);
}

TEST_F(ChannelTest, ConcurrentSendersGetDistinctSequences)
{
	ListeningPeer peer;
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), peer.port, 4), 0);
	std::vector<uint8> unit;
	VeskPeerFields fields;
	// Acknowledges the next unit, whichever sender it came from, and leaves it in fields for the
	// caller to inspect.
	auto answer = [&]() {
		if (!read_unit(peer.sock, &unit)
			|| !VeskPeerPacket::Parse(unit.data(), unit.size(), &fields))
			return false;
		return send_bytes(peer.sock, framed_ack(kAlice, fields.sequence));
	};

	auto opening =
		std::async(std::launch::async, [&] { return fChannel->SendTCPMessage(kAlice, "open"); });
	ASSERT_TRUE(peer.Accept());
	ASSERT_TRUE(read_unit(peer.sock, &unit)); // its CHANNEL_INIT
	ASSERT_TRUE(answer());
	ASSERT_EQ(opening.get(), 0);

	// All released at once onto the open connection.
	const int kSenders = 16;
	std::atomic<int> ready(0);
	std::vector<std::future<int32>> results;
	for (int i = 0; i < kSenders; i++) {
		// Each sender needs its own thread: the loop below spins until all 16 have arrived, so a
		// deferred task would never let it end.
		results.push_back(std::async(std::launch::async, [&] {
			ready++;
			while (ready < kSenders)
				std::this_thread::yield();
			return fChannel->SendTCPMessage(kAlice, "many");
		}));
	}
	std::set<int32> sequences;
	for (int i = 0; i < kSenders; i++) {
		ASSERT_TRUE(answer());
		EXPECT_TRUE(sequences.insert(fields.sequence).second) << fields.sequence;
	}
	for (auto& result : results)
		EXPECT_EQ(result.get(), 0);
	// The opening message took -1, so the 16 others take -2 to -17. With 16 distinct values
	// between those ends, no number was skipped.
	EXPECT_EQ(*sequences.begin(), -1 - kSenders);
	EXPECT_EQ(*sequences.rbegin(), -2);
}

TEST_F(ChannelTest, AStalledOrOversizedPeerHoldsUpNoOne)
{
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 4), 0);
	ASSERT_EQ(fChannel->AddClient(kBob, loopback_ip("127.0.0.2"), 7000, 4), 0);
	int alice = ConnectAs(kAlice);
	int bob = ConnectAs(kBob, "127.0.0.2");
	// Each is taken up in turn: Bob's message could otherwise be handled before Alice is.
	ASSERT_TRUE(wait_until([&] { return IsConnected(kAlice) && IsConnected(kBob); }));

	// Alice stops in the middle of a unit.
	std::vector<uint8> message = framed_message(kAlice, 1, "never finished");
	message.resize(message.size() / 2);
	ASSERT_TRUE(send_bytes(alice, message));
	ASSERT_TRUE(send_bytes(bob, framed_message(kBob, 2, "still heard")));
	BMessage received;
	ASSERT_TRUE(fInbox->WaitFor(MSG_MESSAGE_RECEIVED, &received));
	EXPECT_STREQ(received.FindString("msg"), "still heard");
	EXPECT_TRUE(IsConnected(kAlice));

	// Bob announces a unit far beyond anything genuine: his connection goes, his entry stays.
	ASSERT_TRUE(send_bytes(bob, { 0xFF, 0xFF, 'x' }));
	EXPECT_TRUE(closed_by_peer(bob));
	ASSERT_TRUE(wait_until([&] { return !IsConnected(kBob); }));
	EXPECT_GE(fChannel->GetExisting(kBob), 0);
	EXPECT_TRUE(IsConnected(kAlice));
	close(alice);
	close(bob);
}

TEST_F(ChannelTest, AFloodOfSilentConnectionsIsCappedAndTimedOut)
{
	Stop();
	VeskClientServerTimings timings;
	timings.initWait = 300000;
	timings.maxPending = 4;
	Start(timings);
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), 7000, 4), 0);
	int baseline = open_descriptors();

	std::vector<int> flood;
	for (int i = 0; i < 40; i++)
		flood.push_back(connect_to(fPort));
	for (int sock : flood) {
		ASSERT_GE(sock, 0);
		EXPECT_TRUE(closed_by_peer(sock, 3s));
		EXPECT_LE(fChannel->CountPendingConnections(), timings.maxPending);
	}
	for (int sock : flood)
		close(sock);

	ASSERT_TRUE(wait_until([&] { return fChannel->CountPendingConnections() == 0; }));
	EXPECT_TRUE(wait_until([&] { return open_descriptors() <= baseline; }));

	// The channel still takes a genuine peer.
	int sock = ConnectAs(kAlice);
	ASSERT_TRUE(send_bytes(sock, framed_message(kAlice, 3, "after the flood")));
	EXPECT_TRUE(fInbox->WaitFor(MSG_MESSAGE_RECEIVED));
	close(sock);
}

// A host that keeps reopening silent connections holds at most a few of the waiting slots: a
// peer from another address still gets in, and the silent ones go after a second.
TEST_F(ChannelTest, SilentConnectionsFromOneAddressLeaveRoomForPeers)
{
	ASSERT_EQ(fChannel->AddClient(kBob, loopback_ip("127.0.0.2"), 7000, 4), 0);
	std::vector<int> flood;
	for (int i = 0; i < 24; i++)
		flood.push_back(connect_to(fPort));
	ASSERT_TRUE(wait_until([&] { return fChannel->CountPendingConnections() > 0; }));
	EXPECT_LE(fChannel->CountPendingConnections(), VeskClientServerTimings().maxPendingPerAddress);

	int bob = ConnectAs(kBob, "127.0.0.2");
	ASSERT_TRUE(send_bytes(bob, framed_message(kBob, 5, "through the flood")));
	EXPECT_TRUE(fInbox->WaitFor(MSG_MESSAGE_RECEIVED));
	for (int sock : flood) {
		EXPECT_TRUE(closed_by_peer(sock, 3s));
		close(sock);
	}
	close(bob);
}

TEST_F(ChannelTest, UnacknowledgedSendFailsAndDisconnectReleasesWaitingSenders)
{
	Stop();
	VeskClientServerTimings timings;
	timings.ackWait = 200000;
	Start(timings);
	ListeningPeer peer;
	ASSERT_EQ(fChannel->AddClient(kAlice, loopback_ip(), peer.port, 4), 0);

	auto sent =
		std::async(std::launch::async, [&] { return fChannel->SendTCPMessage(kAlice, "?"); });
	ASSERT_TRUE(peer.Accept());
	// The peer accepts but does not answer, so the send ends by its shortened wait.
	EXPECT_EQ(sent.get(), -1);
	EXPECT_TRUE(IsConnected(kAlice)) << "the connection stays open";

	// With the protocol's minute-long wait, Disconnect must not keep the sender waiting.
	Stop();
	Start(VeskClientServerTimings());
	ListeningPeer other;
	ASSERT_EQ(fChannel->AddClient(kBob, loopback_ip(), other.port, 4), 0);
	sent = std::async(std::launch::async, [&] { return fChannel->SendTCPMessage(kBob, "?"); });
	ASSERT_TRUE(other.Accept());
	std::vector<uint8> unit;
	ASSERT_TRUE(read_unit(other.sock, &unit));
	// The first unit is the CHANNEL_INIT and the second the message. Reading both ensures the
	// message has been written before Disconnect is called.
	ASSERT_TRUE(read_unit(other.sock, &unit));
	uint16 port = fPort;
	fChannel->Disconnect();
	ASSERT_EQ(sent.wait_for(2s), std::future_status::ready);
	EXPECT_EQ(sent.get(), -1);
	EXPECT_TRUE(closed_by_peer(other.sock));
	EXPECT_LT(connect_to(port), 0) << "the listening socket is closed";
	// The other peer is still listening, so this fails because the channel is disconnected, not
	// because nobody is there. TearDown will call Disconnect once more.
	EXPECT_EQ(fChannel->SendTCPMessage(kBob, "late"), -1);
}
