#include "FakeLoginServer.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "ServerSessionTest.h"
#include "VeskPacket.h"
#include "VeskServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const uint32 kFence = 'fnce';

using Bytes = std::vector<uint8>;

Bytes
message_body(uint32 from, uint16 type, const std::string& text)
{
	Bytes body;
	FakeLoginServer::Put32(body, from);
	FakeLoginServer::Put16(body, type);
	FakeLoginServer::Put16(body, static_cast<uint16>(text.size() + 1));
	body.insert(body.end(), text.begin(), text.end());
	body.push_back(0);
	return body;
}

Bytes
user_found_body(uint32 uin, const std::string& nick, const std::string& first,
	const std::string& last, const std::string& email, uint8 auth)
{
	Bytes body;
	FakeLoginServer::Put32(body, uin);
	for (const std::string* field : { &nick, &first, &last, &email })
		FakeLoginServer::PutString(body, *field);
	body.push_back(auth);
	return body;
}

Bytes
status_update(uint16 sequence, uint32 uin, uint16 status)
{
	Bytes body;
	FakeLoginServer::Put32(body, uin);
	FakeLoginServer::Put16(body, status);
	return FakeLoginServer::MakePacket(SERVER_STATUS_UPDATE, sequence, body);
}

Bytes
multi_packet(const std::vector<Bytes>& parts, uint8 count)
{
	Bytes body;
	body.push_back(count);
	for (const Bytes& part : parts) {
		FakeLoginServer::Put16(body, static_cast<uint16>(part.size()));
		body.insert(body.end(), part.begin(), part.end());
	}
	return body;
}

std::string
text_of(const BMessage& message, const char* name)
{
	const char* text = nullptr;
	message.FindString(name, &text);
	return text != nullptr ? text : "(none)";
}

// ProcessMessage posts to a recorder; a fence message posted after it shows that nothing else came.
class ProcessMessageTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		fApp = new MessageRecorder;
		fApp->Run();
		fSession = new VeskServer(fApp);
		fSession->Run();
	}

	void
	TearDown() override
	{
		if (fSession->Lock())
			fSession->Quit();
		fApp->Stop();
	}

	// The one event the text made, if any.
	bool
	Process(int16 type, const std::string& text, BMessage* event)
	{
		size_t before = fApp->All().size();
		std::vector<char> buffer(text.begin(), text.end());
		buffer.push_back('\0');
		fSession->ProcessMessage(4711, type, buffer.data());
		fApp->PostMessage(kFence);
		EXPECT_TRUE(fApp->WaitFor(kFence));
		std::vector<BMessage> all = fApp->All();
		size_t made = all.size() - before - 1;
		EXPECT_LE(made, 1u);
		if (made == 0)
			return false;
		*event = all[before];
		return true;
	}

	MessageRecorder* fApp = nullptr;
	VeskServer* fSession = nullptr;
};

} // namespace

