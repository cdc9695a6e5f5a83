#ifndef VESK_SERVER_PACKET_H
#define VESK_SERVER_PACKET_H

// The login server's side of the codec: builders for the version-3 packets it sends. Header:
// version 3, command, sequence, second sequence (the search identifier in search replies), the
// recipient's UIN and four zero bytes; the body begins at offset 16. Every field lies where
// ServerPacketLayout.h, which the client's readers share, says. Like the client's builders each
// sets the size, then writes body and header. Packets travel unencrypted.

#include "VeskPacket.h"

#include <ctime>
#include <string>

const uint16 SERVER_NEW_UIN = 0x0046;
// Registration of a new user over the network (off unless the server is told otherwise).
const uint16 CLIENT_REGISTER = 0x03FC;

class VeskServerPacket : public VeskPacket {
public:
	// The sequence is patched in when the packet is numbered for sending.
	static void SetSequence(uint8* bytes, uint16 sequence);

	// Header-only replies: acknowledgement, login reply and failure, go-away, all messages sent,
	// try again.
	void CreateHeaderPacket(uint16 command, uint16 sequence, uint32 to, uint16 sequence2 = 0);
	void CreateUserOnlinePacket(uint32 uin, uint32 ipNetworkOrder, uint16 tcpPort, uint8 flag,
		uint32 status, uint16 sequence, uint32 to);
	void CreateUserOfflinePacket(uint32 uin, uint16 sequence, uint32 to);
	void CreateStatusUpdatePacket(uint32 uin, uint32 status, uint16 sequence, uint32 to);
	// allow: the user may be added without authorisation (the byte the client reads as "allow").
	void CreateUserFoundPacket(uint16 searchId, uint32 uin, const std::string& nick,
		const std::string& first, const std::string& last, const std::string& email, bool allow,
		uint16 sequence, uint32 to);
	void CreateSearchDonePacket(uint16 searchId, uint16 sequence, uint32 to);
	void CreateInstantMessagePacket(
		uint32 from, uint16 type, const std::string& text, uint16 sequence, uint32 to);
	// A stored message carries when it was sent (UTC year, month, day, hour, minute).
	void CreateReceiveMessagePacket(
		uint32 from, uint16 type, const std::string& text, time_t sent, uint16 sequence, uint32 to);
	void CreateNewUINPacket(uint32 uin, uint16 sequence);

	// The largest datagram the client reads; longer ones it cuts.
	static const unsigned kClientReceiveLimit = 1024;

private:
	void _WriteHeader(uint16 command, uint16 sequence, uint16 sequence2, uint32 to);
	unsigned _WriteCounted(unsigned offset, const std::string& text);
};

#endif // VESK_SERVER_PACKET_H
