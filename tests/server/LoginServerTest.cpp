// A real vesk-server on loopback, driven by real UDP clients of our own codec: logins, presence,
// relaying, stored messages, searches, sessions that end, and input it must drop.

#include "LoginServerFixture.h"
#include "PacketDispatcher.h"
#include "VeskServerPacket.h"
#include "WaitUntil.h"

#include <arpa/inet.h>
#include <cstring>
#include <set>

using namespace std::chrono_literals;

namespace {

// Takes the text's length from its closing zero byte, so the offset must be where a zero-ended
// text starts. The tests use 24 for a relayed message and 30 for a stored one. An offset at or
// past the end gives an empty string.
std::string
text_at(const ServerDatagram& datagram, size_t offset)
{
	if (offset >= datagram.bytes.size())
		return std::string();
	return std::string(reinterpret_cast<const char*>(&datagram.bytes[offset]));
}

// The result stays in network byte order, as inet_pton writes it, so that it can be compared
// directly with an address field of a datagram. Text that is not an IPv4 address gives 0.
uint32
address_of(const char* text)
{
	uint32 address = 0;
	inet_pton(AF_INET, text, &address);
	return address;
}

} // namespace

TEST_F(LoginServerFixture, AcceptsTheRightPasswordAndRefusesWrongOnesAndStrangers)
{
	StartServer();
	auto client = Client();
	uint16 login = client->Login(kAnna, "anna-pw");
	EXPECT_TRUE(client->WaitForAck(login));
	ServerDatagram reply;
	ASSERT_TRUE(client->WaitFor(SERVER_LOGIN_REPLY, &reply));
	EXPECT_EQ(reply.sequence, 0) << "a session numbers its packets from 0";
	EXPECT_EQ(fServer->OnlineCount(), 1u);

	// Another user's password, an empty one, the right one with something after it, and a UIN
	// nobody has. The four must get the same answer, so a stranger's UIN looks no different from a
	// wrong password.
	struct Case {
		uint32 uin;
		const char* password;
	} refused[] = { { kBert, "anna-pw" }, { kBert, "" }, { kBert, "bert-pw-longer" },
		{ 4711, "anything" } };

	// A client of its own for each case keeps the count of refusals at 1 per client, while the
	// server's counter adds them up to 4.
	for (const Case& c : refused) {
		auto other = Client();
		EXPECT_FALSE(other->LogIn(c.uin, c.password)) << c.uin << " " << c.password;
		EXPECT_EQ(other->Count(SERVER_LOGIN_FAILED), 1u);
	}
	EXPECT_EQ(Counter(kLoginsRefused), 4u);
	EXPECT_EQ(fServer->OnlineCount(), 1u);
}

// Between a login's arrival and the end of its password check the sender has no session yet. A
// packet that comes in that gap must be left without any answer: an acknowledgement would lose it,
// and a "not connected" or "go away" would make the client give up a login that is about to
// succeed.
TEST_F(LoginServerFixture, PacketsDuringThePasswordCheckAreTakenWhenSentAgainNotSentAway)
{
	// A real hash takes tens of milliseconds: long enough for the client's next packet to arrive
	// before the session exists.
	VeskUserStore store;
	std::string error;
	ASSERT_TRUE(store.Open(fConfig.databasePath, &error));
	UserRecord slow;
	slow.uin = 1009;
	// The fixture's users are hashed with kMinimum, which would be checked too quickly for the
	// status packet to arrive first, so this user gets the costlier kInteractive limits.
	ASSERT_TRUE(
		VeskPasswordHash::Hash("slow-pw", VeskPasswordHash::kInteractive, &slow.passwordHash));
	ASSERT_TRUE(store.AddUser(slow));
	StartServer();
	auto client = Client();
	client->Login(1009, "slow-pw");
	uint16 status = client->Status(1);
	ASSERT_TRUE(client->WaitFor(SERVER_LOGIN_REPLY));
	EXPECT_FALSE(client->WaitForAck(status, 0ms)) << "nothing was done with it yet";
	// The same number is used again. It must count as new, which shows that the server did not
	// note the number when it ignored the first copy.
	client->SendAgain(status);
	EXPECT_TRUE(client->WaitForAck(status));
	EXPECT_EQ(client->Count(SERVER_GO_AWAY), 0u);
	EXPECT_EQ(client->Count(SERVER_NOT_CONNECTED), 0u);
}

TEST_F(LoginServerFixture, ALoginFromAStrangerGetsOneDatagramBackAndItsCopyOneMore)
{
	StartServer();
	// A login in a forged address's name: the answer is all that address ever gets.
	auto victim = Client("127.0.0.6");
	// With acknowledgements off, an answer the server meant to have confirmed would be sent again
	// and show up in the count below.
	victim->SetAutoAck(false);
	victim->SetUIN(kBert);
	VeskPacket login;
	login.CreateLoginPacket(kBert, "guess", 5000, static_cast<int32>(victim->LocalAddress()), 0, 0);
	uint16 sequence = victim->Send(login);
	ServerDatagram refused;
	ASSERT_TRUE(victim->WaitFor(SERVER_LOGIN_FAILED, &refused));
	EXPECT_GE(refused.sequence, 0x8000) << "numbers a stale client cannot take for repeats";
	// The quiet time of 300 ms spans three of the fixture's 100 ms retransmission intervals,
	// enough for a repeated answer to be seen.
	EXPECT_EQ(victim->CountAfterQuiet(SERVER_LOGIN_FAILED, 300ms), 1u) << "never sent again";
	EXPECT_FALSE(victim->WaitForAck(sequence, 0ms)) << "nor acknowledged";

	// The client's own copy, which did not hear the answer, hears it again without a second
	// check.
	victim->SendAgain(sequence);
	ASSERT_TRUE(victim->WaitFor(SERVER_LOGIN_FAILED));
	EXPECT_EQ(Counter(kLoginsRefused), 1u);

	// The right password is acknowledged, and answered.
	auto anna = Client();
	uint16 right = anna->Login(kAnna, "anna-pw");
	EXPECT_TRUE(anna->WaitFor(SERVER_LOGIN_REPLY));
	EXPECT_TRUE(anna->WaitForAck(right));
}

TEST_F(LoginServerFixture, FailedLoginsFromOneAddressAreThrottledWithoutStoppingOthers)
{
	fConfig.failedLoginLimit = 3;
	StartServer();
	auto guesser = Client("127.0.0.2");
	for (int i = 0; i < 3; i++)
		EXPECT_FALSE(guesser->LogIn(kAnna, "guess"));
	EXPECT_FALSE(guesser->LogIn(kAnna, "anna-pw")) << "even the right one, for a while";
	EXPECT_EQ(Counter(kLoginsThrottled), 1u);
	auto other = Client("127.0.0.3");
	EXPECT_TRUE(other->LogIn(kAnna, "anna-pw"));
}