TEST_F(ProcessMessageTest, TextTypesBecomeTheirEvents)
{
	BMessage event;
	ASSERT_TRUE(Process(ICQ_MSG_TEXT, "two\r\nlines \xE9", &event));
	EXPECT_EQ(event.what, MSG_MESSAGE_RECEIVED);
	EXPECT_EQ(event.FindInt32("type"), 1);
	EXPECT_EQ(event.FindInt32("uinfrom"), 4711);
	EXPECT_EQ(text_of(event, "nickfrom"), "");
	EXPECT_EQ(text_of(event, "msg"), "two\nlines \xC3\xA9");
	EXPECT_TRUE(event.FindBool("incoming"));

	ASSERT_TRUE(Process(ICQ_MSG_URL,
		"Look \xFE"
		"abc",
		&event));
	EXPECT_EQ(event.what, MSG_URL_RECEIVED);
	EXPECT_EQ(text_of(event, "desc"), "Look ");
	EXPECT_EQ(text_of(event, "url"), "abc");
	// Only the first separator splits: the URL keeps its own.
	ASSERT_TRUE(Process(ICQ_MSG_URL, "d\xFEhttp://x/\xFEy", &event));
	EXPECT_EQ(text_of(event, "url"), "http://x/\xC3\xBEy");

	ASSERT_TRUE(Process(ICQ_MSG_AUTH_REQUEST,
		"nick\xFE"
		"first\xFE"
		"last\xFE"
		"e@x\xFE"
		"1\xFE"
		"let me in",
		&event));
	EXPECT_EQ(event.what, MSG_AUTH_REQUEST_RECEIVED);
	EXPECT_EQ(text_of(event, "nickfrom"), "nick");
	EXPECT_EQ(text_of(event, "first"), "first");
	EXPECT_EQ(text_of(event, "last"), "last");
	EXPECT_EQ(text_of(event, "email"), "e@x");
	EXPECT_TRUE(event.FindBool("allow"));
	EXPECT_EQ(text_of(event, "reason"), "let me in");
	ASSERT_TRUE(Process(ICQ_MSG_AUTH_REQUEST,
		"n\xFE"
		"f\xFE"
		"l\xFE"
		"e\xFE"
		"0",
		&event));
	EXPECT_FALSE(event.FindBool("allow"));
	EXPECT_EQ(text_of(event, "reason"), "");

	ASSERT_TRUE(Process(ICQ_MSG_ADDED,
		"n\xFE"
		"f\xFE"
		"l\xFE"
		"e\xFE"
		"1",
		&event));
	EXPECT_EQ(event.what, MSG_YOU_WERE_ADDED);
	EXPECT_EQ(text_of(event, "nickfrom"), "n");
	EXPECT_TRUE(event.FindBool("allow"));
	EXPECT_EQ(text_of(event, "reason"), "(none)");

	ASSERT_TRUE(Process(ICQ_MSG_AUTH_DENIED, "not now \xFE ever", &event));
	EXPECT_EQ(event.what, MSG_AUTH_DENIED);
	EXPECT_EQ(text_of(event, "reason"), "not now \xC3\xBE ever");

	ASSERT_TRUE(Process(ICQ_MSG_AUTH_GRANTED, "", &event));
	EXPECT_EQ(event.what, MSG_AUTH_GRANTED);
	EXPECT_EQ(event.FindInt32("type"), 8);
}

TEST_F(ProcessMessageTest, UnknownTypesAndMissingSeparatorsPostNothing)
{
	const struct {
		int16 type;
		const char* text;
	} cases[] = {
		{ ICQ_MSG_URL, "no separator" },
		{ ICQ_MSG_ADDED,
			"n\xFE"
			"f\xFE"
			"l\xFE"
			"e" },
		{ ICQ_MSG_AUTH_REQUEST,
			"n\xFE"
			"f\xFE"
			"l" },
		{ 2, "x" },
		{ 3, "x" },
		{ 5, "x" },
		{ 9, "x" },
		{ 10, "x" },
		{ 11, "x" },
		{ static_cast<int16>(0x8001), "flags in the high byte" },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.type);
		BMessage event;
		EXPECT_FALSE(Process(test.type, test.text, &event));
	}
}

TEST_F(ProcessMessageTest, PacketPostedByTheApplicationIsHandledAsIfReceived)
{
	// The application's test command hands the session a packet of its own making.
	Bytes bytes = FakeLoginServer::MakePacket(
		SERVER_INSTANT_MESSAGE, 0x0042, message_body(5150, ICQ_MSG_TEXT, "test"));
	BMessage received(MSG_PACKET_RECEIVED);
	received.AddPointer("pkt", new VeskPacket(bytes.data(), static_cast<unsigned>(bytes.size())));
	ASSERT_EQ(fSession->PostMessage(&received), B_OK);

	BMessage event;
	ASSERT_TRUE(fApp->WaitFor(MSG_MESSAGE_RECEIVED, &event));
	EXPECT_EQ(event.FindInt32("uinfrom"), 5150);
	EXPECT_EQ(text_of(event, "msg"), "test");
}

