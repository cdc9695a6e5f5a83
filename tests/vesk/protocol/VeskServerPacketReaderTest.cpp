// The client's readers of server packets against the vectors laid out by hand in tests/vectors
// and against the login server's own builders: the server writes each vector byte for byte and
// the client reads back what went in.

#include "VeskServerPacketReader.h"

#include "VeskServerPacket.h"

#include <arpa/inet.h>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

const uint32 kTo = 12345678;

std::map<std::string, Bytes>
read_vectors()
{
	std::ifstream file(VESK_SOURCE_DIR "/tests/vectors/v3-server-packets.txt");
	std::map<std::string, Bytes> vectors;
	std::string name, hex;
	while (std::getline(file, name)) {
		if (name.empty() || name[0] == '#')
			continue;
		std::getline(file, hex);
		Bytes bytes;
		for (size_t i = 0; i + 1 < hex.size(); i += 2)
			bytes.push_back(static_cast<uint8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
		vectors[name] = bytes;
	}
	return vectors;
}

Bytes
bytes_of(const VeskPacket& packet)
{
	const uint8* data = packet.DataBlock(0, nullptr);
	return Bytes(data, data + packet.Size());
}

time_t
utc(int year, int month, int day, int hour, int minute)
{
	struct tm when = {};
	when.tm_year = year - 1900;
	when.tm_mon = month - 1;
	when.tm_mday = day;
	when.tm_hour = hour;
	when.tm_min = minute;
	return timegm(&when);
}

struct Kind {
	const char* vector;
	// The server's builder for the same packet; none for the multi-packet, which it never sends.
	std::function<void(VeskServerPacket&)> build;
	// Reads the packet and checks the fields against the vector's; false when it refuses.
	std::function<bool(const VeskServerPacketReader&, unsigned size)> read;
	// The shortest packet that still holds every field the reader gives.
	unsigned whole;
};

std::vector<Kind>
kinds()
{
	return {
		{ "user_online",
			[](VeskServerPacket& packet) {
				packet.CreateUserOnlinePacket(1001, htonl(0x0A000005), 5555, 4, 0x00010020, 7, kTo);
			},
			[](const VeskServerPacketReader& reader, unsigned) {
				UserOnlineFields online;
				if (!reader.ReadUserOnline(&online))
					return false;
				EXPECT_EQ(online.uin, 1001u);
				EXPECT_EQ(online.ip, htonl(0x0A000005));
				EXPECT_EQ(online.tcpPort, 5555);
				EXPECT_EQ(online.connectionFlag, 4);
				EXPECT_EQ(online.status, 0x0020);
				return true;
			},
			35 },
		{ "user_offline",
			[](VeskServerPacket& packet) { packet.CreateUserOfflinePacket(1001, 8, kTo); },
			[](const VeskServerPacketReader& reader, unsigned) {
				uint32 uin = 0;
				if (!reader.ReadUserOffline(&uin))
					return false;
				EXPECT_EQ(uin, 1001u);
				return true;
			},
			20 },
		{ "status_update",
			[](VeskServerPacket& packet) { packet.CreateStatusUpdatePacket(1002, 0x11, 9, kTo); },
			[](const VeskServerPacketReader& reader, unsigned) {
				StatusUpdateFields update;
				if (!reader.ReadStatusUpdate(&update))
					return false;
				EXPECT_EQ(update.uin, 1002u);
				EXPECT_EQ(update.status, 0x11);
				return true;
			},
			22 },
		{ "user_found",
			[](VeskServerPacket& packet) {
				packet.CreateUserFoundPacket(3, 555, "jo", "Jo", "", "jo@d", true, 10, kTo);
			},
			[](const VeskServerPacketReader& reader, unsigned) {
				UserFoundFields hit;
				if (!reader.ReadUserFound(&hit))
					return false;
				EXPECT_EQ(hit.searchId, 3);
				EXPECT_EQ(hit.uin, 555u);
				EXPECT_EQ(hit.nick, "jo");
				EXPECT_EQ(hit.first, "Jo");
				EXPECT_EQ(hit.last, "");
				EXPECT_EQ(hit.email, "jo@d");
				EXPECT_TRUE(hit.allow);
				return true;
			},
			41 },
		{ "search_done",
			[](VeskServerPacket& packet) { packet.CreateSearchDonePacket(3, 11, kTo); },
			[](const VeskServerPacketReader& reader, unsigned) {
				uint16 searchId = 0;
				if (!reader.ReadSearchDone(&searchId))
					return false;
				EXPECT_EQ(searchId, 3);
				return true;
			},
			16 },
		{ "instant_message",
			[](VeskServerPacket& packet) {
				packet.CreateInstantMessagePacket(2002, ICQ_MSG_TEXT, "Hello", 12, kTo);
			},
			[](const VeskServerPacketReader& reader, unsigned size) {
				RelayedMessageFields message;
				if (!reader.ReadInstantMessage(&message))
					return false;
				EXPECT_EQ(message.from, 2002u);
				EXPECT_EQ(message.type, ICQ_MSG_TEXT);
				// Cut short, the text ends where the packet does.
				EXPECT_EQ(message.text, std::string("Hello").substr(0, size - 24));
				return true;
			},
			24 },
		{ "receive_message",
			[](VeskServerPacket& packet) {
				packet.CreateReceiveMessagePacket(
					2002, ICQ_MSG_URL, "site\xFEhttp://v", utc(2024, 2, 29, 13, 45), 13, kTo);
			},
			[](const VeskServerPacketReader& reader, unsigned size) {
				RelayedMessageFields message;
				if (!reader.ReadReceiveMessage(&message))
					return false;
				EXPECT_EQ(message.from, 2002u);
				EXPECT_EQ(message.type, ICQ_MSG_URL);
				EXPECT_EQ(message.text, std::string("site\xFEhttp://v").substr(0, size - 30));
				return true;
			},
			30 },
		{ "multi_packet", nullptr,
			[](const VeskServerPacketReader& reader, unsigned size) {
				MultiPacketFields multi;
				if (!reader.ReadMultiPacket(&multi))
					return false;
				// Parts of 24 and 20 bytes, each behind its length: a length whose part runs past
				// the end is a cut; a count larger than the whole parts is not.
				const unsigned second = 17 + 2 + 24;
				const unsigned end = second + 2 + 20;
				bool cut = (size >= 19 && size < second) || (size >= second + 2 && size < end);
				EXPECT_EQ(multi.cut, cut);
				std::map<std::string, Bytes> vectors = read_vectors();
				std::vector<Bytes> expected;
				if (size >= second)
					expected.push_back(vectors["status_update"]);
				if (size == end)
					expected.push_back(vectors["user_offline"]);
				std::vector<Bytes> parts;
				for (const VeskPacket& part : multi.parts)
					parts.push_back(bytes_of(part));
				EXPECT_EQ(parts, expected);
				return true;
			},
			17 },
	};
}

} // namespace