TEST_F(LoginServerFixture, ABurstOfLoginsFromOneAddressGetsNoMoreChecksThanTheLimit)
{
	StartServer();
	auto guesser = Client("127.0.0.4");
	const int kBurst = 300;
	for (int i = 0; i < kBurst; i++) {
		// Each with a client time of its own, so none is a copy of another; the right password
		// comes late.
		VeskPacket packet;
		// Only the 250th login carries the right password. A server that checked more than the
		// limit would probably reach it, and the guesser would gain from the burst.
		packet.CreateLoginPacket(kAnna, i == 249 ? "anna-pw" : "guess", 5000,
			static_cast<int32>(guesser->LocalAddress()), 0, 0);
		// The four bytes at offset 20 differ for each datagram, from 0x5000 to 0x512B, so the
		// logins are told apart even though the UIN and most passwords are the same.
		packet.WriteUInt32(20, 0x5000 + i);
		guesser->Send(packet);
	}
	// The bound on checks says something only when the whole burst has been dealt with, so wait
	// until the four possible outcomes add up to 300.
	ASSERT_TRUE(wait_until([&] {
		return Counter(kLoginsRefused) + Counter(kLoginsAccepted) + Counter(kLoginsThrottled)
			+ Counter(kRepeats)
			>= kBurst;
	}));
	EXPECT_LE(Counter(kLoginsRefused) + Counter(kLoginsAccepted), 5u) << "checks made";
	// Which five are checked depends on how long a check takes: guesses that come while one is
	// checked are dropped, not counted, so on a slow machine the right one can be among the five.
	// Whatever was accepted was one of them.
	EXPECT_EQ(fServer->OnlineCount(), Counter(kLoginsAccepted));

	// Another address is not held up by it.
	EXPECT_TRUE(Client("127.0.0.5")->LogIn(kAnna, "anna-pw"));
}

// A limit per UIN that refused logins would let anyone lock a user out by guessing. Here failures
// on one UIN only postpone its next check: after three of them, the right password is accepted no
// sooner than 400 ms after it was sent.
TEST_F(LoginServerFixture, AUINThatFailsOftenIsCheckedLaterButNotLockedOut)
{
	fConfig.uinFailureLimit = 3;
	fConfig.uinDelayStep = 400ms;
	StartServer();
	// From addresses of their own, so no address limit comes into it.
	for (int i = 0; i < 3; i++) {
		std::string address = "127.0.1." + std::to_string(i + 1);
		EXPECT_FALSE(Client(address.c_str())->LogIn(kBert, "guess"));
	}
	// Taken before the client is made, so the measured time covers the whole login, including the
	// delay.
	auto started = std::chrono::steady_clock::now();
	EXPECT_TRUE(Client("127.0.1.9")->LogIn(kBert, "bert-pw")) << "delayed, not refused";
	EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
	// A wrong one is still refused after its wait; no address limit was reached.
	EXPECT_FALSE(Client("127.0.1.10")->LogIn(kBert, "guess"));
	// Five different addresses were used, none with more than one failure, so the slower check
	// cannot be the work of the address limit.
	EXPECT_EQ(Counter(kLoginsThrottled), 0u);
}

TEST_F(LoginServerFixture, OnlineNoticesCarryAddressPortFlagAndStatusToWatchers)
{
	{
		// Bert must be asked; he said yes to Anna before.
		VeskUserStore store;
		std::string error;
		ASSERT_TRUE(store.Open(fConfig.databasePath, &error)) << error;
		// The fixture makes Bert a user who must be asked. Without this stored permission Anna
		// would get no notice of him at all. The inner scope closes the store before the server
		// opens the same file.
		ASSERT_TRUE(store.SetAuthorized(kBert, kAnna, true));
	}
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw", { kBert }, 0, "127.0.0.2");
	auto bert = Client("127.0.0.3");
	// The status 17 is just a value to recognise: it must come out unchanged at offset 33 of the
	// notice.
	bert->Login(kBert, "bert-pw", 17);
	ASSERT_TRUE(bert->WaitFor(SERVER_LOGIN_REPLY));

	ServerDatagram online;
	// The notice holds the UIN at 16, the announced port at 24, the address at 28, a flag byte at
	// 32 and the status at 33. The two clients use different loopback addresses, so a notice
	// carrying the watcher's own address would fail.
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_ONLINE, &online));
	EXPECT_EQ(online.U32(16), kBert);
	EXPECT_EQ(online.U16(24), 5000) << "the port Bert's login announced";
	EXPECT_EQ(online.U32(28), address_of("127.0.0.3"));
	EXPECT_EQ(online.U8(32), 4);
	EXPECT_EQ(online.U16(33), 17);

	// Bert's list names Anna, who is already on line.
	bert->Contacts({ kAnna });
	ServerDatagram back;
	ASSERT_TRUE(bert->WaitFor(SERVER_USER_ONLINE, &back));
	EXPECT_EQ(back.U32(16), kAnna);
	EXPECT_EQ(back.U32(28), address_of("127.0.0.2"));

	bert->Status(1);
	ServerDatagram update;
	ASSERT_TRUE(anna->WaitFor(SERVER_STATUS_UPDATE, &update));
	// A status update is shorter than an online notice: the status follows the UIN directly, at 20
	// instead of 33.
	EXPECT_EQ(update.U32(16), kBert);
	EXPECT_EQ(update.U16(20), 1);

	bert->Logout();
	ServerDatagram offline;
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_OFFLINE, &offline));
	EXPECT_EQ(offline.U32(16), kBert);
	EXPECT_EQ(fServer->OnlineCount(), 1u);
}

// Follows one permission through its life: absent, granted by a message, read back from the
// database after a restart, and withdrawn by a denial. Cleo lists Bert throughout without his
// leave and serves as the control who must see nothing.
TEST_F(LoginServerFixture, OneWhoMustBeAskedIsSeenOnLineOnlyByThoseHeAuthorised)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw", { kBert }, 0, "127.0.0.2");
	auto cleo = LoggedIn(kCleo, "cleo-pw", { kBert }, 0, "127.0.0.4");
	auto bert = LoggedIn(kBert, "bert-pw", {}, 0, "127.0.0.3");
	// Besides the login, a status change is a second occasion on which Bert could be shown. Cleo's
	// counts further down cover both.
	ASSERT_TRUE(bert->WaitForAck(bert->Status(1)));

	// Granting Anna's request shows him to her at once, address and all; Cleo still sees nothing.
	ASSERT_TRUE(bert->WaitForAck(bert->Typed(kAnna, ICQ_MSG_AUTH_GRANTED, "")));
	ServerDatagram online;
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_ONLINE, &online));
	EXPECT_EQ(online.U32(16), kBert);
	EXPECT_EQ(online.U32(28), address_of("127.0.0.3"));
	ASSERT_TRUE(bert->WaitForAck(bert->Status(2)));
	ASSERT_TRUE(anna->WaitFor(SERVER_STATUS_UPDATE));
	EXPECT_EQ(cleo->CountAfterQuiet(SERVER_USER_ONLINE, 100ms), 0u);
	EXPECT_EQ(cleo->Count(SERVER_STATUS_UPDATE), 0u);

	// The grant is kept: after a restart Anna sees him as he logs in, Cleo does not.
	fServer.reset();
	// The fixture asks for port 0, so the new server listens on a port of its own choosing and the
	// clients have to be made again. Their counts start from nothing too, which the last checks
	// rely on.
	StartServer();
	anna = LoggedIn(kAnna, "anna-pw", { kBert }, 0, "127.0.0.2");
	cleo = LoggedIn(kCleo, "cleo-pw", { kBert }, 0, "127.0.0.4");
	bert = LoggedIn(kBert, "bert-pw", { kCleo }, 0, "127.0.0.3");
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_ONLINE, &online));
	EXPECT_EQ(online.U32(16), kBert);
	// Cleo needs nobody's leave, so Bert sees her.
	ASSERT_TRUE(bert->WaitFor(SERVER_USER_ONLINE, &online));
	EXPECT_EQ(online.U32(16), kCleo);

	// A denial takes it back.
	ASSERT_TRUE(bert->WaitForAck(bert->Typed(kAnna, ICQ_MSG_AUTH_DENIED, "no")));
	// A status change after the denial gives the server something to tell. Anna still lists Bert,
	// so a notice would reach her if the permission were still in force.
	ASSERT_TRUE(bert->WaitForAck(bert->Status(3)));
	EXPECT_EQ(anna->CountAfterQuiet(SERVER_STATUS_UPDATE, 100ms), 0u);
	EXPECT_EQ(cleo->Count(SERVER_USER_ONLINE), 0u);
}