TEST_F(ServerSessionTest, AcknowledgementRules)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SetAutoAck(false);

	// A SERVER_ACK is never answered.
	fServer.Send(FakeLoginServer::MakePacket(SERVER_ACK, 0x0500));
	// A multi-packet with two status updates: two events, one ack with the outer number.
	fServer.Send(FakeLoginServer::MakePacket(SERVER_MULTI_PACKET, 0x0600,
		multi_packet({ status_update(0x0601, 11, 1), status_update(0x0602, 22, 32) }, 2)));
	BMessage status;
	ASSERT_TRUE(fApp->WaitFor(MSG_CONTACT_STATUS, &status));
	EXPECT_EQ(status.FindInt32("uin"), 11);
	EXPECT_EQ(status.FindInt16("status"), 1);
	ASSERT_TRUE(fApp->WaitFor(MSG_CONTACT_STATUS, &status));
	EXPECT_EQ(status.FindInt32("uin"), 22);
	EXPECT_EQ(status.FindInt16("status"), 32);
	Fence();

	std::vector<uint16> acked;
	for (const ClientDatagram& datagram : fServer.Received()) {
		if (datagram.command == CLIENT_ACK)
			acked.push_back(datagram.sequence);
	}
	// The login reply's, the multi-packet's and the fence's.
	ASSERT_EQ(acked.size(), 3u);
	EXPECT_EQ(acked[1], 0x0600);
}

TEST_F(ServerSessionTest, SecondLoginReplyStartsNoSecondLookup)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SendPacket(SERVER_LOGIN_REPLY);
	ASSERT_TRUE(fApp->WaitFor(MSG_LOGIN_OK));
	Fence();
	EXPECT_EQ(fServer.Count(CLIENT_SEARCH_UIN), 1u);
	EXPECT_EQ(fServer.Count(CLIENT_AFTER_LOGIN_1), 2u);

	// The lookup's answer gives the session our own details and frees its slot.
	ClientDatagram lookup = fServer.Received()[0];
	for (const ClientDatagram& datagram : fServer.Received()) {
		if (datagram.command == CLIENT_SEARCH_UIN)
			lookup = datagram;
	}
	EXPECT_EQ(lookup.U32(20), kMyUIN);
	fServer.SendPacket(SERVER_USER_FOUND, user_found_body(kMyUIN, "Me", "Ann", "Lee", "a@l", 1));
	Fence();
	Fence();
	EXPECT_STREQ(fSession->GetNick(), "Me");
	EXPECT_EQ(fApp->Count(MSG_SEARCH_USER_FOUND), 0u) << "our own details are not passed on";
	fSession->RequestToAdd(99, "hi");
	ClientDatagram request;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &request));
	std::string text(reinterpret_cast<const char*>(&request.bytes[28]));
	EXPECT_EQ(text,
		"Me\xFE"
		"Ann\xFE"
		"Lee\xFE"
		"a@l\xFE"
		"1\xFE"
		"hi");

	// A reason beyond the code page makes the whole request UTF-8, with one mark before it.
	fSession->RequestToAdd(99, "\xE4\xBD\xA0\xE5\xA5\xBD");
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &request));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request.bytes[28])),
		"\xEF\xBB\xBFMe\xFE"
		"Ann\xFE"
		"Lee\xFE"
		"a@l\xFE"
		"1\xFE"
		"\xE4\xBD\xA0\xE5\xA5\xBD");
}

TEST_F(ServerSessionTest, SearchResultsReachOnlyTheirSlot)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	int32 id = fSession->SearchUIN(555, nullptr);
	ASSERT_GE(id, 0);
	ClientDatagram search;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_SEARCH_UIN, &search));
	EXPECT_EQ(search.sequenceHigh, id);

	// An identifier no slot holds: acknowledged, nothing posted.
	auto reply = [&](uint16 command, uint16 searchId, const Bytes& body) {
		fServer.Send(FakeLoginServer::MakePacket(command, fServer.NextSequence(), body, searchId));
	};
	reply(SERVER_USER_FOUND, static_cast<uint16>(id + 7), user_found_body(555, "x", "", "", "", 0));
	reply(SERVER_SEARCH_DONE, static_cast<uint16>(id + 7), {});
	// Strings that run past the end: dropped, never read beyond.
	Bytes truncated = user_found_body(555, "nick", "first", "last", "mail", 1);
	truncated[4] = 200;
	reply(SERVER_USER_FOUND, static_cast<uint16>(id), truncated);
	Fence();
	EXPECT_EQ(fApp->Count(MSG_SEARCH_USER_FOUND), 0u);
	EXPECT_EQ(fApp->Count(MSG_SEARCH_END), 0u);

	// Each counted field is read on its own: a marked one beside one in the code page.
	reply(SERVER_USER_FOUND, static_cast<uint16>(id),
		user_found_body(555, "Caf\xE9", "\xEF\xBB\xBF\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0",
			"D\x9A"
			"e",
			"jo@d", 1));
	reply(SERVER_SEARCH_DONE, static_cast<uint16>(id), {});
	BMessage found, done;
	ASSERT_TRUE(fApp->WaitFor(MSG_SEARCH_USER_FOUND, &found));
	EXPECT_EQ(found.FindInt32("uin"), 555);
	EXPECT_EQ(text_of(found, "nick"), "Caf\xC3\xA9");
	EXPECT_EQ(text_of(found, "first"), "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0");
	EXPECT_EQ(text_of(found, "last"),
		"D\xC5\xA1"
		"e");
	EXPECT_EQ(text_of(found, "email"), "jo@d");
	EXPECT_TRUE(found.FindBool("allow"));
	ASSERT_TRUE(fApp->WaitFor(MSG_SEARCH_END, &done));
	EXPECT_EQ(done.FindInt16("search"), id);
}

