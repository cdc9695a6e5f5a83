/*
 * Pins the peer wire format byte by byte and the cutting of a stream into units, without sockets.
 * Packets are compared with literal arrays as well as parsed back, so a mistake shared by builder
 * and parser would still show. Frame puts a two-byte length word, low byte first, before a body,
 * and VeskPeerReader takes it off again.
 */
#include "VeskPeerPacket.h"

#include "VeskPeerReader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

// In network order, so the bytes lie in memory as 10, 1, 2, 3 and are written out that way.
const int32 kIP = static_cast<int32>(inet_addr("10.1.2.3"));

} // namespace

TEST(VeskPeerPacket, ChannelInitIsTheTwentySixByteBlock)
{
	// UIN and port go out low byte first, so 0x01020304 becomes 04 03 02 01 and 0xABCD becomes CD
	// AB.
	std::vector<uint8> block = VeskPeerPacket::ChannelInit(0x01020304, kIP, 0xABCD);
	const std::vector<uint8> expected = { 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0,
		0, 0, 0, 10, 1, 2, 3, 8, 0xCD, 0xAB, 0, 0 };
	EXPECT_EQ(block, expected);

	VeskChannelInit init;
	ASSERT_TRUE(VeskPeerPacket::ParseChannelInit(block.data(), block.size(), &init));
	EXPECT_EQ(init.uin, 0x01020304u);
	EXPECT_EQ(init.ip, static_cast<uint32>(kIP));
	EXPECT_EQ(init.port, 0xABCD);

	// Anything else is not a channel initialisation.
	block[0] = 0xFE;
	EXPECT_FALSE(VeskPeerPacket::ParseChannelInit(block.data(), block.size(), &init));
	// The marker is restored so that the short length alone causes the refusal.
	block[0] = 0xFF;
	EXPECT_FALSE(VeskPeerPacket::ParseChannelInit(block.data(), 25, &init));
}

TEST(VeskPeerPacket, MessageAndAcknowledgementLayout)
{
	std::vector<uint8> message =
		VeskPeerPacket::Packet(1234, kIP, 5000, PEER_MESSAGE, 1, 0x0010, 4, -1, "hi");
	// L counts the text with its NUL, 3 for "hi". With 18 bytes before the text and 21 after it,
	// the packet is 42 bytes.
	const std::vector<uint8> expected = { 0xD2, 0x04, 0, 0, // sender
		3, 0, 0xEE, 0x07, 0, 0, // version, command, 0
		0xD2, 0x04, 0, 0, 1, 0, 3, 0, // sender, type, L
		'h', 'i', 0, // text
		10, 1, 2, 3, 10, 1, 2, 3, // address twice
		0x88, 0x13, 0, 0, 4, 0, 0, 0x10, 0, // port, 0, flag, 0, status
		0xFF, 0xFF, 0xFF, 0xFF }; // sequence -1
	EXPECT_EQ(message, expected);

	// An acknowledgement carries the empty text: 40 bytes on the wire after its length word.
	std::vector<uint8> ack = VeskPeerPacket::Packet(1234, kIP, 5000, PEER_ACK, 1, 0, 6, -2, NULL);
	ASSERT_EQ(ack.size(), 40u);
	std::vector<uint8> framed = VeskPeerPacket::Frame(ack);
	EXPECT_EQ(framed[0], 40);
	EXPECT_EQ(framed[1], 0);
	EXPECT_EQ(ack[31], 6); // the flag of the peer's entry

	VeskPeerFields fields;
	ASSERT_TRUE(VeskPeerPacket::Parse(message.data(), message.size(), &fields));
	EXPECT_EQ(fields.uin, 1234u);
	EXPECT_EQ(fields.uin2, 1234u);
	EXPECT_EQ(fields.command, PEER_MESSAGE);
	EXPECT_EQ(fields.type, 1);
	EXPECT_EQ(fields.text, "hi");
	EXPECT_EQ(fields.sequence, -1);
}

TEST(VeskPeerPacket, ParsingStaysInsideTheBody)
{
	std::vector<uint8> packet = VeskPeerPacket::Packet(7, kIP, 1, PEER_MESSAGE, 1, 0, 4, 9, "abc");
	VeskPeerFields fields;
	EXPECT_FALSE(VeskPeerPacket::Parse(packet.data(), kPeerPacketFixed - 1, &fields));

	// A text without its NUL stops where the trailer begins.
	packet[18 + 3] = 'd';
	ASSERT_TRUE(VeskPeerPacket::Parse(packet.data(), packet.size(), &fields));
	EXPECT_EQ(fields.text, "abcd");
	EXPECT_EQ(fields.sequence, 9);
}

TEST(VeskPeerReader, CutsTheStreamIntoUnits)
{
	struct Case {
		const char* why;
		std::vector<uint8> stream;
		size_t piece; // bytes per Feed
		std::vector<std::vector<uint8>> units;
		bool broken;
		// The body size being waited for, or 2 when a length word is due; not checked for broken
		// streams.
		int32 expected;
	};

	// The bound is 8192, or 0x2000. The word 01 21 is 8193 and breaks the reader, while 00 20 is
	// accepted and awaits its body.
	const Case cases[] = {
		{ "one unit at once", { 3, 0, 'a', 'b', 'c' }, 64, { { 'a', 'b', 'c' } }, false, 2 },
		{ "byte by byte", { 2, 0, 'x', 'y', 1, 0, 'z' }, 1, { { 'x', 'y' }, { 'z' } }, false, 2 },
		{ "half a length word", { 2 }, 64, {}, false, 2 },
		{ "stopped mid-unit", { 5, 0, 'a' }, 64, {}, false, 5 },
		{ "zero length", { 0, 0, 1, 0, 'a' }, 64, {}, true, 2 },
		{ "beyond the bound", { 0x01, 0x20 + 0x01, 'a' }, 64, {}, true, 2 },
		{ "at the bound", { 0x00, 0x20 }, 64, {}, false, 8192 },
		{ "units before a bad word still come out", { 1, 0, 'q', 0xFF, 0xFF }, 64, { { 'q' } },
			true, 2 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.why);
		VeskPeerReader reader(kMaxPeerUnit);
		status_t status = B_OK;
		for (size_t at = 0; at < c.stream.size(); at += c.piece) {
			size_t size = std::min(c.piece, c.stream.size() - at);
			status = reader.Feed(c.stream.data() + at, size);
		}
		std::vector<std::vector<uint8>> units;
		std::vector<uint8> unit;
		// Units are drained after the last Feed, so those completed before a bad word must survive
		// the break.
		while (reader.Next(&unit))
			units.push_back(unit);
		EXPECT_EQ(units, c.units);
		EXPECT_EQ(status != B_OK, c.broken);
		EXPECT_EQ(reader.IsBroken(), c.broken);
		if (!c.broken) {
			EXPECT_EQ(reader.Expected(), c.expected);
		}
	}
}
