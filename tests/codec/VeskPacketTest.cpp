/*
 * Tests VeskPacket against a key table and packet vectors read from files under VESK_SOURCE_DIR,
 * and against byte arrays written out here. For each vector a builder fills a packet,
 * set_random_word replaces its random part, and the bytes are compared before and after
 * EncDecV4Packet. The remaining tests cover how far encryption reaches, what header accessors
 * return for short packets, whether the random word varies, and the text dump.
 */
#include "VeskPacket.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes two digits at a time, so "0400" gives the bytes 4 and 0; an odd last digit is ignored. A
// pair that does not start as a hex number makes stoul throw, which fails the test.
std::vector<uint8>
from_hex(const std::string& hex)
{
	std::vector<uint8> bytes;
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes.push_back(static_cast<uint8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
	return bytes;
}

// Returns a copy, so bytes taken before EncDecV4Packet can still be compared after it has changed
// the packet in place. A packet without data gives an empty vector.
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
	// The check code at offset 16 is calculated after the new word is in place, because it changes
	// along with the packet's content.
	packet.WriteUInt16(2, value);
	packet.WriteUInt32(16, packet.CalcChecksum());
}

// A record is three lines: name, clear bytes, encrypted bytes. Blank lines and # comments are
// skipped only between records; inside one they would be taken as data. A missing file gives an
// empty list, and the first builder then fails for want of its vector.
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
			// Stops at a 257th entry, whose index would otherwise wrap to 0 in the uint8 cast and
			// be compared with the wrong key byte.
			ASSERT_LT(index, 256);
			EXPECT_EQ(VeskPacket::KeyByte(static_cast<uint8>(index)), std::stoul(word, nullptr, 16))
				<< "index " << index;
			index++;
		}
	}
	// Catches a file with too few entries, for which every comparison above could still pass.
	EXPECT_EQ(index, 256);
}

namespace {

const uint32 kVectorUIN = 12345678;
const int32 kLoopback = 0x0100007F; // 127.0.0.1 as the socket layer stores it
// The login's time field, fixed in the vectors.
const uint32 kVectorTime = 0x386D4380;

// Each builder with the vector, laid out independently in tests/vectors, that it must write.
struct BuilderCase {
	// Only labels the failure output; vector is the name looked up in the file.
	const char* builder;
	const char* vector;
	// A plain function pointer, so the lambdas in the table cannot capture anything.
	void (*build)(VeskPacket& packet);
};

const BuilderCase kBuilders[] = {
	{ "CreateCommandPacket(KEEP_ALIVE)", "keep_alive",
		[](VeskPacket& p) { p.CreateCommandPacket(CLIENT_KEEP_ALIVE, kVectorUIN, 0x00030201); } },
	{ "CreateCommandPacket(ACK)", "ack",
		[](VeskPacket& p) { p.CreateCommandPacket(CLIENT_ACK, kVectorUIN, 0xBEEF); } },
	{ "CreateLoginPacket", "login_secret",
		[](VeskPacket& p) {
			p.CreateLoginPacket(kVectorUIN, "secret", 0x1234, kLoopback, 0, 0);
			// Replaces the time the builder wrote. It must happen within build, before
			// set_random_word calculates the check code over the final bytes.
			p.WriteUInt32(20, kVectorTime);
		} },
	{ "CreateLoginPacket(empty password)", "login_empty_password",
		[](VeskPacket& p) {
			p.CreateLoginPacket(kVectorUIN, "", 4001, kLoopback, 17, 0);
			p.WriteUInt32(20, kVectorTime);
		} },
	{ "CreateLoginPacket(no password)", "login_empty_password",
		[](VeskPacket& p) {
			// Shares its vector with the empty password above, so NULL and "" have to produce the
			// same packet.
			p.CreateLoginPacket(kVectorUIN, NULL, 4001, kLoopback, 17, 0);
			p.WriteUInt32(20, kVectorTime);
		} },
	{ "CreateLogoutPacket", "logout", [](VeskPacket& p) { p.CreateLogoutPacket(kVectorUIN, 77); } },
	{ "CreateStatusPacket", "status",
		[](VeskPacket& p) { p.CreateStatusPacket(0x20, kVectorUIN, 3); } },
	{ "CreateMessagePacket", "message_41",
		[](VeskPacket& p) { p.CreateMessagePacket(87654321, kVectorUIN, "Hello, world", 5); } },
	{ "CreateMessagePacket(long)", "message_70",
		[](VeskPacket& p) {
			p.CreateMessagePacket(
				87654321, kVectorUIN, "The quick brown fox jumps over a lazy dog", 6);
		} },
	{ "CreateUrlPacket(bare)", "url_bare",
		[](VeskPacket& p) { p.CreateUrlPacket(7, kVectorUIN, "", "", 1); } },
	{ "CreateUrlPacket(described)", "url_described",
		[](VeskPacket& p) { p.CreateUrlPacket(7, kVectorUIN, "abc", "Look ", 1); } },
	{ "CreateContactPacket(none)", "contacts_none",
		[](VeskPacket& p) { p.CreateContactPacket(0, NULL, kVectorUIN, 2); } },
	{ "CreateContactPacket(three)", "contacts_three",
		[](VeskPacket& p) {
			const uint32 uins[] = { 11, 22, 33 };
			p.CreateContactPacket(3, uins, kVectorUIN, 2);
		} },
	{ "CreateNewUserPacket(granted)", "auth_granted",
		[](VeskPacket& p) { p.CreateNewUserPacket(9, kVectorUIN, "", ICQ_MSG_AUTH_GRANTED, 4); } },
	{ "CreateAddContactPacket", "add_contact",
		[](VeskPacket& p) { p.CreateAddContactPacket(31337, kVectorUIN, 3); } },
	{ "CreateSearchUINPacket", "search_uin",
		[](VeskPacket& p) { p.CreateSearchUINPacket(555, kVectorUIN, 7, 0x1234); } },
	{ "CreateSearchUserPacket", "search_user",
		[](VeskPacket& p) {
			// Passes one missing criterion as "" and another as NULL, so both forms are covered by
			// one vector.
			p.CreateSearchUserPacket("nick", "", "Smith", NULL, kVectorUIN, 3, 0x1FF);
		} },
};

} // namespace

