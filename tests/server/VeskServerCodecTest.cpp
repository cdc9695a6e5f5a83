// The server's half of the codec against the client's own builders: what one side writes, the
// other reads at the same offsets.

#include "CodecClient.h"
#include "VeskClientPacket.h"
#include "VeskServerPacket.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Encrypts the packet in place, so a test has to change plain fields before this call. The result
// of SetTo goes back to the caller, which asserts it before reading the body.
VeskClientPacket::Result
open_encrypted(VeskPacket& packet, VeskClientPacket* out)
{
	packet.EncDecV4Packet();
	return out->SetTo(packet.DataBlock(0, nullptr), packet.Size());
}

// Copies the bytes out, so the datagram outlives the next Create call on the same packet: the last
// test still uses its user-found datagram after two more packets were built.
ServerDatagram
datagram_of(const VeskServerPacket& packet)
{
	ServerDatagram datagram;
	const uint8* bytes = packet.DataBlock(0, nullptr);
	datagram.bytes.assign(bytes, bytes + packet.Size());
	return datagram;
}

} // namespace

TEST(VeskClientPacket, ReadsLoginFieldsBehindPasswordsOfEveryLength)
{
	// The status and address move with the password: read at fixed offsets they would be wrong
	// for all but one length.
	for (const char* password :
		{ "", "a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg", "abcdefgh" }) {
		VeskPacket packet;
		packet.CreateLoginPacket(4242, password, 6123, 0x0100007F, 0x100, 0);
		VeskClientPacket opened;
		ASSERT_EQ(open_encrypted(packet, &opened), VeskClientPacket::kValid) << password;
		LoginFields login;
		ASSERT_TRUE(opened.ReadLogin(&login)) << password;
		EXPECT_EQ(opened.UIN(), 4242u);
		EXPECT_EQ(opened.Command(), CLIENT_LOGIN);
		EXPECT_EQ(login.password, password);
		EXPECT_EQ(login.tcpPort, 6123);
		EXPECT_EQ(login.ip, 0x0100007Fu);
		// Not an argument of CreateLoginPacket above: the builder writes this 4 itself.
		EXPECT_EQ(login.connectionFlag, 4);
		EXPECT_EQ(login.status, 0x100u) << password;
	}
}

TEST(VeskClientPacket, RefusesWhatIsNotAnIntactClientPacket)
{
	VeskPacket message;
	message.CreateMessagePacket(7, 8, "hello", 3);
	message.EncDecV4Packet();
	std::vector<uint8> good(
		message.DataBlock(0, nullptr), message.DataBlock(0, nullptr) + message.Size());

	struct Case {
		const char* why;
		std::vector<uint8> bytes;
		VeskClientPacket::Result expected;
	};

	// The last two start as copies of the encrypted good packet and are damaged below by index, so
	// cases 2 and 3 must keep their places.
	std::vector<Case> cases = {
		{ "intact", good, VeskClientPacket::kValid },
		{ "shorter than a header", std::vector<uint8>(good.begin(), good.begin() + 19),
			VeskClientPacket::kTooShort },
		{ "version 3", good, VeskClientPacket::kWrongVersion },
		{ "command changed on the way", good, VeskClientPacket::kBadCheckCode },
	};
	cases[2].bytes[0] = 3;
	// Flipping a bit changes the byte whatever its value was; a constant might happen to equal it.
	cases[3].bytes[6] ^= 0x01;
	for (const Case& c : cases) {
		VeskClientPacket opened;
		EXPECT_EQ(opened.SetTo(c.bytes.data(), static_cast<unsigned>(c.bytes.size())), c.expected)
			<< c.why;
	}
}

// All three packets are expected to open as valid, so each refusal has to come from the body
// reader and not from SetTo.
TEST(VeskClientPacket, BodyReadersRefuseLengthsPastTheEnd)
{
	VeskPacket message;
	message.CreateMessagePacket(7, 8, "hello", 3);
	message.WriteUInt16(26, 200); // claims more text than there is
	// The check code at offset 16 is computed from the plain bytes, so it is written after the
	// change and before open_encrypted.
	message.WriteUInt32(16, message.CalcChecksum());
	VeskClientPacket opened;
	ASSERT_EQ(open_encrypted(message, &opened), VeskClientPacket::kValid);
	ClientMessageFields fields;
	EXPECT_FALSE(opened.ReadMessage(&fields));

	VeskPacket contacts;
	uint32 uins[2] = { 1, 2 };
	contacts.CreateContactPacket(2, uins, 8, 1);
	// The count now says nine UINs, 36 bytes at four bytes each, but only two, 8 bytes, follow.
	contacts.WriteUInt8(20, 9);
	VeskClientPacket openedContacts;
	ASSERT_EQ(open_encrypted(contacts, &openedContacts), VeskClientPacket::kValid);
	std::vector<uint32> list;
	EXPECT_FALSE(openedContacts.ReadContactList(&list));

	VeskPacket login;
	login.CreateLoginPacket(1, "secret", 1, 0, 0, 0);
	// Cuts the last byte off the body; open_encrypted passes the reduced size on to SetTo.
	login.SetSize(login.Size() - 1);
	VeskClientPacket openedLogin;
	ASSERT_EQ(open_encrypted(login, &openedLogin), VeskClientPacket::kValid);
	LoginFields fieldsOfLogin;
	EXPECT_FALSE(openedLogin.ReadLogin(&fieldsOfLogin));
}

