#ifndef VESK_PEER_PACKET_H
#define VESK_PEER_PACKET_H

// The units clients exchange over a direct connection, as bytes: the channel initialisation that
// opens a connection and the message and acknowledgement packets after it. Every unit travels
// behind a little-endian uint16 length word. No socket in here, so the codec is tested and fuzzed
// with byte vectors.

#include <SupportDefs.h>
#include <string>
#include <vector>

const uint16 PEER_MESSAGE = 2030;
const uint16 PEER_ACK = 2010;
const uint32 kPeerVersion = 3;
const uint16 kChannelInitLength = 26;
// A packet is this long besides its text and the text's NUL.
const size_t kPeerPacketFixed = 39;
// What follows the text: two addresses, port, flag, status and sequence.
const size_t kPeerTrailer = 21;
// No genuine unit comes near this; a longer announced length is a broken or hostile peer.
const uint16 kMaxPeerUnit = 8192;

struct VeskChannelInit {
	uint32 uin = 0;
	uint32 ip = 0; // network byte order
	uint16 port = 0;
};

struct VeskPeerFields {
	uint32 uin = 0; // offset 0
	uint16 version = 0;
	uint16 command = 0;
	uint32 uin2 = 0; // offset 10, the sender again
	uint16 type = 0;
	std::string text; // up to its NUL inside the text field
	int32 sequence = 0; // the last four bytes
};

class VeskPeerPacket {
public:
	// The 26-byte block itself, without its length word.
	static std::vector<uint8> ChannelInit(uint32 uin, int32 ip, uint16 port);
	// False unless the block is 26 bytes and starts with 0xFF.
	static bool ParseChannelInit(const uint8* data, size_t size, VeskChannelInit* out);

	// A message or acknowledgement; text may be NULL for the empty text.
	static std::vector<uint8> Packet(uint32 uin, int32 ip, uint16 port, uint16 command, uint16 type,
		uint16 status, uint8 flag, int32 sequence, const char* text);
	// False when the body is too short for the fixed fields.
	static bool Parse(const uint8* data, size_t size, VeskPeerFields* out);

	// The unit behind its length word, ready for one send.
	static std::vector<uint8> Frame(const std::vector<uint8>& unit);
};

#endif // VESK_PEER_PACKET_H