TEST_F(LoginServerFixture, InvisibleUsersAreShownOffLineAndLeaveNoOneShowingThem)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw", { kCleo });
	// Status 0x100 is the invisible one in these tests.
	auto cleo = LoggedIn(kCleo, "cleo-pw", {}, 0x100);
	// Bert sends his list after Cleo is on line, Anna sent hers before. Both paths that could give
	// her away are tried: the notice at login and the answer to a contact list.
	auto bert = LoggedIn(kBert, "bert-pw", { kCleo });
	EXPECT_EQ(anna->CountAfterQuiet(SERVER_USER_ONLINE, 100ms), 0u) << "logged in invisible";
	EXPECT_EQ(bert->Count(SERVER_USER_ONLINE), 0u) << "a list naming an invisible user";

	cleo->Status(0);
	EXPECT_TRUE(anna->WaitFor(SERVER_USER_ONLINE));
	EXPECT_TRUE(bert->WaitFor(SERVER_USER_ONLINE));
	cleo->Status(0x100);
	EXPECT_TRUE(anna->WaitFor(SERVER_USER_OFFLINE));
	EXPECT_TRUE(bert->WaitFor(SERVER_USER_OFFLINE));
	// Going invisible already sent the watchers one offline notice. The count of 1 below is that
	// one; the logout must not add another.
	EXPECT_TRUE(cleo->WaitForAck(cleo->Logout()));
	EXPECT_EQ(anna->CountAfterQuiet(SERVER_USER_OFFLINE, 100ms), 1u)
		<< "no second notice: nobody showed Cleo on line";
}

TEST_F(LoginServerFixture, RelaysEveryMessageTypeWithTextIntactAndOnce)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto bert = LoggedIn(kBert, "bert-pw");

	// Fields inside a text are separated by the byte FE. Those literals are split after \xFE
	// because a hex escape takes in every hex digit that follows: "\xFEBerg" would read B and e as
	// part of the number.
	struct Case {
		int16 type;
		std::string text;
	} cases[] = { { ICQ_MSG_TEXT, "Hello\r\nthere \xE9" }, { ICQ_MSG_URL, "Look \xFEhttp://x/" },
		{ ICQ_MSG_AUTH_REQUEST,
			"Anna\xFE"
			"Anna\xFE"
			"Berg\xFE"
			"a@x\xFE"
			"1\xFE"
			"please" },
		{ ICQ_MSG_AUTH_DENIED, "no" }, { ICQ_MSG_AUTH_GRANTED, "" },
		{ ICQ_MSG_ADDED,
			"Anna\xFE"
			"Anna\xFE"
			"Berg\xFE"
			"a@x\xFE"
			"0" } };

	for (const Case& c : cases) {
		uint16 sequence = c.type == ICQ_MSG_TEXT ? anna->Message(kBert, c.text.c_str())
												 : anna->Typed(kBert, c.type, c.text.c_str());
		EXPECT_TRUE(anna->WaitForAck(sequence));
		ServerDatagram relayed;
		ASSERT_TRUE(bert->WaitFor(SERVER_INSTANT_MESSAGE, &relayed)) << c.type;
		EXPECT_EQ(relayed.U32(16), kAnna);
		EXPECT_EQ(relayed.U16(20), static_cast<uint16>(c.type));
		// The length field counts the closing zero: "no" is announced as 3 and the empty text of a
		// granted request as 1.
		EXPECT_EQ(relayed.U16(22), c.text.size() + 1);
		EXPECT_EQ(text_at(relayed, 24), c.text);
	}

	// The same datagram twice (its acknowledgement was lost): acknowledged twice, relayed once.
	VeskPacket packet;
	packet.CreateMessagePacket(kBert, kAnna, "once", anna->Next());
	// Encoded once and sent raw twice, so both datagrams have the same bytes and the same number,
	// as when a client repeats a packet.
	packet.EncDecV4Packet();
	anna->SendRaw(packet.DataBlock(0, nullptr), packet.Size());
	anna->SendRaw(packet.DataBlock(0, nullptr), packet.Size());
	ASSERT_TRUE(WaitForCounter(kRepeats, 1));
	// The count covers the whole test: six cases and "once" make 7. An eighth would be the copy
	// relayed again.
	EXPECT_EQ(bert->CountAfterQuiet(SERVER_INSTANT_MESSAGE, 100ms), std::size(cases) + 1);
}

// Two packets can announce that a user was added: the notice and the add itself. The server must
// write the text from its own record of the adder, since the client's notice is empty, and must
// tell the added user once even when both packets come.
TEST_F(LoginServerFixture, TheAddedUserIsToldFromTheAddersDetailsOnce)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto cleo = LoggedIn(kCleo, "cleo-pw");
	const std::string notice = "Anna\xFE"
							   "Anna\xFE"
							   "Berg\xFE"
							   "anna@example.org\xFE"
							   "1";
	auto add = [&](CodecClient& client, uint32 contact) {
		VeskPacket packet;
		packet.CreateAddContactPacket(contact, client.UIN(), client.Next());
		return client.Send(packet);
	};

	// As the client does it: an empty notice, then the add.
	ASSERT_TRUE(anna->WaitForAck(anna->Typed(kCleo, ICQ_MSG_ADDED, "")));
	ASSERT_TRUE(anna->WaitForAck(add(*anna, kCleo)));
	ServerDatagram told;
	ASSERT_TRUE(cleo->WaitFor(SERVER_INSTANT_MESSAGE, &told));
	EXPECT_EQ(told.U32(16), kAnna);
	EXPECT_EQ(told.U16(20), ICQ_MSG_ADDED);
	EXPECT_EQ(text_at(told, 24), notice);

	// The add alone tells too; Bert, off line, hears it at his next login.
	ASSERT_TRUE(anna->WaitForAck(add(*anna, kBert)));
	// By now the notice and the add for Cleo are both acknowledged, so a second telling would have
	// been sent and would turn up within the quiet time.
	EXPECT_EQ(cleo->CountAfterQuiet(SERVER_INSTANT_MESSAGE, 100ms), 1u) << "Cleo was told once";
	auto bert = LoggedIn(kBert, "bert-pw");
	// Stored messages are handed out on this command, not at login. They come as another packet
	// type than relayed ones, with the message type at 26 instead of 20 and the text at 30 instead
	// of 24.
	bert->Command(CLIENT_AFTER_LOGIN_1);
	ServerDatagram stored;
	ASSERT_TRUE(bert->WaitFor(SERVER_RECEIVE_MESSAGE, &stored));
	EXPECT_EQ(stored.U16(26), ICQ_MSG_ADDED);
	EXPECT_EQ(text_at(stored, 30), notice);
}