TEST_F(ServerSessionTest, MultiPacketsAreBoundedAndMayNest)
{
	ConnectTo(fServer.Port());
	LogInQuietly();

	// Nested once: the inner update is handled.
	Bytes inner = FakeLoginServer::MakePacket(
		SERVER_MULTI_PACKET, 0, multi_packet({ status_update(0, 33, 5) }, 1));
	fServer.Send(
		FakeLoginServer::MakePacket(SERVER_MULTI_PACKET, 0x0700, multi_packet({ inner }, 1)));
	BMessage status;
	ASSERT_TRUE(fApp->WaitFor(MSG_CONTACT_STATUS, &status));
	EXPECT_EQ(status.FindInt32("uin"), 33);

	// A count larger than the parts and a part that points past the end: handled to the end.
	Bytes body = multi_packet({ status_update(0, 44, 1) }, 200);
	FakeLoginServer::Put16(body, 900);
	body.push_back(3);
	fServer.Send(FakeLoginServer::MakePacket(SERVER_MULTI_PACKET, 0x0701, body));
	ASSERT_TRUE(fApp->WaitFor(MSG_CONTACT_STATUS, &status));
	EXPECT_EQ(status.FindInt32("uin"), 44);

	// Nested deeper than anyone needs: dropped without unbounded recursion.
	Bytes deep = status_update(0, 55, 1);
	for (int level = 0; level < 40; level++)
		deep = FakeLoginServer::MakePacket(SERVER_MULTI_PACKET, 0, multi_packet({ deep }, 1));
	fServer.Send(FakeLoginServer::MakePacket(
		SERVER_MULTI_PACKET, 0x0702, Bytes(deep.begin() + kServerHeaderSize, deep.end())));
	Fence();
	EXPECT_EQ(fApp->Count(MSG_CONTACT_STATUS), 2u);
	EXPECT_TRUE(fServer.WaitForClientAck(0x0702, 1s));
}

TEST_F(ServerSessionTest, RepeatedPacketIsAcknowledgedButHandledOnce)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	Bytes message = FakeLoginServer::MakePacket(
		SERVER_INSTANT_MESSAGE, 0x0800, message_body(777, ICQ_MSG_TEXT, "only once"));
	fServer.Send(message);
	// Once it is stored: a repeat that overtakes the storing waits for the same acknowledgement.
	ASSERT_TRUE(fServer.WaitForClientAck(0x0800, 5s));
	fServer.Send(message);
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_ACK, 3));
	Fence();
	EXPECT_EQ(fApp->Count(MSG_MESSAGE_RECEIVED), 1u);

	// After a new login the server numbers afresh: the same number is a new packet.
	fSession->Login(kMyUIN, "pa55word", 0);
	ASSERT_TRUE(fApp->WaitFor(MSG_LOGIN_OK));
	fServer.Send(message);
	ASSERT_TRUE(fApp->WaitForCount(MSG_MESSAGE_RECEIVED, 2));
}

