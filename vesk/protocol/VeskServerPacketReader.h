#ifndef VESK_SERVER_PACKET_READER_H
#define VESK_SERVER_PACKET_READER_H

// A version-3 packet from the login server, read field by field at the offsets the server's
// builders write (ServerPacketLayout.h). Each reader checks the fields it returns against the
// packet's size and says false rather than read past it or make up a zero, so the session drops
// a short packet instead of acting on it. Texts come as the network sent them, without their NUL;
// converting them is the session's business.

#include "VeskPacket.h"

#include <string>
#include <vector>

struct UserOnlineFields {
	uint32 uin = 0;
	// The real address, in network byte order as the server sent it: the one to connect to.
	uint32 ip = 0;
	uint16 tcpPort = 0;
	uint8 connectionFlag = 0;
	// The low half of the status word: the status itself, without the flags above it.
	uint16 status = 0;
};

struct StatusUpdateFields {
	uint32 uin = 0;
	uint16 status = 0; // the low half, as in UserOnlineFields
};

struct UserFoundFields {
	// The search it answers, from the header's second sequence field.
	uint16 searchId = 0;
	uint32 uin = 0;
	std::string nick;
	std::string first;
	std::string last;
	std::string email;
	// The user may be added without asking for authorisation.
	bool allow = false;
};

// A message relayed at once or kept for us while we were away.
struct RelayedMessageFields {
	uint32 from = 0;
	uint16 type = 0;
	// Up to its NUL, or to the end of the packet when the NUL is missing; may hold 0xFE separators.
	std::string text;
};

struct MultiPacketFields {
	// The parts that lie wholly inside the packet, in order, at most as many as it counts.
	std::vector<VeskPacket> parts;
	// A part claimed more bytes than are left: it and everything behind it are left out.
	bool cut = false;
};

class VeskServerPacketReader {
public:
	explicit VeskServerPacketReader(const VeskPacket& packet);

	bool ReadUserOnline(UserOnlineFields* out) const;
	bool ReadUserOffline(uint32* uin) const;
	bool ReadStatusUpdate(StatusUpdateFields* out) const;
	bool ReadUserFound(UserFoundFields* out) const;
	// The search that ended; the header holds all the client reads.
	bool ReadSearchDone(uint16* searchId) const;
	// SERVER_INSTANT_MESSAGE and SERVER_RECEIVE_MESSAGE: the same fields at different offsets.
	bool ReadInstantMessage(RelayedMessageFields* out) const;
	bool ReadReceiveMessage(RelayedMessageFields* out) const;
	bool ReadMultiPacket(MultiPacketFields* out) const;

private:
	bool _Holds(unsigned offset, unsigned length) const;
	bool _ReadMessage(
		unsigned fromAt, unsigned typeAt, unsigned textAt, RelayedMessageFields* out) const;

	const VeskPacket& fPacket;
};

#endif // VESK_SERVER_PACKET_READER_H