TEST_F(LoginServerFixture, ANumberFarAheadOfTheCounterDoesNotSwallowTheNextPackets)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto bert = LoggedIn(kBert, "bert-pw");
	VeskPacket jump;
	// The number is given by hand and the client's own counter stays where it was, so the five
	// messages that follow carry much lower numbers. A server that took the jump as its new
	// position would treat them as old repeats: acknowledged, but not relayed.
	jump.CreateStatusPacket(1, kAnna, static_cast<int32>(0xFFFFFFF0));
	ASSERT_TRUE(anna->WaitForAck(anna->Send(jump)));
	for (int i = 0; i < 5; i++) {
		std::string text = "after the jump " + std::to_string(i);
		ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, text.c_str())));
		ServerDatagram relayed;
		ASSERT_TRUE(bert->WaitFor(SERVER_INSTANT_MESSAGE, &relayed)) << i;
		EXPECT_EQ(text_at(relayed, 24), text);
	}
	EXPECT_EQ(Counter(kRepeats), 0u);
}

// An acknowledgement tells the sender that the message was taken care of. One to an unknown UIN
// and one that is too long must therefore go without it.
TEST_F(LoginServerFixture, UndeliverableMessagesAreNeverAcknowledged)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto bert = LoggedIn(kBert, "bert-pw");
	std::string tooLong(PacketDispatcher::kMaxRelayedText + 1, 'x');
	uint16 toNobody = anna->Message(4711, "hello?");
	uint16 longOne = anna->Message(kBert, tooLong.c_str());
	// Dropping the first character leaves exactly kMaxRelayedText of them, the last length that is
	// accepted. It is sent third, so that its acknowledgement shows the server has already dealt
	// with the two before it.
	uint16 longest = anna->Message(kBert, tooLong.substr(1).c_str());
	EXPECT_TRUE(anna->WaitForAck(longest)) << "the longest the client can read";
	EXPECT_FALSE(anna->WaitForAck(toNobody, 200ms));
	EXPECT_FALSE(anna->WaitForAck(longOne, 10ms));
	EXPECT_EQ(Counter(kUndeliverable), 2u);
	EXPECT_EQ(bert->CountAfterQuiet(SERVER_INSTANT_MESSAGE, 100ms), 1u);
}

// With one packet in flight and room for one more, a third message has nowhere to go. It gets no
// acknowledgement, and its number must not be remembered as handled, or the later copy would be
// dropped as a repeat.
TEST_F(LoginServerFixture, AHeldBackMessageSentAgainAfterManyNewerPacketsIsRelayed)
{
	fConfig.window = 1;
	fConfig.queueLimit = 1;
	// Bert is silent for a good part of this test. A high number of transmissions keeps the server
	// from ending his session as unanswered in the meantime.
	fConfig.transmissions = 1000;
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto bert = LoggedIn(kBert, "bert-pw");
	// Bert's acknowledgement of his login reply may reach the server after Anna's message (each
	// socket has a shard of its own); his later packet answered means it has been taken, and
	// the window to him is free.
	ASSERT_TRUE(bert->WaitForAck(bert->Command(CLIENT_KEEP_ALIVE)));
	bert->SetAutoAck(false);
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "one"))) << "in flight to Bert";
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "two"))) << "waiting behind it";
	VeskPacket third;
	third.CreateMessagePacket(kBert, kAnna, "three", anna->Next());
	// Read before the packet is encoded. The encoded packet is kept, because the same bytes are
	// sent again further down.
	uint16 sequence = third.GetV4Sequence();
	third.EncDecV4Packet();
	anna->SendRaw(third.DataBlock(0, nullptr), third.Size());
	ASSERT_TRUE(WaitForCounter(kHeldBack, 1));
	EXPECT_FALSE(anna->WaitForAck(sequence, 50ms));

	// A client keeps sending while one message waits: more than the server's memory of recent
	// numbers goes by before the held-back one is sent again.
	uint16 last = 0;
	for (int i = 0; i < 1500; i++)
		last = anna->Command(CLIENT_ALL_MSG_RECEIVED);
	// The answer to the last of the 1500 commands shows that the ones before it have been handled
	// as well.
	ASSERT_TRUE(anna->WaitForAck(last));
	bert->SetAutoAck(true);
	std::set<std::string> texts;
	ServerDatagram relayed;
	// "one" may arrive several times, since it was sent again while Bert was silent. The set takes
	// the copies in, and the loop ends when "two" comes or nothing more does.
	while (texts.count("two") == 0 && bert->WaitFor(SERVER_INSTANT_MESSAGE, &relayed))
		texts.insert(text_at(relayed, 24));
	ASSERT_EQ(texts.count("two"), 1u) << "Bert's queue has room again";

	anna->SendRaw(third.DataBlock(0, nullptr), third.Size());
	EXPECT_TRUE(anna->WaitForAck(sequence));
	EXPECT_EQ(Counter(kRepeats), 0u) << "taken for a repeat and dropped";
	while (texts.count("three") == 0 && bert->WaitFor(SERVER_INSTANT_MESSAGE, &relayed))
		texts.insert(text_at(relayed, 24));
	EXPECT_EQ(texts.count("three"), 1u);
}