// What the server counts as delivered must be on disk: a message is acknowledged once the
// application answers that it stored it, one it could not store never is (nor its repeats), and
// a multi-packet waits for every message inside it.
TEST_F(ServerSessionTest, MessageIsAcknowledgedOnlyOnceStored)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	auto message = [](uint16 sequence, const std::string& text) {
		return FakeLoginServer::MakePacket(
			SERVER_INSTANT_MESSAGE, sequence, message_body(777, ICQ_MSG_TEXT, text));
	};
	auto acked = [this](uint16 sequence) {
		size_t count = 0;
		for (const ClientDatagram& datagram : fServer.Received())
			count += datagram.command == CLIENT_ACK && datagram.sequence == sequence;
		return count;
	};

	// Still being written: neither it nor its repeat is acknowledged until the answer comes.
	fApp->SetStoreAnswer(MessageRecorder::kNoStoreAnswer);
	fServer.Send(message(0x0A00, "held"));
	BMessage held;
	ASSERT_TRUE(fApp->WaitFor(MSG_MESSAGE_RECEIVED, &held));
	fServer.Send(message(0x0A00, "held"));
	Fence();
	EXPECT_EQ(acked(0x0A00), 0u);
	BMessage stored(MSG_EVENT_STORED);
	stored.AddInt32(kStoreTicketField, held.FindInt32(kStoreTicketField));
	stored.AddInt32("status", B_OK);
	ASSERT_EQ(held.SendReply(&stored), B_OK);
	EXPECT_TRUE(fServer.WaitForClientAck(0x0A00, 5s));

	// Could not be stored (a full disk): never acknowledged, and its repeat is not handled again.
	fApp->SetStoreAnswer(B_DEVICE_FULL);
	fServer.Send(message(0x0A01, "lost?"));
	ASSERT_TRUE(fApp->WaitFor(MSG_MESSAGE_RECEIVED));
	fServer.Send(message(0x0A01, "lost?"));
	Fence();

	// Two messages in one multi-packet: one acknowledgement, after both are stored. The
	// session answers in order, so by then the unstored one's answer is in as well.
	fApp->SetStoreAnswer(B_OK);
	fServer.Send(FakeLoginServer::MakePacket(
		SERVER_MULTI_PACKET, 0x0A02, multi_packet({ message(0, "one"), message(0, "two") }, 2)));
	ASSERT_TRUE(fApp->WaitForCount(MSG_MESSAGE_RECEIVED, 2));
	EXPECT_TRUE(fServer.WaitForClientAck(0x0A02, 5s));
	EXPECT_EQ(acked(0x0A01), 0u);
	EXPECT_EQ(acked(0x0A02), 1u);
	EXPECT_EQ(fApp->Count(MSG_MESSAGE_RECEIVED), 4u);
}

// The server's 16-bit counter wraps within one long login; the numbers it hands out again are new
// packets, and a repeat after the wrap is still only acknowledged.
TEST_F(ServerSessionTest, SequenceNumbersAreNewAgainAfterTheCounterWraps)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	uint16 first = fServer.NextSequence();
	Bytes message = FakeLoginServer::MakePacket(
		SERVER_INSTANT_MESSAGE, first, message_body(777, ICQ_MSG_TEXT, "once per turn"));
	fServer.Send(message);
	ASSERT_TRUE(fApp->WaitForCount(MSG_MESSAGE_RECEIVED, 1));

	// Every other number once, paced by the acknowledgements so no datagram overflows a buffer.
	const int kBatch = 64;
	for (int sent = 1; sent < 65536; sent++) {
		uint16 sequence = fServer.SendPacket(SERVER_SILENT_540);
		if (sent % kBatch == 0) {
			ASSERT_TRUE(fServer.WaitForClientAck(sequence, 5s)) << "packet " << sent;
		}
	}
	ASSERT_EQ(fServer.NextSequence(), first);
	fServer.Send(message);
	ASSERT_TRUE(fApp->WaitForCount(MSG_MESSAGE_RECEIVED, 2));
	EXPECT_GT(fSession->PacketsHandled(), 65536u);

	fServer.Send(message);
	Fence();
	EXPECT_EQ(fApp->Count(MSG_MESSAGE_RECEIVED), 2u);
}