// Every builder writes the bytes of its vector, and encrypting them gives the vector's
// encrypted bytes; every vector has a builder.
TEST(VeskPacket, BuildersWriteTheIndependentVectors)
{
	std::map<std::string, std::vector<std::string>> vectors;
	for (const auto& vector : read_vectors())
		vectors[vector[0]] = vector;
	// A set, because two builders may use the same vector, as the two logins without a password
	// do.
	std::set<std::string> used;
	for (const BuilderCase& test : kBuilders) {
		SCOPED_TRACE(test.builder);
		auto found = vectors.find(test.vector);
		ASSERT_NE(found, vectors.end()) << "no vector " << test.vector;
		used.insert(test.vector);
		std::vector<uint8> clear = from_hex(found->second[1]);
		ASSERT_GE(clear.size(), 4u);
		VeskPacket packet;
		test.build(packet);
		// The vector's own random word stands at bytes 2 and 3, low byte first: 0x34 0x12 gives
		// 0x1234. The size check above keeps these reads within the vector.
		set_random_word(packet, static_cast<uint16>(clear[2] | clear[3] << 8));
		// Has to be compared before the next call, which encrypts the packet in place.
		EXPECT_EQ(bytes_of(packet), clear);
		packet.EncDecV4Packet();
		EXPECT_EQ(bytes_of(packet), from_hex(found->second[2]));
	}
	// The other direction: a vector added to the file without a builder fails here instead of
	// going unnoticed.
	for (const auto& vector : vectors)
		EXPECT_EQ(used.count(vector.first), 1u) << "vector " << vector.first << " has no builder";
}

TEST(VeskPacket, EncryptsOnlyTheFirstQuarter)
{
	// Packet length -> the last word offset the encryption touches.
	const struct {
		unsigned length;
		// The last multiple of 4 below a quarter of the length. A quarter of 64 is 16, so 12 is
		// the last; 65 bytes make it 16.25 and bring in offset 16.
		unsigned lastWord;
	} cases[] = { { 20, 4 }, { 36, 8 }, { 64, 12 }, { 65, 16 }, { 120, 28 } };

	for (const auto& test : cases) {
		SCOPED_TRACE(test.length);
		VeskPacket packet;
		packet.SetSize(test.length);
		// Gives the bytes after the 20-byte header different values, so that a changed or moved
		// byte shows. At length 20 there is nothing to fill.
		for (unsigned i = 20; i < test.length; i++)
			packet.WriteUInt8(i, static_cast<uint8>(i));
		packet.CreateIcqHeader(CLIENT_MESSAGE, 4242, 0x11);
		set_random_word(packet, 0x5555);
		std::vector<uint8> clear = bytes_of(packet);
		uint32 check = packet.CalcChecksum();

		packet.EncDecV4Packet();
		std::vector<uint8> encrypted = bytes_of(packet);

		// Version and check code in clear, the random word hidden.
		EXPECT_EQ(encrypted[0], 4);
		EXPECT_EQ(encrypted[1], 0);
		EXPECT_EQ(packet.ReadUInt32(16), check);
		EXPECT_NE(packet.ReadUInt16(2), 0x5555);
		// The clear word is put together low byte first, and adding 0u makes it unsigned like the
		// value it is compared with. Offset 16 is left out because the check code stands there in
		// clear.
		for (unsigned word = 4; word <= test.lastWord && word != 16; word += 4)
			EXPECT_NE(packet.ReadUInt32(word),
				0u
					+ (clear[word] | clear[word + 1] << 8 | clear[word + 2] << 16
						| clear[word + 3] << 24))
				<< "word " << word << " left in clear";
		// From the word after the last encrypted one to the end, nothing may change: for 120 bytes
		// that is 32 to 119.
		for (unsigned i = test.lastWord + 4; i < test.length; i++)
			EXPECT_EQ(encrypted[i], clear[i]) << "byte " << i << " changed";
	}
}

