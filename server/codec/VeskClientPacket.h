#ifndef VESK_CLIENT_PACKET_H
#define VESK_CLIENT_PACKET_H

// A version-4 client packet as the login server receives it: decrypted and its check code
// verified, then read field by field. Every reader checks the body against the packet's size and
// says false rather than read past it, so a short or lying packet can be dropped and counted.

#include "VeskPacket.h"

#include <string>
#include <vector>

struct LoginFields {
	uint32 time = 0; // the client's clock, seconds since the epoch; tells a repeat from a new login
	uint16 tcpPort = 0;
	std::string password;
	uint32 ip = 0; // network byte order, as the client's socket layer gave it
	uint8 connectionFlag = 0;
	uint32 status = 0;
};

// What a client sends as CLIENT_MESSAGE or CLIENT_NEW_USER_MESSAGE, as the server relays it.
struct ClientMessageFields {
	uint32 recipient = 0;
	uint16 type = 0;
	std::string text; // without its NUL; may hold 0xFE separators
};

struct SearchFields {
	std::string nick;
	std::string first;
	std::string last;
	std::string email;
};

class VeskClientPacket {
public:
	enum Result {
		kValid,
		kTooShort, // less than a header
		kWrongVersion,
		kBadCheckCode
	};

	// Decrypts a copy of the datagram and verifies it; the fields below read the clear bytes.
	Result SetTo(const uint8* data, unsigned size);

	const VeskPacket&
	Packet() const
	{
		return fPacket;
	}

	uint16 Command() const;
	// Bytes 8-9: the number the acknowledgement echoes.
	uint16 Sequence() const;
	// Bytes 8-11: the client's whole counter, or for searches its low byte and the search id.
	uint32 SequenceField() const;
	uint16 SearchId() const;
	uint32 UIN() const;

	bool ReadLogin(LoginFields* out) const;
	// CLIENT_MESSAGE and CLIENT_NEW_USER_MESSAGE share one layout.
	bool ReadMessage(ClientMessageFields* out) const;
	// CLIENT_STATUS.
	bool ReadStatus(uint32* status) const;
	// CLIENT_ADD_CONTACT and CLIENT_SEARCH_UIN: one UIN at offset 20.
	bool ReadUIN(uint32* uin) const;
	bool ReadContactList(std::vector<uint32>* uins) const;
	bool ReadSearchUser(SearchFields* out) const;

private:
	// A counted string at offset: its bytes up to the NUL, and the offset behind it.
	bool _ReadCounted(unsigned* offset, std::string* text) const;

	VeskPacket fPacket;
};

#endif // VESK_CLIENT_PACKET_H