// An on-line notice records a peer to talk to directly only for a contact sent to the server:
// notices for strangers cannot fill the peer table, and a direct message to one fails at once.
TEST_F(ServerSessionTest, OnlyContactsAreRecordedAsPeers)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	// Where the contact and the stranger take connections.
	auto listener = [](uint16* port) {
		int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
			|| listen(sock, 4) != 0
			|| getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
			ADD_FAILURE() << "no listening socket";
		*port = ntohs(address.sin_port);
		return sock;
	};
	auto connected = [](int sock) {
		pollfd fd = { sock, POLLIN, 0 };
		return poll(&fd, 1, 5000) > 0;
	};
	const uint32 kContact = 1001;
	const uint32 kStranger = 6666;
	uint16 contactPort = 0;
	uint16 strangerPort = 0;
	int contact = listener(&contactPort);
	int stranger = listener(&strangerPort);
	fSession->SendContactList(1, &kContact);
	fServer.UserOnline(kStranger, htonl(INADDR_LOOPBACK), strangerPort, 4, 0);
	fServer.UserOnline(kContact, htonl(INADDR_LOOPBACK), contactPort, 4, 0);
	Fence();

	fSession->SendMessage(kStranger, "who are you?", true);
	EXPECT_TRUE(fApp->WaitFor(MSG_TCP_MESSAGE_FAILED));
	pollfd none = { stranger, POLLIN, 0 };
	EXPECT_EQ(poll(&none, 1, 0), 0) << "a stranger was connected to";
	fSession->SendMessage(kContact, "hi", true);
	EXPECT_TRUE(connected(contact));
	close(contact);
	close(stranger);
}

TEST_F(ServerSessionTest, EachServerCommandHasItsEffect)
{
	ConnectTo(fServer.Port());
	LogInQuietly();

	uint32 peerIP = htonl(0x0A000005);
	fServer.UserOnline(1001, peerIP, 5555, 4, 0x0020);
	BMessage status;
	ASSERT_TRUE(fApp->WaitFor(MSG_CONTACT_STATUS, &status));
	EXPECT_EQ(status.FindInt32("uin"), 1001);
	EXPECT_EQ(status.FindInt16("status"), 0x20);
	fServer.UserOffline(1001);
	ASSERT_TRUE(fApp->WaitFor(MSG_CONTACT_STATUS, &status));
	EXPECT_EQ(status.FindInt16("status"), -1);

	fServer.SendPacket(SERVER_RECEIVE_MESSAGE, [] {
		Bytes body;
		FakeLoginServer::Put32(body, 2002);
		FakeLoginServer::Put32(body, 0); // date fields, not read
		FakeLoginServer::Put16(body, 0);
		FakeLoginServer::Put16(body, ICQ_MSG_URL);
		FakeLoginServer::Put16(body, 0);
		std::string text = "site\xFEhttp://v";
		body.insert(body.end(), text.begin(), text.end());
		body.push_back(0);
		return body;
	}());
	BMessage url;
	ASSERT_TRUE(fApp->WaitFor(MSG_URL_RECEIVED, &url));
	EXPECT_EQ(url.FindInt32("uinfrom"), 2002);
	EXPECT_EQ(url.FindInt32("uinto"), static_cast<int32>(kMyUIN));
	EXPECT_EQ(text_of(url, "url"), "http://v");

	// A text without its NUL runs to the end of the packet and no further.
	Bytes unterminated = message_body(3003, ICQ_MSG_TEXT, "cut");
	unterminated.pop_back();
	fServer.SendPacket(SERVER_INSTANT_MESSAGE, unterminated);
	BMessage text;
	ASSERT_TRUE(fApp->WaitFor(MSG_MESSAGE_RECEIVED, &text));
	EXPECT_EQ(text_of(text, "msg"), "cut");

	fServer.SendPacket(SERVER_ALL_MSG_SENT);
	EXPECT_TRUE(fServer.WaitForCommand(CLIENT_ALL_MSG_RECEIVED, nullptr));
	fServer.SendPacket(SERVER_LOGIN_FAILED);
	EXPECT_TRUE(fApp->WaitFor(MSG_LOGIN_FAILED));

	// Unknown commands are traced, dumped and acknowledged; 540 only acknowledged.
	testing::internal::CaptureStdout();
	uint16 unknown = fServer.SendPacket(0x0300);
	EXPECT_TRUE(fServer.WaitForClientAck(unknown, 2s));
	// The loop holds its lock until the packet is handled. Only then comes the next one, whose
	// receive trace would otherwise land between the lines of this dump.
	ASSERT_TRUE(fSession->Lock());
	fSession->Unlock();
	uint16 silent = fServer.SendPacket(SERVER_SILENT_540);
	EXPECT_TRUE(fServer.WaitForClientAck(silent, 2s));
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("Server:\tUnknown packet received -- Command: 0x0300\n"
						  "offset 000:\t0x03 0x00 0x00 0x03"),
		std::string::npos);
	EXPECT_EQ(output.find("Command: 0x021C\n"), std::string::npos);
}

