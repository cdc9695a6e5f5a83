#ifndef VESK_PACKET_H
#define VESK_PACKET_H

// One UDP datagram exchanged with the ICQ login server: the client sends version-4 packets, the
// server answers in version 3. The class is a pure codec: header accessors, the check code, the
// version-4 encryption and a builder for every client command. Numbering and sending belong to
// VeskServer.

#include "MessageTypes.h"

#include <SupportDefs.h>
#include <string>
#include <vector>

// Client commands (uint16 at offset 6 of a version-4 packet).
const uint16 CLIENT_ACK = 0x000A;
const uint16 CLIENT_MESSAGE = 0x010E;
const uint16 CLIENT_LOGIN = 0x03E8;
const uint16 CLIENT_CONTACT_LIST = 0x0406;
const uint16 CLIENT_SEARCH_UIN = 0x041A;
const uint16 CLIENT_SEARCH_USER = 0x0424;
const uint16 CLIENT_KEEP_ALIVE = 0x042E;
const uint16 CLIENT_LOGOUT = 0x0438;
const uint16 CLIENT_ALL_MSG_RECEIVED = 0x0442;
const uint16 CLIENT_AFTER_LOGIN_1 = 0x044C;
const uint16 CLIENT_NEW_USER_MESSAGE = 0x0456;
const uint16 CLIENT_STATUS = 0x04D8;
const uint16 CLIENT_AFTER_LOGIN_2 = 0x0528;
const uint16 CLIENT_ADD_CONTACT = 0x053C;

// Server commands (uint16 at offset 2 of a version-3 packet).
const uint16 SERVER_ACK = 0x000A;
const uint16 SERVER_GO_AWAY = 0x0028;
const uint16 SERVER_LOGIN_REPLY = 0x005A;
const uint16 SERVER_LOGIN_FAILED = 0x0064;
const uint16 SERVER_USER_ONLINE = 0x006E;
const uint16 SERVER_USER_OFFLINE = 0x0078;
const uint16 SERVER_USER_FOUND = 0x008C;
const uint16 SERVER_SEARCH_DONE = 0x00A0;
const uint16 SERVER_RECEIVE_MESSAGE = 0x00DC;
const uint16 SERVER_ALL_MSG_SENT = 0x00E6;
// The server does not know this session (it restarted, or dropped us): log in again.
const uint16 SERVER_NOT_CONNECTED = 0x00F0;
const uint16 SERVER_TRY_AGAIN = 0x00FA;
const uint16 SERVER_INSTANT_MESSAGE = 0x0104;
const uint16 SERVER_STATUS_UPDATE = 0x01A4;
const uint16 SERVER_MULTI_PACKET = 0x0212;
const uint16 SERVER_SILENT_540 = 0x021C;

const int32 kClientHeaderSize = 20;
const int32 kServerHeaderSize = 16;
// The contact list count is one signed byte.
const int32 kMaxContactsPerPacket = 127;

class VeskPacket {
public:
	VeskPacket();
	VeskPacket(const void* data, unsigned size);
	virtual ~VeskPacket();

	// The byte buffer the protocol code uses.
	unsigned
	Size() const
	{
		return static_cast<unsigned>(fData.size());
	}

	void SetSize(unsigned size);
	// Contiguous bytes from offset; *size receives how many lie behind it. Null past the end.
	uint8* DataBlock(unsigned offset, unsigned* size);
	const uint8* DataBlock(unsigned offset, unsigned* size) const;
	// Both copy only what lies inside the current size and return the number of bytes copied.
	unsigned Read(unsigned offset, char* buffer, unsigned length) const;
	unsigned Write(unsigned offset, const char* buffer, unsigned length);

	// Little-endian fields; a field not wholly inside the packet reads as 0 and is not written.
	uint8 ReadUInt8(unsigned offset) const;
	uint16 ReadUInt16(unsigned offset) const;
	uint32 ReadUInt32(unsigned offset) const;
	void WriteUInt8(unsigned offset, uint8 value);
	void WriteUInt16(unsigned offset, uint16 value);
	void WriteUInt32(unsigned offset, uint32 value);

	// Received server packets.
	int16 GetVersion();
	uint16 GetCommand();
	uint16 GetSequence() const;
	// The client's own packets, before encryption.
	uint16 GetV4Command() const;
	uint16 GetV4Sequence() const;

	uint32 CalcChecksum() const;
	void EncDecV4Packet();
	void CreateIcqHeader(uint16 command, uint32 uin, int32 sequence);

	// Builders: each sets the size, writes the body, then the header (check code last).
	void CreateCommandPacket(uint16 command, uint32 uin, int32 sequence);
	void CreateLoginPacket(
		uint32 uin, const char* password, uint16 tcpPort, int32 ip, int32 status, int32 sequence);
	void CreateLogoutPacket(uint32 uin, int32 sequence);
	void CreateStatusPacket(int32 status, uint32 uin, int32 sequence);
	void CreateMessagePacket(uint32 recipient, uint32 uin, const char* text, int32 sequence);
	void CreateUrlPacket(
		uint32 recipient, uint32 uin, const char* url, const char* description, int32 sequence);
	void CreateContactPacket(int8 count, const uint32* uins, uint32 uin, int32 sequence);
	void CreateNewUserPacket(
		uint32 recipient, uint32 uin, const char* text, int16 type, int32 sequence);
	void CreateAddContactPacket(uint32 contact, uint32 uin, int32 sequence);
	void CreateSearchUINPacket(uint32 sought, uint32 uin, int16 searchId, int32 sequence);
	void CreateSearchUserPacket(const char* nick, const char* first, const char* last,
		const char* email, uint32 uin, int16 searchId, int32 sequence);

	// The hex dump of the packet, 16 bytes a line. The password of a client login packet is
	// shown as "0x** " so that no trace ever carries it.
	std::string DumpText() const;

	// The true byte of the protocol's key table at index.
	static uint8 KeyByte(uint8 index);

private:
	void _WriteHeader(uint16 command, uint32 uin, uint32 sequenceField);
	void _WriteTyped(
		uint16 command, uint32 recipient, uint32 uin, const char* text, int16 type, int32 sequence);
	unsigned _WriteCounted(unsigned offset, const char* text, unsigned length);
	bool _IsClientLogin() const;

	std::vector<uint8> fData;
	int16 fVersion;
};

#endif // VESK_PACKET_H