TEST(VeskClientPacket, ReadsMessagesSearchesAndTheSearchId)
{
	VeskPacket url;
	url.CreateUrlPacket(77, 8, "http://x", "Look ", 5);
	VeskClientPacket opened;
	ASSERT_EQ(open_encrypted(url, &opened), VeskClientPacket::kValid);
	ClientMessageFields fields;
	ASSERT_TRUE(opened.ReadMessage(&fields));
	EXPECT_EQ(fields.recipient, 77u);
	EXPECT_EQ(fields.type, ICQ_MSG_URL);
	// The builder takes the URL first, but the text carries the description first, with 0xFE
	// between them. The escape ends at the "h" because that is no hex digit; a letter from a to f
	// there would be read as part of it.
	EXPECT_EQ(fields.text, "Look \xFEhttp://x");

	VeskPacket search;
	search.CreateSearchUserPacket("ni", "", "la", "e@x", 8, 7, 0x1234);
	ASSERT_EQ(open_encrypted(search, &opened), VeskClientPacket::kValid);
	SearchFields found;
	ASSERT_TRUE(opened.ReadSearchUser(&found));
	EXPECT_EQ(found.nick, "ni");
	EXPECT_EQ(found.first, "");
	EXPECT_EQ(found.last, "la");
	EXPECT_EQ(found.email, "e@x");
	EXPECT_EQ(opened.SearchId(), 7);
	// Of 0x1234 only the low byte is expected back.
	EXPECT_EQ(opened.Sequence(), 0x34);
}

TEST(VeskServerPacket, WritesTheFieldsWhereTheClientReadsThem)
{
	VeskServerPacket packet;
	packet.CreateUserOnlinePacket(1234, 0x0200007F, 5555, 4, 17, 9, 99);
	VeskPacket read(packet.DataBlock(0, nullptr), packet.Size());
	EXPECT_EQ(read.GetVersion(), 3);
	EXPECT_EQ(read.GetCommand(), SERVER_USER_ONLINE);
	EXPECT_EQ(read.GetSequence(), 9);
	EXPECT_EQ(read.ReadUInt32(16), 1234u);
	EXPECT_EQ(read.ReadUInt16(24), 5555);
	uint32 ip = 0;
	// Takes the four address bytes as they lie in the packet, so they compare equal to the
	// argument without a byte-order conversion.
	read.Read(28, reinterpret_cast<char*>(&ip), 4);
	EXPECT_EQ(ip, 0x0200007Fu);
	EXPECT_EQ(read.ReadUInt8(32), 4);
	EXPECT_EQ(read.ReadUInt16(33), 17);

	packet.CreateUserFoundPacket(6, 1001, "nick", "first", "", "e@x", true, 2, 99);
	ServerDatagram found = datagram_of(packet);
	EXPECT_EQ(found.U16(6), 6);
	EXPECT_EQ(found.U32(16), 1001u);
	size_t offset = 20;
	EXPECT_EQ(found.Counted(&offset), "nick");
	EXPECT_EQ(found.Counted(&offset), "first");
	EXPECT_EQ(found.Counted(&offset), "");
	EXPECT_EQ(found.Counted(&offset), "e@x");
	EXPECT_EQ(found.U8(offset), 1);
	// Counted moves the offset past each string, so this also proves that nothing follows the
	// final byte, such as leftovers of the packet built before.
	EXPECT_EQ(offset + 1, found.bytes.size());

	packet.CreateInstantMessagePacket(1001, 4, "d\xFEu", 3, 99);
	ServerDatagram instant = datagram_of(packet);
	EXPECT_EQ(instant.U32(16), 1001u);
	EXPECT_EQ(instant.U16(20), 4);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(&instant.bytes[24])), "d\xFEu");

	packet.CreateReceiveMessagePacket(1001, 1, "stored", 0, 3, 99);
	ServerDatagram stored = datagram_of(packet);
	// Time 0 is the start of 1970 in UTC; local time west of it would give 1969. The date fills
	// offsets 20 to 25, which puts type and text six bytes later than in the instant message.
	EXPECT_EQ(stored.U16(20), 1970);
	EXPECT_EQ(stored.U16(26), 1);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stored.bytes[30])), "stored");

	std::vector<uint8> bytes = found.bytes;
	// Patches a finished datagram, low byte first: 0xBEEF becomes EF at offset 4 and BE at offset
	// 5.
	VeskServerPacket::SetSequence(bytes.data(), 0xBEEF);
	EXPECT_EQ(bytes[4], 0xEF);
	EXPECT_EQ(bytes[5], 0xBE);
}
