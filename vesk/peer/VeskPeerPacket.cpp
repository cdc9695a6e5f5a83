/*
 * Lays out and reads the byte units of a direct connection by appending fields in wire order and
 * reading them back at fixed offsets. A change to the order in a builder therefore has to be
 * matched in its parser. Builders return the bare unit, which Frame then puts behind its length
 * word; parsers expect that word to be gone already.
 */
#include "VeskPeerPacket.h"

#include <cstring>

namespace {

void
put16(std::vector<uint8>& out, uint16 value)
{
	out.push_back(value & 0xFF);
	out.push_back(value >> 8);
}

void
put32(std::vector<uint8>& out, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out.push_back((value >> (8 * i)) & 0xFF);
}

// An address in network byte order goes on the wire as its bytes stand in memory.
void
putAddress(std::vector<uint8>& out, int32 ip)
{
	const uint8* bytes = reinterpret_cast<const uint8*>(&ip);
	out.insert(out.end(), bytes, bytes + 4);
}

uint16
get16(const uint8* data)
{
	return static_cast<uint16>(data[0] | data[1] << 8);
}

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32
get32(const uint8* data)
{
	return static_cast<uint32>(data[0]) | static_cast<uint32>(data[1]) << 8
		| static_cast<uint32>(data[2]) << 16 | static_cast<uint32>(data[3]) << 24;
}

} // namespace

std::vector<uint8>
VeskPeerPacket::ChannelInit(uint32 uin, int32 ip, uint16 port)
{
	std::vector<uint8> block;
	block.reserve(kChannelInitLength);
	block.push_back(0xFF);
	put32(block, kPeerVersion);
	put32(block, 0);
	put32(block, uin);
	put32(block, 0);
	putAddress(block, ip);
	block.push_back(8);
	put16(block, port);
	put16(block, 0);
	return block;
}

// The offsets follow from ChannelInit: 1 + 4 + 4 bytes precede the number at 9, the address is at
// 17, and one byte at 21 separates it from the port at 22. The version is not compared.
bool
VeskPeerPacket::ParseChannelInit(const uint8* data, size_t size, VeskChannelInit* out)
{
	if (data == NULL || size != kChannelInitLength || data[0] != 0xFF)
		return false;
	out->uin = get32(data + 9);
	memcpy(&out->ip, data + 17, 4);
	out->port = get16(data + 22);
	return true;
}

std::vector<uint8>
VeskPeerPacket::Packet(uint32 uin, int32 ip, uint16 port, uint16 command, uint16 type,
	uint16 status, uint8 flag, int32 sequence, const char* text)
{
	if (text == NULL)
		text = "";
	// The length field is 16 bits; a longer text is cut so the field stays true.
	size_t length = strnlen(text, 0xFFFE) + 1;

	std::vector<uint8> packet;
	packet.reserve(kPeerPacketFixed + length);
	put32(packet, uin);
	put16(packet, kPeerVersion);
	put16(packet, command);
	put16(packet, 0);
	put32(packet, uin);
	put16(packet, type);
	// The length counts the NUL: "hello" gives 6 here and a packet of 39 + 6 = 45 bytes.
	put16(packet, static_cast<uint16>(length));
	packet.insert(packet.end(), text, text + length - 1);
	packet.push_back('\0');
	putAddress(packet, ip);
	putAddress(packet, ip);
	put16(packet, port);
	put16(packet, 0);
	packet.push_back(flag);
	put16(packet, 0);
	put16(packet, status);
	put32(packet, static_cast<uint32>(sequence));
	return packet;
}

bool
VeskPeerPacket::Parse(const uint8* data, size_t size, VeskPeerFields* out)
{
	if (data == NULL || size < kPeerPacketFixed)
		return false;
	out->uin = get32(data);
	out->version = get16(data + 4);
	out->command = get16(data + 6);
	out->uin2 = get32(data + 10);
	out->type = get16(data + 14);
	// The text runs from 18 to its NUL, never into the trailer, whatever its length field says.
	const char* text = reinterpret_cast<const char*>(data + 18);
	// The size check above keeps this from wrapping; at exactly 39 bytes the room is 0 and the
	// text comes out empty.
	size_t room = size - 18 - kPeerTrailer;
	out->text.assign(text, strnlen(text, room));
	out->sequence = static_cast<int32>(get32(data + size - 4));
	return true;
}

std::vector<uint8>
VeskPeerPacket::Frame(const std::vector<uint8>& unit)
{
	std::vector<uint8> framed;
	framed.reserve(unit.size() + 2);
	put16(framed, static_cast<uint16>(unit.size()));
	framed.insert(framed.end(), unit.begin(), unit.end());
	return framed;
}