TEST(VeskPacket, HeaderAccessorsReadOnlyWhatIsThere)
{
	// A version-3 packet of 4 bytes has its command at 2; one of 3 bytes has none.
	const uint8 four[] = { 3, 0, 0x5A, 0 };
	// The same array serves both cases; only the length passed in decides whether the command's
	// second byte is there.
	VeskPacket shortServer(four, 4);
	EXPECT_EQ(shortServer.GetCommand(), 0x005A);
	VeskPacket tooShort(four, 3);
	EXPECT_EQ(tooShort.GetCommand(), 0);

	// Without a read version the sequence is the server's, at 4.
	const uint8 header[] = { 4, 0, 0, 0, 0x22, 0x11, 0x0A, 0, 0x44, 0x33 };
	VeskPacket unread(header, sizeof(header));
	// The order of these checks matters. Before GetVersion is called the sequence comes from
	// offset 4, where 0x22 0x11 reads as 0x1122; once it has found version 4, the same call reads
	// offset 8 and gives 0x3344.
	EXPECT_EQ(unread.GetSequence(), 0x1122);
	EXPECT_EQ(unread.GetV4Command(), 0x000A);
	EXPECT_EQ(unread.GetV4Sequence(), 0x3344);
	EXPECT_EQ(unread.GetVersion(), 4);
	EXPECT_EQ(unread.GetSequence(), 0x3344);
	EXPECT_EQ(unread.GetCommand(), 0x000A);

	// Fields beyond the end read as 0.
	VeskPacket nine(header, 9);
	// The field takes bytes 8 and 9 and only byte 8 is there: the result is 0, not half a value.
	EXPECT_EQ(nine.GetV4Sequence(), 0);
	VeskPacket five(header, 5);
	EXPECT_EQ(five.GetSequence(), 0);
	// Four bytes from offset 2 would end at byte 5, one past the end of this packet.
	EXPECT_EQ(five.ReadUInt32(2), 0u);

	// An empty packet reads version 0 and looks again next time.
	VeskPacket empty;
	EXPECT_EQ(empty.GetVersion(), 0);
	empty.SetSize(2);
	empty.WriteUInt16(0, 3);
	// Shows that the 0 read from the empty packet was not remembered as its version.
	EXPECT_EQ(empty.GetVersion(), 3);
}

TEST(VeskPacket, RandomWordChangesBetweenPackets)
{
	VeskPacket first;
	first.CreateCommandPacket(CLIENT_KEEP_ALIVE, 1, 1);
	bool differs = false;
	// Two random words can be equal by chance, so up to 16 packets are tried and one that differs
	// in both word and check code is enough. A constant word would fail all 16.
	for (int i = 0; i < 16 && !differs; i++) {
		VeskPacket next;
		next.CreateCommandPacket(CLIENT_KEEP_ALIVE, 1, 1);
		differs = next.ReadUInt16(2) != first.ReadUInt16(2)
			&& next.CalcChecksum() != first.CalcChecksum();
	}
	EXPECT_TRUE(differs);
}

TEST(VeskPacket, DumpWritesSixteenBytesALineAndHidesThePassword)
{
	// 17 is the shortest length that needs a second line.
	std::vector<uint8> bytes(17);
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = static_cast<uint8>(0xA0 + i);
	VeskPacket sixteen(bytes.data(), 16);
	EXPECT_EQ(sixteen.DumpText(),
		"offset 000:\t0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7  0xA8 0xA9 0xAA 0xAB 0xAC 0xAD "
		"0xAE 0xAF \n");
	VeskPacket seventeen(bytes.data(), 17);
	// The offset is printed in hex, so the second line starts at 010, which is byte 16.
	EXPECT_EQ(seventeen.DumpText(),
		"offset 000:\t0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7  0xA8 0xA9 0xAA 0xAB 0xAC 0xAD "
		"0xAE 0xAF  \noffset 010:\t0xB0 \n");
	EXPECT_EQ(VeskPacket().DumpText(), "");

	VeskPacket login;
	login.CreateLoginPacket(1, "hunter2", 4000, 0, 0, 0);
	std::string dump = login.DumpText();
	// "hunter2" is 0x68 0x75 0x6E 0x74 0x65 0x72 0x32: none of it shows, seven masks do.
	EXPECT_EQ(dump.find("0x68 0x75"), std::string::npos);
	size_t masks = 0;
	// Moves on by one character after each hit, so masks standing side by side are all counted.
	for (size_t at = dump.find("0x**"); at != std::string::npos; at = dump.find("0x**", at + 1))
		masks++;
	EXPECT_EQ(masks, 8u); // the password and its NUL
}