// Slowing a sender down works by keeping its acknowledgements back while the message itself is
// taken. With a window of 1, "one" is in flight and "two" waits alone. "three" makes two waiting
// and "four" three, so those two acknowledgements are kept. The queue of 8 is far from full, so
// nothing is held back.
TEST_F(LoginServerFixture, ASenderAheadOfItsRecipientWaitsForItsAcknowledgementsNotARefusal)
{
	fConfig.window = 1;
	fConfig.queueLimit = 8;
	fConfig.paceAbove = 2;
	fConfig.paceResume = 1;
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto bert = LoggedIn(kBert, "bert-pw");
	ASSERT_TRUE(bert->WaitForAck(bert->Command(CLIENT_KEEP_ALIVE))) << "his window is free";
	bert->SetAutoAck(false);
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "one"))) << "in flight";
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "two"))) << "the first to wait";
	uint16 three = anna->Message(kBert, "three");
	uint16 four = anna->Message(kBert, "four");
	ASSERT_TRUE(WaitForCounter(kAcksPaced, 2));
	EXPECT_FALSE(anna->WaitForAck(three, 50ms)) << "taken, its acknowledgement kept";
	EXPECT_EQ(Counter(kHeldBack), 0u);

	// Bert catches up: once one is left waiting, Anna hears of both.
	bert->SetAutoAck(true);
	ServerDatagram first;
	ASSERT_TRUE(bert->WaitFor(SERVER_INSTANT_MESSAGE, &first));
	// Automatic acknowledgement may have been switched on after "one" came in, so it is
	// acknowledged by hand. That lets "two" go; when it is acknowledged too, "three" is in flight
	// and one message waits, which is the resume mark.
	bert->Ack(first.sequence);
	EXPECT_TRUE(anna->WaitForAck(three));
	EXPECT_TRUE(anna->WaitForAck(four));
	std::vector<std::string> texts = { text_at(first, 24) };
	std::set<uint16> seen = { first.sequence };
	ServerDatagram relayed;
	while (texts.size() < 4 && bert->WaitFor(SERVER_INSTANT_MESSAGE, &relayed)) {
		// On a loaded machine the server sends again what Bert did not acknowledge in time.
		if (seen.insert(relayed.sequence).second)
			texts.push_back(text_at(relayed, 24));
	}
	// A vector, not a set, is compared here: the order must be the one in which Anna sent them.
	EXPECT_EQ(texts, (std::vector<std::string> { "one", "two", "three", "four" }));

	// A recipient who leaves with acknowledgements still kept: what waited is stored, then the
	// sender hears that it was taken.
	bert->SetAutoAck(false);
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "five")));
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "six")));
	// The same steps again: "five" is in flight, "six" waits, and "seven" is the second to wait,
	// which brings the paced count from 2 to 3.
	uint16 seven = anna->Message(kBert, "seven");
	ASSERT_TRUE(WaitForCounter(kAcksPaced, 3));
	EXPECT_FALSE(anna->WaitForAck(seven, 50ms));
	bert->Logout();
	EXPECT_TRUE(anna->WaitForAck(seven));
	EXPECT_EQ(StoredFor(kBert), 3) << "five, six and seven, none acknowledged by Bert";
}

TEST_F(LoginServerFixture, StoresForUsersOffLineAndDeliversAfterTheNextLogin)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	std::vector<std::pair<int16, std::string>> sent = { { ICQ_MSG_TEXT, "first" },
		{ ICQ_MSG_URL, "d\xFEhttp://u" }, { ICQ_MSG_TEXT, "third" },
		{ ICQ_MSG_AUTH_REQUEST,
			"A\xFE\xFE\xFE\xFE"
			"0\xFEwhy" } };
	for (const auto& [type, text] : sent) {
		uint16 sequence = type == ICQ_MSG_TEXT || type == ICQ_MSG_URL
			? (type == ICQ_MSG_TEXT ? anna->Message(kCleo, text.c_str())
									: anna->Typed(kCleo, type, text.c_str()))
			: anna->Typed(kCleo, type, text.c_str());
		// Waiting for each acknowledgement before the next message is sent fixes the order that
		// the delivery is compared with below.
		ASSERT_TRUE(anna->WaitForAck(sequence));
	}
	EXPECT_EQ(StoredFor(kCleo), 4);

	auto cleo = Client();
	ASSERT_TRUE(cleo->LogIn(kCleo, "cleo-pw"));
	EXPECT_EQ(cleo->CountAfterQuiet(SERVER_RECEIVE_MESSAGE, 100ms), 0u)
		<< "stored messages wait for the post-login packets";
	cleo->Command(CLIENT_AFTER_LOGIN_1);
	// Clients send two packets after login, and either could start the delivery. The second must
	// not bring the messages again.
	cleo->Command(CLIENT_AFTER_LOGIN_2);
	for (const auto& [type, text] : sent) {
		ServerDatagram stored;
		ASSERT_TRUE(cleo->WaitFor(SERVER_RECEIVE_MESSAGE, &stored));
		EXPECT_EQ(stored.U32(16), kAnna);
		EXPECT_GE(stored.U16(20), 2026) << "the year it was sent";
		EXPECT_EQ(stored.U16(26), static_cast<uint16>(type));
		EXPECT_EQ(text_at(stored, 30), text);
	}
	ServerDatagram done;
	ASSERT_TRUE(cleo->WaitFor(SERVER_ALL_MSG_SENT, &done));
	EXPECT_EQ(cleo->Count(SERVER_RECEIVE_MESSAGE), 4u) << "delivered once, for both packets";
	// Cleo's client acknowledges by itself, and the counter follows those acknowledgements. Not
	// until then may the stored copies go.
	ASSERT_TRUE(WaitForCounter(kDelivered, 4));
	// Deletions ride with the next batch that writes, or the next tick.
	EXPECT_TRUE(wait_until([&] { return StoredFor(kCleo) == 0; })) << "forgotten once acknowledged";
}

TEST_F(LoginServerFixture, AcknowledgedMessagesAreDeletedWithoutWaitingForATick)
{
	// Nothing else writes: the receiver's own batch writes the deletions at once.
	fConfig.tick = std::chrono::minutes(1);
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	for (const char* text : { "one", "two" })
		ASSERT_TRUE(anna->WaitForAck(anna->Message(kCleo, text)));
	auto cleo = LoggedIn(kCleo, "cleo-pw");
	cleo->Command(CLIENT_AFTER_LOGIN_1);
	ASSERT_TRUE(cleo->WaitFor(SERVER_ALL_MSG_SENT));
	ASSERT_TRUE(WaitForCounter(kDelivered, 2));
	EXPECT_TRUE(wait_until([&] { return StoredFor(kCleo) == 0; }));
}

// A relayed message is also kept in the database until it is acknowledged, so when Cleo asks for
// her stored messages two are there. Only the one from before her login may be handed out; the
// other is already on its way to her as a relay.
TEST_F(LoginServerFixture, ARelayKeptUntilItsAcknowledgementIsNotAlsoDeliveredAsStored)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kCleo, "stored before")));
	auto cleo = LoggedIn(kCleo, "cleo-pw");
	cleo->SetAutoAck(false);
	// Relayed to the session, and stored until Cleo acknowledges it, before she asks for what
	// was stored.
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kCleo, "relayed")));
	ASSERT_TRUE(cleo->WaitFor(SERVER_INSTANT_MESSAGE));
	cleo->Command(CLIENT_AFTER_LOGIN_1);
	ServerDatagram stored;
	ASSERT_TRUE(cleo->WaitFor(SERVER_RECEIVE_MESSAGE, &stored));
	EXPECT_EQ(text_at(stored, 30), "stored before");
	// Acknowledged, so that a copy sent again after the 100 ms interval is not counted.
	cleo->Ack(stored.sequence);
	EXPECT_EQ(cleo->CountAfterQuiet(SERVER_RECEIVE_MESSAGE, 100ms), 1u)
		<< "only what was stored before the login";
}