TEST_F(ServerSessionTest, ShortPacketsAreAcknowledgedAndDropped)
{
	ConnectTo(fServer.Port());
	LogInQuietly();

	// Each ends inside a field the session reads: read as zeros, it would report a contact on
	// line with status 0, or a message from UIN 0.
	auto bytes = [](std::initializer_list<uint32> words, size_t keep) {
		Bytes body;
		for (uint32 word : words)
			FakeLoginServer::Put32(body, word);
		body.resize(keep);
		return body;
	};

	struct Short {
		uint16 command;
		Bytes body;
	};

	const Short cases[] = {
		{ SERVER_USER_ONLINE, bytes({ 1001, htonl(0x0A000005), 5555, htonl(0x0A000005), 4 }, 17) },
		{ SERVER_USER_OFFLINE, bytes({ 1001 }, 2) },
		{ SERVER_STATUS_UPDATE, bytes({ 1001 }, 4) },
		{ SERVER_INSTANT_MESSAGE, bytes({ 1001, ICQ_MSG_TEXT }, 6) },
		{ SERVER_RECEIVE_MESSAGE, bytes({ 1001, 0, 0 }, 10) },
	};
	for (const Short& packet : cases) {
		uint16 sequence = fServer.SendPacket(packet.command, packet.body);
		EXPECT_TRUE(fServer.WaitForClientAck(sequence, 5s)) << packet.command;
	}
	Fence();
	EXPECT_EQ(fApp->Count(MSG_CONTACT_STATUS), 0u);
	EXPECT_EQ(fApp->Count(MSG_MESSAGE_RECEIVED), 0u);
}

TEST_F(ServerSessionTest, GoAwayDisconnectsWithoutLogout)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SendPacket(SERVER_GO_AWAY);
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_GO_AWAY));
	EXPECT_FALSE(fSession->IsConnected());
	EXPECT_EQ(fSession->GetStatus(), -1);

	// The next connection's login is the fence: no logout came before it.
	ConnectTo(fServer.Port());
	fSession->Login(kMyUIN, "pa55word", 0);
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_LOGIN, 2));
	EXPECT_EQ(fServer.Count(CLIENT_LOGOUT), 0u);
}

// A server that restarted answers a session it does not know with "not connected": the
// packet is acknowledged, the application hears of it, and since the server holds no login for
// us, the disconnect that follows sends no logout.
TEST_F(ServerSessionTest, NotConnectedReplyIsReportedAndEndsTheLogin)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	uint16 sequence = fServer.SendPacket(SERVER_NOT_CONNECTED);
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_NOT_CONNECTED));
	EXPECT_TRUE(fServer.WaitForClientAck(sequence, 2s));
	EXPECT_EQ(fSession->GetStatus(), -1);
	EXPECT_TRUE(fSession->IsConnected());

	fSession->Disconnect();
	ConnectTo(fServer.Port());
	fSession->Login(kMyUIN, "pa55word", 0);
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_LOGIN, 2));
	EXPECT_EQ(fServer.Count(CLIENT_LOGOUT), 0u);
}

TEST_F(ServerSessionTest, GoAwayInsideAMultiPacketLeavesTheNextSessionAcknowledging)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.Send(FakeLoginServer::MakePacket(SERVER_MULTI_PACKET, 0x0900,
		multi_packet({ FakeLoginServer::MakePacket(SERVER_GO_AWAY, 0) }, 1)));
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_GO_AWAY));

	// The disconnect happened halfway through unpacking; the next session still acknowledges
	// every packet on its own and still unpacks multi-packets.
	ConnectTo(fServer.Port());
	LogInQuietly();
	Fence();
	fServer.Send(FakeLoginServer::MakePacket(
		SERVER_MULTI_PACKET, 0x0901, multi_packet({ status_update(0, 66, 1) }, 1)));
	EXPECT_TRUE(fServer.WaitForClientAck(0x0901, 2s));
}
