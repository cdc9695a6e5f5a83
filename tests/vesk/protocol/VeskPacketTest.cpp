/*
 * Builds packets, reads them back at fixed offsets and compares them with recorded vectors and
 * with sizes worked out by hand. A builder fills the packet, set_random_word() then replaces the
 * one word that differs from run to run and renews the check code, and bytes_of() takes a copy
 * before and after EncDecV4Packet(), which changes the packet in place. The tests share no state
 * beyond the vector files found under VESK_SOURCE_DIR.
 */
#include "VeskPacket.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, so "0400" gives 4, 0. A single character left at the end is dropped,
// which also swallows a carriage return after an even number of digits. Text that is not hex makes
// std::stoul throw.
std::vector<uint8>
from_hex(const std::string& hex)
{
	std::vector<uint8> bytes;
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes.push_back(static_cast<uint8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
	return bytes;
}

// Copies the whole packet, so the result keeps its value when the packet is encrypted afterwards.
// A NULL block becomes an empty vector.
std::vector<uint8>
bytes_of(const VeskPacket& packet)
{
	unsigned size = 0;
	const uint8* data = packet.DataBlock(0, &size);
	return data == NULL ? std::vector<uint8>() : std::vector<uint8>(data, data + size);
}

// Fixes the random word so that a packet can be compared with a vector made elsewhere.
void
set_random_word(VeskPacket& packet, uint16 value)
{
	// The word goes in first because the check code at 16 depends on it. For the same reason a
	// caller that patches other fields, such as the login time, does so before calling this.
	packet.WriteUInt16(2, value);
	packet.WriteUInt32(16, packet.CalcChecksum());
}

// A record is three lines: name, clear bytes, encrypted bytes. Blank lines and # lines are skipped
// only between records; inside one they would be taken as data. A file that cannot be opened gives
// an empty list, which the caller's count check catches.
std::vector<std::vector<std::string>>
read_vectors()
{
	std::ifstream file(VESK_SOURCE_DIR "/tests/vectors/v4-client-packets.txt");
	std::vector<std::vector<std::string>> vectors;
	std::string name, clear, encrypted;
	std::string line;
	while (std::getline(file, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		name = line;
		std::getline(file, clear);
		std::getline(file, encrypted);
		vectors.push_back({ name, clear, encrypted });
	}
	return vectors;
}

} // namespace

TEST(VeskPacket, KeyTableIsTheProtocolTable)
{
	std::ifstream file(VESK_SOURCE_DIR "/tests/vectors/v4-key-table.hex");
	ASSERT_TRUE(file.good());
	std::string line;
	int index = 0;
	while (std::getline(file, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream words(line);
		std::string word;
		while (words >> word) {
			// Stops before the cast below would wrap: index 256 would become 0 and be compared
			// with the first key byte again.
			ASSERT_LT(index, 256);
			EXPECT_EQ(VeskPacket::KeyByte(static_cast<uint8>(index)), std::stoul(word, nullptr, 16))
				<< "index " << index;
			index++;
		}
	}
	EXPECT_EQ(index, 256);
}

TEST(VeskPacket, BuildsAndEncryptsTheRecordedVectors)
{
	auto vectors = read_vectors();
	ASSERT_EQ(vectors.size(), 4u);
	const uint32 uin = 12345678;
	for (const auto& vector : vectors) {
		SCOPED_TRACE(vector[0]);
		std::vector<uint8> clear = from_hex(vector[1]);
		VeskPacket packet;
		if (vector[0] == "keep_alive") {
			packet.CreateCommandPacket(CLIENT_KEEP_ALIVE, uin, 0x00030201);
		} else if (vector[0] == "login_secret") {
			uint32 loopback = 0x0100007F; // 127.0.0.1 as the socket layer stores it
			packet.CreateLoginPacket(uin, "secret", 0x1234, static_cast<int32>(loopback), 0, 0);
			packet.WriteUInt32(20, 0x386D4380); // the time field
		} else if (vector[0] == "message_41") {
			packet.CreateMessagePacket(87654321, uin, "Hello, world", 5);
		} else {
			packet.CreateMessagePacket(
				87654321, uin, "The quick brown fox jumps over a lazy dog", 6);
		}
		// The vector's own random word is bytes 2 and 3, low byte first: 0x34 0x12 gives 0x1234.
		// Comparing the clear bytes before encrypting tells a layout mistake from an encryption
		// mistake.
		set_random_word(packet, static_cast<uint16>(clear[2] | clear[3] << 8));
		EXPECT_EQ(bytes_of(packet), clear);
		packet.EncDecV4Packet();
		EXPECT_EQ(bytes_of(packet), from_hex(vector[2]));
	}
}

TEST(VeskPacket, EncryptsOnlyTheFirstQuarter)
{
	// Packet length -> the last word offset the encryption touches.
	const struct {
		unsigned length;
		// The largest multiple of 4 that, times 4, is still below the length. For 64, 12 * 4 = 48
		// is below but 16 * 4 = 64 is not; one byte more lets 16 in.
		unsigned lastWord;
	} cases[] = { { 20, 4 }, { 36, 8 }, { 64, 12 }, { 65, 16 }, { 120, 28 } };

	for (const auto& test : cases) {
		SCOPED_TRACE(test.length);
		VeskPacket packet;
		packet.SetSize(test.length);
		for (unsigned i = 20; i < test.length; i++)
			packet.WriteUInt8(i, static_cast<uint8>(i));
		packet.CreateIcqHeader(CLIENT_MESSAGE, 4242, 0x11);
		set_random_word(packet, 0x5555);
		std::vector<uint8> clear = bytes_of(packet);
		// Taken before encrypting, since the calculation reads packet contents that are about to
		// change.
		uint32 check = packet.CalcChecksum();

		packet.EncDecV4Packet();
		std::vector<uint8> encrypted = bytes_of(packet);

		// Version and check code in clear, the random word hidden.
		EXPECT_EQ(encrypted[0], 4);
		EXPECT_EQ(encrypted[1], 0);
		EXPECT_EQ(packet.ReadUInt32(16), check);
		EXPECT_NE(packet.ReadUInt16(2), 0x5555);
		for (unsigned word = 4; word <= test.lastWord && word != 16; word += 4)
			EXPECT_NE(packet.ReadUInt32(word),
				0u
					+ (clear[word] | clear[word + 1] << 8 | clear[word + 2] << 16
						| clear[word + 3] << 24))
				<< "word " << word << " left in clear";
		// Starts right behind the last encrypted word: at 8 for a 20-byte packet, so the rest of
		// its header is compared too, and at 32 for 120 bytes.
		for (unsigned i = test.lastWord + 4; i < test.length; i++)
			EXPECT_EQ(encrypted[i], clear[i]) << "byte " << i << " changed";
	}
}

TEST(VeskPacket, HeaderAccessorsReadOnlyWhatIsThere)
{
	// A version-3 packet of 4 bytes has its command at 2; one of 3 bytes has none.
	const uint8 four[] = { 3, 0, 0x5A, 0 };
	VeskPacket shortServer(four, 4);
	EXPECT_EQ(shortServer.GetCommand(), 0x005A);
	VeskPacket tooShort(four, 3);
	EXPECT_EQ(tooShort.GetCommand(), 0);

	// Without a read version the sequence is the server's, at 4.
	const uint8 header[] = { 4, 0, 0, 0, 0x22, 0x11, 0x0A, 0, 0x44, 0x33 };
	VeskPacket unread(header, sizeof(header));
	EXPECT_EQ(unread.GetSequence(), 0x1122);
	EXPECT_EQ(unread.GetV4Command(), 0x000A);
	EXPECT_EQ(unread.GetV4Sequence(), 0x3344);
	// This call matters to the next lines: once the version is read as 4, GetSequence() takes the
	// client's number at 8 instead of the one at 4.
	EXPECT_EQ(unread.GetVersion(), 4);
	EXPECT_EQ(unread.GetSequence(), 0x3344);
	EXPECT_EQ(unread.GetCommand(), 0x000A);

	// Fields beyond the end read as 0.
	VeskPacket nine(header, 9);
	// The field needs bytes 8 and 9 and only 8 is there: half a field reads as 0, not as 0x44.
	EXPECT_EQ(nine.GetV4Sequence(), 0);
	VeskPacket five(header, 5);
	EXPECT_EQ(five.GetSequence(), 0);
	EXPECT_EQ(five.ReadUInt32(2), 0u);

	// An empty packet reads version 0 and looks again next time.
	VeskPacket empty;
	EXPECT_EQ(empty.GetVersion(), 0);
	empty.SetSize(2);
	empty.WriteUInt16(0, 3);
	EXPECT_EQ(empty.GetVersion(), 3);
}

TEST(VeskPacket, RandomWordChangesBetweenPackets)
{
	VeskPacket first;
	first.CreateCommandPacket(CLIENT_KEEP_ALIVE, 1, 1);
	bool differs = false;
	// Two packets may draw the same word by chance, so one match proves nothing; up to 16 are
	// tried. Command, UIN and sequence are equal, leaving the random word to make the difference.
	for (int i = 0; i < 16 && !differs; i++) {
		VeskPacket next;
		next.CreateCommandPacket(CLIENT_KEEP_ALIVE, 1, 1);
		differs = next.ReadUInt16(2) != first.ReadUInt16(2)
			&& next.CalcChecksum() != first.CalcChecksum();
	}
	EXPECT_TRUE(differs);
}

TEST(VeskPacket, BuildersLayOutTheirBodies)
{
	const uint32 me = 1000;

	VeskPacket login;
	login.CreateLoginPacket(me, "", 4001, 0x0100007F, 17, 0);
	// The empty password still takes a count of 1 at 28 and its NUL at 30, so the fixed fields
	// behind it start at 31. A longer password would shift them all.
	EXPECT_EQ(login.Size(), 56u);
	EXPECT_EQ(login.ReadUInt16(28), 1);
	EXPECT_EQ(login.ReadUInt8(30), 0);
	EXPECT_EQ(login.ReadUInt16(24), 4001);
	EXPECT_EQ(login.ReadUInt32(31), 0x98u);
	EXPECT_EQ(login.ReadUInt8(35), 127);
	EXPECT_EQ(login.ReadUInt8(39), 4);
	EXPECT_EQ(login.ReadUInt32(40), 17u);
	EXPECT_EQ(login.ReadUInt32(52), 0x00980008u);
	VeskPacket noPassword;
	noPassword.CreateLoginPacket(me, NULL, 4001, 0, 0, 0);
	EXPECT_EQ(noPassword.Size(), 56u);

	VeskPacket url;
	url.CreateUrlPacket(7, me, "http://x", "", 1);
	EXPECT_EQ(url.ReadUInt16(24), ICQ_MSG_URL);
	EXPECT_EQ(url.ReadUInt8(28), 0xFE);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(url.DataBlock(29, NULL))), "http://x");
	VeskPacket bareUrl;
	bareUrl.CreateUrlPacket(7, me, "", "", 1);
	EXPECT_EQ(bareUrl.Size(), 30u);
	EXPECT_EQ(bareUrl.ReadUInt16(26), 2);
	EXPECT_EQ(bareUrl.ReadUInt8(28), 0xFE);
	EXPECT_EQ(bareUrl.ReadUInt8(29), 0);
	VeskPacket described;
	described.CreateUrlPacket(7, me, "abc", "Look ", 1);
	// Description, separator, URL and NUL follow the 28 bytes of header and fixed fields, so the
	// separator is at 28 + 5 = 33.
	EXPECT_EQ(described.Size(), 28u + 5 + 3 + 2);
	EXPECT_EQ(described.ReadUInt8(33), 0xFE);

	VeskPacket logout;
	logout.CreateLogoutPacket(me, 77);
	EXPECT_EQ(logout.Size(), 44u);
	EXPECT_EQ(logout.ReadUInt32(8), 0u);
	// The count includes the NUL: 19 characters + 1. The text fills 22 to 41, which puts the last
	// field at 42.
	EXPECT_EQ(logout.ReadUInt16(20), 20);
	EXPECT_STREQ(reinterpret_cast<const char*>(logout.DataBlock(22, NULL)), "B_USER_DISCONNECTED");
	EXPECT_EQ(logout.ReadUInt16(42), 5);

	VeskPacket search;
	search.CreateSearchUINPacket(555, me, 7, 0x1234);
	// 0x1234 is cut to its low byte and stored as 34 00; the 7 follows at 10.
	const uint8 expected[] = { 0x34, 0x00, 0x07, 0x00 };
	EXPECT_EQ(memcmp(search.DataBlock(8, NULL), expected, 4), 0);
	EXPECT_EQ(search.ReadUInt32(20), 555u);
	EXPECT_EQ(search.Size(), 24u);

	VeskPacket searchUser;
	searchUser.CreateSearchUserPacket("nick", "", "Smith", NULL, me, 3, 0x1FF);
	// 28 is the 20-byte header plus four 2-byte counts. Each string moves the next count: 20 + 2 +
	// 5 = 27, then 30, then 38. NULL is written like an empty string.
	EXPECT_EQ(searchUser.Size(), 28u + 5 + 1 + 6 + 1);
	EXPECT_EQ(searchUser.ReadUInt16(8), 0xFF);
	EXPECT_EQ(searchUser.ReadUInt16(10), 3);
	EXPECT_EQ(searchUser.ReadUInt16(20), 5);
	EXPECT_EQ(searchUser.ReadUInt16(27), 1);
	EXPECT_EQ(searchUser.ReadUInt16(30), 6);
	EXPECT_EQ(searchUser.ReadUInt16(38), 1);

	VeskPacket noContacts;
	noContacts.CreateContactPacket(0, NULL, me, 2);
	EXPECT_EQ(noContacts.Size(), 21u);
	EXPECT_EQ(noContacts.ReadUInt8(20), 0);
	const uint32 uins[] = { 11, 22, 33 };
	VeskPacket contacts;
	contacts.CreateContactPacket(3, uins, me, 2);
	// One count byte at 20, then 4 bytes per UIN: 21 + 3 * 4 = 33, with the third at 29.
	EXPECT_EQ(contacts.Size(), 33u);
	EXPECT_EQ(contacts.ReadUInt32(29), 33u);

	VeskPacket granted;
	granted.CreateNewUserPacket(9, me, "", ICQ_MSG_AUTH_GRANTED, 4);
	EXPECT_EQ(granted.GetV4Command(), CLIENT_NEW_USER_MESSAGE);
	EXPECT_EQ(granted.ReadUInt16(24), ICQ_MSG_AUTH_GRANTED);
	EXPECT_EQ(granted.ReadUInt16(26), 1);
	EXPECT_EQ(granted.Size(), 29u);

	VeskPacket status;
	status.CreateStatusPacket(0x20, me, 3);
	EXPECT_EQ(status.Size(), 24u);
	EXPECT_EQ(status.ReadUInt32(20), 0x20u);
	VeskPacket add;
	add.CreateAddContactPacket(31337, me, 3);
	EXPECT_EQ(add.GetV4Command(), CLIENT_ADD_CONTACT);
	EXPECT_EQ(add.ReadUInt32(20), 31337u);
	VeskPacket ack;
	ack.CreateCommandPacket(CLIENT_ACK, me, 0xBEEF);
	EXPECT_EQ(ack.ReadUInt32(8), 0xBEEFu);
}