TEST_F(LoginServerFixture, MessagesNeverAcknowledgedByASessionThatEndsAreKept)
{
	// Two transmissions in all: the first sending and one repeat 100 ms later. When the repeat
	// goes unanswered as well, the session ends.
	fConfig.transmissions = 2;
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw", { kBert });
	auto bert = LoggedIn(kBert, "bert-pw");
	// Switched off after the login, so what goes unanswered is Anna's message.
	bert->SetAutoAck(false);
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "are you there?")));
	ServerDatagram first;
	ServerDatagram again;
	ASSERT_TRUE(bert->WaitFor(SERVER_INSTANT_MESSAGE, &first));
	ASSERT_TRUE(bert->WaitFor(SERVER_INSTANT_MESSAGE, &again));
	EXPECT_EQ(first.sequence, again.sequence) << "retransmitted under its number";
	EXPECT_TRUE(anna->WaitFor(SERVER_USER_OFFLINE)) << "Bert stopped answering";
	EXPECT_TRUE(bert->WaitFor(SERVER_NOT_CONNECTED)) << "may log in again";
	EXPECT_EQ(Counter(kSessionsUnanswered), 1u);
	EXPECT_EQ(StoredFor(kBert), 1);

	auto later = Client();
	ASSERT_TRUE(later->LogIn(kBert, "bert-pw"));
	later->Command(CLIENT_AFTER_LOGIN_1);
	ServerDatagram stored;
	ASSERT_TRUE(later->WaitFor(SERVER_RECEIVE_MESSAGE, &stored));
	// Receiving the datagram twice did not count as delivery, since neither copy was acknowledged.
	// The text therefore comes once more, now as a stored message.
	EXPECT_EQ(text_at(stored, 30), "are you there?");
}

TEST_F(LoginServerFixture, SearchesByUINAndByDetailsEchoTheSearchId)
{
	// Анна Ёлкина: found from lower case, as the client sends it (marked UTF-8).
	const uint32 kAnnaInCyrillic = 1004;
	AddUser(kAnnaInCyrillic, "x", "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "",
		"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xB0", "", false);
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");

	// The 5 is an id chosen by the client. The server returns it in sequence2 of each hit and of
	// the closing packet, so that answers to different searches can be told apart.
	anna->SearchUIN(kBert, 5);
	ServerDatagram found;
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_FOUND, &found));
	EXPECT_EQ(found.sequence2, 5);
	EXPECT_EQ(found.U32(16), kBert);
	// Counted reads one text with its length and moves the offset past it, so the four calls must
	// follow the packet's order: nickname, first name, last name, e-mail. The flag byte comes
	// right after them.
	size_t offset = 20;
	EXPECT_EQ(found.Counted(&offset), "Bert");
	EXPECT_EQ(found.Counted(&offset), "Bert");
	EXPECT_EQ(found.Counted(&offset), "Sand");
	EXPECT_EQ(found.Counted(&offset), "bert@example.org");
	EXPECT_EQ(found.U8(offset), 0) << "Bert wants to be asked";
	ServerDatagram done;
	ASSERT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE, &done));
	EXPECT_EQ(done.sequence2, 5);

	// A criterion that begins with the bytes EF BB BF is read as UTF-8, one without them in the
	// network code page. That is why the same letter is a single byte C9 in one case and a letter
	// with a combining mark in another. An empty criterion is not applied.
	struct Case {
		const char* why;
		const char* nick;
		const char* first;
		const char* last;
		const char* email;
		std::vector<uint32> expected;
	} cases[] = {
		{ "nickname, any case, from its start", "cL", "", "", "", { kCleo } },
		{ "last name shared by two", "", "", "sand", "", { kBert, kCleo } },
		{ "e-mail", "", "", "", "anna@example.org", { kAnna } },
		{ "all criteria must hold", "Bert", "", "Berg", "", {} },
		{ "a pattern character is a plain character", "%", "", "", "", {} },
		{ "nothing asked, nobody found", "", "", "", "", {} },
		{ "Cyrillic in lower case", "\xEF\xBB\xBF\xD0\xB0\xD0\xBD", "", "", "",
			{ kAnnaInCyrillic } },
		{ "\xD0\x81 folds as \xD1\x91", "", "", "\xEF\xBB\xBF\xD1\x91\xD0\xBB\xD0\xBA", "",
			{ kAnnaInCyrillic } },
		{ "an accent in the code page, in upper case", "", "CL\xC9", "", "", { kCleo } },
		{ "an accent written as a combining mark", "",
			"\xEF\xBB\xBF"
			"cle\xCC\x81",
			"", "", { kCleo } },
	};

	int16 searchId = 10;
	for (const Case& c : cases) {
		anna->SearchUser(c.nick, c.first, c.last, c.email, searchId);
		ASSERT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE, &done)) << c.why;
		EXPECT_EQ(done.sequence2, searchId);
		std::vector<uint32> hits;
		ServerDatagram hit;
		// The hits are sent before the closing packet, so once that is here no more waiting is
		// needed.
		while (anna->WaitFor(SERVER_USER_FOUND, &hit, 0ms)) {
			EXPECT_EQ(hit.sequence2, searchId);
			hits.push_back(hit.U32(16));
		}
		// The order counts as well: the search with two hits must give Bert before Cleo.
		EXPECT_EQ(hits, c.expected) << c.why;
		searchId++;
	}

	// Details are kept in UTF-8 and sent in the network code page: é is one byte there.
	anna->SearchUIN(kCleo, 30);
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_FOUND, &found));
	offset = 20;
	found.Counted(&offset);
	EXPECT_EQ(found.Counted(&offset), "Cl\xE9o");
	// Each text takes two bytes of length, its characters and a zero. The nickname, first name and
	// last name have four characters each, so 7 bytes; the address has 16, so 19. The flag is at
	// 20 + 7 + 7 + 7 + 19 = 60. The accented letter would add a byte if it were sent as UTF-8.
	EXPECT_EQ(found.U8(20 + 7 + 7 + 7 + 19), 1) << "Cleo may be added without asking";

	anna->SearchUIN(4711, 31);
	ASSERT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE, &done));
	// A UIN nobody has still gets the closing packet, just without a hit, so the client's search
	// does come to an end.
	EXPECT_FALSE(anna->WaitFor(SERVER_USER_FOUND, nullptr, 50ms));
}