TEST(VeskServerPacketReader, ServerBuildersWriteTheVectorsAndTheReadersReadThemBack)
{
	std::map<std::string, Bytes> vectors = read_vectors();
	ASSERT_FALSE(vectors.empty());
	for (const Kind& kind : kinds()) {
		if (!kind.build)
			continue;
		SCOPED_TRACE(kind.vector);
		VeskServerPacket packet;
		kind.build(packet);
		EXPECT_EQ(bytes_of(packet), vectors[kind.vector]);
		EXPECT_TRUE(kind.read(VeskServerPacketReader(packet), packet.Size()));
	}
	VeskServerPacket ack;
	ack.CreateHeaderPacket(SERVER_ACK, 0x1234, kTo);
	EXPECT_EQ(bytes_of(ack), vectors["ack"]);
}

TEST(VeskServerPacketReader, ReadsEachVectorAndRefusesItCutShort)
{
	std::map<std::string, Bytes> vectors = read_vectors();
	for (const Kind& kind : kinds()) {
		const Bytes& bytes = vectors[kind.vector];
		ASSERT_FALSE(bytes.empty()) << kind.vector;
		// Every length down to none: refused below the fields it gives, read from there on, and
		// never past the end (the sanitizers watch the copy's bounds).
		for (unsigned size = 0; size <= bytes.size(); size++) {
			SCOPED_TRACE(std::string(kind.vector) + " cut to " + std::to_string(size));
			VeskPacket packet(bytes.data(), size);
			VeskServerPacketReader reader(packet);
			EXPECT_EQ(kind.read(reader, size), size >= kind.whole);
		}
	}
}

TEST(VeskServerPacketReader, TheHeaderOfEachVectorReadsBack)
{
	std::map<std::string, Bytes> vectors = read_vectors();

	struct Header {
		const char* vector;
		uint16 command;
		uint16 sequence;
	};

	const Header headers[] = {
		{ "ack", SERVER_ACK, 0x1234 },
		{ "user_online", SERVER_USER_ONLINE, 7 },
		{ "search_done", SERVER_SEARCH_DONE, 11 },
		{ "multi_packet", SERVER_MULTI_PACKET, 14 },
	};
	for (const Header& header : headers) {
		const Bytes& bytes = vectors[header.vector];
		VeskPacket packet(bytes.data(), static_cast<unsigned>(bytes.size()));
		EXPECT_EQ(packet.GetVersion(), 3) << header.vector;
		EXPECT_EQ(packet.GetCommand(), header.command) << header.vector;
		EXPECT_EQ(packet.GetSequence(), header.sequence) << header.vector;
	}
}

TEST(VeskServerPacketReader, UserFoundRefusesATextLongerThanThePacket)
{
	Bytes bytes = read_vectors()["user_found"];
	// The first name's length, raised past the end.
	bytes[25] = 200;
	VeskPacket packet(bytes.data(), static_cast<unsigned>(bytes.size()));
	UserFoundFields hit;
	EXPECT_FALSE(VeskServerPacketReader(packet).ReadUserFound(&hit));
}