TEST(VeskPacket, DumpWritesSixteenBytesALineAndHidesThePassword)
{
	std::vector<uint8> bytes(17);
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = static_cast<uint8>(0xA0 + i);
	VeskPacket sixteen(bytes.data(), 16);
	EXPECT_EQ(sixteen.DumpText(),
		"offset 000:\t0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7  0xA8 0xA9 0xAA 0xAB 0xAC 0xAD "
		"0xAE 0xAF \n");
	VeskPacket seventeen(bytes.data(), 17);
	// The wider gap after every eighth byte appears only if another byte follows, hence two spaces
	// after 0xAF here and one above. Offsets are in hex.
	EXPECT_EQ(seventeen.DumpText(),
		"offset 000:\t0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7  0xA8 0xA9 0xAA 0xAB 0xAC 0xAD "
		"0xAE 0xAF  \noffset 010:\t0xB0 \n");
	EXPECT_EQ(VeskPacket().DumpText(), "");

	VeskPacket login;
	login.CreateLoginPacket(1, "hunter2", 4000, 0, 0, 0);
	// The password starts at 30, so its first two bytes would stand side by side on one line,
	// while the rest runs on to the next: the mask has to hold across the line break.
	std::string dump = login.DumpText();
	// "hunter2" is 0x68 0x75 0x6E 0x74 0x65 0x72 0x32: none of it shows, seven masks do.
	EXPECT_EQ(dump.find("0x68 0x75"), std::string::npos);
	size_t masks = 0;
	for (size_t at = dump.find("0x**"); at != std::string::npos; at = dump.find("0x**", at + 1))
		masks++;
	EXPECT_EQ(masks, 8u); // the password and its NUL
}