TEST_F(LoginServerFixture, AUserAddedWhileItRunsIsFoundAtOnce)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	// Searched for once before, so that every shard's connection has read the table.
	for (int16 id = 1; id <= 4; id++) {
		anna->SearchUser("Dora", "", "", "", id);
		ASSERT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE));
	}
	EXPECT_EQ(anna->Count(SERVER_USER_FOUND), 0u);
	// Written through a store of its own while the server has the file open, so the server's
	// connections must notice a change they did not make.
	AddUser(1004, "dora-pw", "Dora", "Dora", "Lind", "dora@example.org", false);

	anna->SearchUIN(1004, 7);
	ServerDatagram found;
	ASSERT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE));
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_FOUND, &found, 0ms)) << "by UIN";
	EXPECT_EQ(found.U32(16), 1004u);
	anna->SearchUser("Dora", "", "", "", 8);
	ASSERT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE));
	ASSERT_TRUE(anna->WaitFor(SERVER_USER_FOUND, &found, 0ms)) << "by nickname";
	EXPECT_EQ(found.U32(16), 1004u);
	EXPECT_TRUE(Client()->LogIn(1004, "dora-pw"));
}

// The same UIN logs in from a second socket. The new session takes the place of the old, and from
// then on packets from the old port belong to no session, even though they carry the right UIN.
TEST_F(LoginServerFixture, ALoginAgainGetsANewSessionThatALateLogoutCannotRemove)
{
	StartServer();
	auto bert = LoggedIn(kBert, "bert-pw", { kAnna });
	auto old = LoggedIn(kAnna, "anna-pw");
	ASSERT_TRUE(bert->WaitFor(SERVER_USER_ONLINE));
	auto again = Client();
	ASSERT_TRUE(again->LogIn(kAnna, "anna-pw"));
	EXPECT_TRUE(old->WaitFor(SERVER_GO_AWAY)) << "the replaced session is told";
	ServerDatagram moved;
	ASSERT_TRUE(bert->WaitFor(SERVER_USER_ONLINE, &moved)) << "Anna's new port";
	EXPECT_EQ(Counter(kSessionsReplaced), 1u);

	// The old session's logout arrives late.
	old->Logout();
	// This counter shows that the logout has arrived and been turned down. Without the wait, the
	// checks below could pass before the server had seen it.
	ASSERT_TRUE(WaitForCounter(kUnknownSender, 1));
	EXPECT_EQ(fServer->OnlineCount(), 2u);
	EXPECT_EQ(bert->CountAfterQuiet(SERVER_USER_OFFLINE, 100ms), 0u);
	ASSERT_TRUE(bert->WaitForAck(bert->Message(kAnna, "still there")));
	ServerDatagram relayed;
	ASSERT_TRUE(again->WaitFor(SERVER_INSTANT_MESSAGE, &relayed));
	EXPECT_EQ(text_at(relayed, 24), "still there");
	EXPECT_EQ(old->Count(SERVER_INSTANT_MESSAGE), 0u);
}

TEST_F(LoginServerFixture, RepeatedLoginDatagramKeepsItsSession)
{
	StartServer();
	auto anna = Client();
	VeskPacket login;
	anna->SetUIN(kAnna);
	// Built by hand rather than with Login, because the test needs the exact encoded bytes for a
	// second sending.
	login.CreateLoginPacket(kAnna, "anna-pw", 5000, static_cast<int32>(anna->LocalAddress()), 0, 0);
	login.EncDecV4Packet();
	anna->SendRaw(login.DataBlock(0, nullptr), login.Size());
	ASSERT_TRUE(anna->WaitFor(SERVER_LOGIN_REPLY));
	// Its acknowledgement was lost, so the client sends the same bytes again.
	anna->SendRaw(login.DataBlock(0, nullptr), login.Size());
	ASSERT_TRUE(WaitForCounter(kRepeats, 1));
	// Unlike a refused login, whose copy is answered again, the copy of an accepted one brings no
	// second reply. A second accepted login would have started a new session and lost the first
	// one's state.
	EXPECT_EQ(anna->CountAfterQuiet(SERVER_LOGIN_REPLY, 100ms), 1u);
	EXPECT_EQ(Counter(kLoginsAccepted), 1u);
}

TEST_F(LoginServerFixture, SilentUsersTimeOutAndAreToldSo)
{
	fConfig.idleTimeout = 300ms;
	StartServer();
	auto bert = LoggedIn(kBert, "bert-pw", { kAnna });
	auto anna = LoggedIn(kAnna, "anna-pw");
	ASSERT_TRUE(bert->WaitFor(SERVER_USER_ONLINE));
	// Bert keeps himself alive; Anna says nothing.
	ServerDatagram offline;
	auto deadline = std::chrono::steady_clock::now() + 5s;
	bool gone = false;
	while (!gone && std::chrono::steady_clock::now() < deadline) {
		// Each round waits at most 100 ms for the notice after its keep-alive, well inside the 300
		// ms idle limit. The result is not needed: the packet's arrival is what keeps Bert's
		// session going.
		bert->WaitForAck(bert->Command(CLIENT_KEEP_ALIVE));
		gone = bert->WaitFor(SERVER_USER_OFFLINE, &offline, 100ms);
	}
	ASSERT_TRUE(gone);
	EXPECT_EQ(offline.U32(16), kAnna);
	EXPECT_TRUE(anna->WaitFor(SERVER_NOT_CONNECTED));
	EXPECT_EQ(anna->Count(SERVER_GO_AWAY), 0u) << "a dropped session is not sent away";
	EXPECT_EQ(Counter(kSessionsTimedOut), 1u);
	EXPECT_EQ(fServer->OnlineCount(), 1u);

	// Anna's next message meets no session: told again that she is not connected, so her client
	// logs in again, and not acknowledged, so it is sent again rather than reported sent.
	uint16 late = anna->Message(kBert, "still there?");
	EXPECT_TRUE(anna->WaitFor(SERVER_NOT_CONNECTED));
	EXPECT_FALSE(anna->WaitForAck(late, 0ms));
	EXPECT_EQ(anna->Count(SERVER_GO_AWAY), 0u);
	// The message was neither passed on nor stored. Together with the missing acknowledgement this
	// leaves it with Anna's client to send again.
	EXPECT_EQ(Counter(kRelayed) + Counter(kStored), 0u);
}

TEST_F(LoginServerFixture, ADamagedUsersTableIsReportedNotTakenForWrongPasswords)
{
	// Done before the server starts, because the database must be closed for this. Only the first
	// page of the users table is overwritten, so the file still opens and the failure shows when a
	// user is looked up.
	ASSERT_TRUE(damage_table(fConfig.databasePath, "users"));
	StartServer();
	auto client = Client();
	client->Login(kAnna, "anna-pw");
	ASSERT_TRUE(client->WaitFor(SERVER_TRY_AGAIN)) << "asked to come back, not refused";
	EXPECT_EQ(client->Count(SERVER_LOGIN_FAILED), 0u);
	EXPECT_EQ(Counter(kLoginsRefused), 0u);
	EXPECT_GE(Counter(kReadFailures), 1u);
}

TEST_F(LoginServerFixture, PasswordWorkersGiveTheirMemoryBackWhenQuiet)
{
	fConfig.hashMemoryIdle = 1s;
	// Measured before the server starts, so it is the level to which the workers must return.
	// Adding the fixture's users has hashed passwords already, and the figure need not be 0.
	size_t before = VeskPasswordHash::MemoryHeld();
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	EXPECT_GT(VeskPasswordHash::MemoryHeld(), before) << "taken for the check";
	ASSERT_TRUE(wait_until([&] { return VeskPasswordHash::MemoryHeld() == before; }, 10s));
	EXPECT_TRUE(LoggedIn(kCleo, "cleo-pw") != nullptr);
	EXPECT_EQ(fServer->OnlineCount(), 2u) << "and taken again for the next";
}

TEST_F(LoginServerFixture, MalformedDatagramsAreDroppedAndCounted)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	uint64 malformedBefore = Counter(kMalformed);

	VeskPacket good;
	good.CreateMessagePacket(kBert, kAnna, "x", anna->Next());
	good.EncDecV4Packet();
	std::vector<uint8> badCheck(
		good.DataBlock(0, nullptr), good.DataBlock(0, nullptr) + good.Size());
	// Changed after encoding, so the packet no longer agrees with its check code. This one is
	// counted under kBadCheckCode and not among the malformed ones.
	badCheck[2] ^= 0xFF;
	std::vector<uint8> version3 = badCheck;
	// Made from the damaged copy, yet expected among the malformed: the version is looked at
	// before the check code.
	version3[0] = 3;
	uint8 tiny[5] = { 4, 0, 1, 2, 3 };
	std::vector<uint8> huge(3000, 0x04);

	VeskPacket shortBody;
	shortBody.CreateMessagePacket(kBert, kAnna, "hello", anna->Next());
	// The body now announces 400 bytes of text where "hello" and its zero take 6. The check code
	// is still right when Send encodes the packet, so this must be caught by the length check.
	shortBody.WriteUInt16(26, 400);
	uint16 shortSequence = shortBody.GetV4Sequence();
	anna->Send(shortBody);
	anna->SendRaw(badCheck.data(), badCheck.size());
	anna->SendRaw(version3.data(), version3.size());
	anna->SendRaw(tiny, sizeof(tiny));
	anna->SendRaw(huge.data(), huge.size());

	// The four are the short body, version 3, the 5-byte datagram and the 3000-byte one.
	ASSERT_TRUE(WaitForCounter(kMalformed, malformedBefore + 4));
	ASSERT_TRUE(WaitForCounter(kBadCheckCode, 1));
	EXPECT_FALSE(anna->WaitForAck(shortSequence, 50ms));
	// The server goes on.
	anna->SearchUIN(kAnna, 1);
	EXPECT_TRUE(anna->WaitFor(SERVER_SEARCH_DONE));
}

TEST_F(LoginServerFixture, AFloodFromOneAddressCannotStarveTheOthers)
{
	fConfig.rateLimit = 200;
	fConfig.rateBurst = 200;
	StartServer();
	auto flood = Client("127.0.0.2");
	VeskPacket packet;
	// UIN 9999 has no session, so a keep-alive that gets past the limit may be answered with "not
	// connected". Counting those answers at the end shows how little the flood gets back.
	packet.CreateCommandPacket(CLIENT_KEEP_ALIVE, 9999, 1);
	packet.EncDecV4Packet();
	for (int i = 0; i < 5000; i++)
		flood->SendRaw(packet.DataBlock(0, nullptr), packet.Size());
	// Anna and Bert share an address, but not the flood's, so they draw on an allowance of their
	// own.
	auto anna = LoggedIn(kAnna, "anna-pw", {}, 0, "127.0.0.3");
	auto bert = LoggedIn(kBert, "bert-pw", {}, 0, "127.0.0.3");
	for (int i = 0; i < 20; i++)
		EXPECT_TRUE(anna->WaitForAck(anna->Message(kBert, "through")));
	// Of 5000 datagrams a burst of 200 passes, and some more at the set rate while the flood
	// lasts. Of the 4800 left, the bound of 4000 allows 800 to pass that way.
	EXPECT_GT(Counter(kRateLimited), 4000u);
	EXPECT_LT(flood->CountAfterQuiet(SERVER_NOT_CONNECTED, 100ms), 500u);
}

// Bert received the message but did not acknowledge it. At a stop that counts as not delivered, so
// the stored copy must outlive the server and be handed out by the next one.
TEST_F(LoginServerFixture, StopTellsEveryoneToGoAndKeepsWhatTheyWereNeverGiven)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	auto bert = LoggedIn(kBert, "bert-pw");
	bert->SetAutoAck(false);
	ASSERT_TRUE(anna->WaitForAck(anna->Message(kBert, "before the stop")));
	ASSERT_TRUE(bert->WaitFor(SERVER_INSTANT_MESSAGE));
	fServer->Stop();
	EXPECT_TRUE(anna->WaitFor(SERVER_GO_AWAY));
	EXPECT_TRUE(bert->WaitFor(SERVER_GO_AWAY));
	EXPECT_EQ(StoredFor(kBert), 1);

	StartServer();
	// Made after the second start, since a client takes the server's port when it is created.
	auto later = Client();
	ASSERT_TRUE(later->LogIn(kBert, "bert-pw")) << "a restarted server is logged in to again";
	later->Command(CLIENT_AFTER_LOGIN_1);
	ServerDatagram stored;
	ASSERT_TRUE(later->WaitFor(SERVER_RECEIVE_MESSAGE, &stored));
	EXPECT_EQ(text_at(stored, 30), "before the stop");
}

TEST_F(LoginServerFixture, RegistrationIsOffUnlessTurnedOn)
{
	// Builds a registration by hand: the password's length with its zero at 20, the password at
	// 22. For "newpass" that is 8, and a packet of 30 bytes. The UIN in the header is 0, as the
	// sender has none yet.
	auto registration = [](CodecClient& client, const char* password) {
		VeskPacket packet;
		size_t length = strlen(password) + 1;
		packet.SetSize(static_cast<unsigned>(22 + length));
		packet.WriteUInt16(20, static_cast<uint16>(length));
		packet.Write(22, password, static_cast<unsigned>(length));
		packet.CreateIcqHeader(CLIENT_REGISTER, 0, client.Next());
		client.Send(packet);
	};
	StartServer();
	auto stranger = Client();
	registration(*stranger, "newpass");
	EXPECT_TRUE(stranger->WaitFor(SERVER_LOGIN_FAILED));
	EXPECT_FALSE(stranger->WaitFor(SERVER_NEW_UIN, nullptr, 50ms));

	// The server is given its configuration when it is constructed, so the changed setting needs a
	// new one.
	fServer.reset();
	fConfig.registration = true;
	StartServer();
	auto newcomer = Client();
	registration(*newcomer, "newpass");
	ServerDatagram assigned;
	ASSERT_TRUE(newcomer->WaitFor(SERVER_NEW_UIN, &assigned, 10s));
	uint32 uin = assigned.U32(16);
	EXPECT_GE(uin, 10000u);
	auto first = Client();
	// A fresh client that logs in with the assigned UIN shows that the account was really stored,
	// not just announced.
	EXPECT_TRUE(first->LogIn(uin, "newpass"));
}
