/*
 * Builds each outgoing packet in place at fixed offsets. A builder sets the exact size first,
 * fills the body from byte 16 and leaves bytes 0 to 15 to _WriteHeader. Texts go through
 * _WriteCounted, whose returned offset tells where the next field starts, so the size a builder
 * computes has to agree with what that method writes. SetSequence can later renumber the finished
 * bytes without a rebuild.
 */
#include "VeskServerPacket.h"

#include <cstring>

void
VeskServerPacket::SetSequence(uint8* bytes, uint16 sequence)
{
	// Low byte first: 0x1234 is stored as 34 12. The buffer must hold at least 6 bytes.
	bytes[4] = sequence & 0xFF;
	bytes[5] = sequence >> 8;
}

void
VeskServerPacket::CreateHeaderPacket(uint16 command, uint16 sequence, uint32 to, uint16 sequence2)
{
	SetSize(kServerHeaderSize);
	_WriteHeader(command, sequence, sequence2, to);
}

void
VeskServerPacket::CreateUserOnlinePacket(uint32 uin, uint32 ipNetworkOrder, uint16 tcpPort,
	uint8 flag, uint32 status, uint16 sequence, uint32 to)
{
	// The 25 body bytes are UIN, address, port, address again (4 each), a one-byte flag, then
	// status and a zero field (4 each). The single flag byte is why the status sits at the odd
	// offset 33.
	SetSize(kServerHeaderSize + 25);
	WriteUInt32(16, uin);
	// The address twice, as the protocol's servers did: seen from outside and the real one. The
	// client connects to the second.
	Write(20, reinterpret_cast<const char*>(&ipNetworkOrder), 4);
	// The 16-bit port fills a four-byte field, so the second address starts at 28.
	WriteUInt32(24, tcpPort);
	Write(28, reinterpret_cast<const char*>(&ipNetworkOrder), 4);
	WriteUInt8(32, flag);
	WriteUInt32(33, status);
	WriteUInt32(37, 0);
	_WriteHeader(SERVER_USER_ONLINE, sequence, 0, to);
}

void
VeskServerPacket::CreateUserOfflinePacket(uint32 uin, uint16 sequence, uint32 to)
{
	SetSize(kServerHeaderSize + 4);
	WriteUInt32(16, uin);
	_WriteHeader(SERVER_USER_OFFLINE, sequence, 0, to);
}

void
VeskServerPacket::CreateStatusUpdatePacket(uint32 uin, uint32 status, uint16 sequence, uint32 to)
{
	SetSize(kServerHeaderSize + 8);
	WriteUInt32(16, uin);
	WriteUInt32(20, status);
	_WriteHeader(SERVER_STATUS_UPDATE, sequence, 0, to);
}

void
VeskServerPacket::CreateUserFoundPacket(uint16 searchId, uint32 uin, const std::string& nick,
	const std::string& first, const std::string& last, const std::string& email, bool allow,
	uint16 sequence, uint32 to)
{
	// Each string costs 3 bytes beyond its text, two for the count and one for the NUL; the UIN
	// adds 4 and the allow byte 1. With the nick "ann" and the rest empty that is 16 + 4 + 12 + 3
	// + 1 = 36, and the allow byte lands at 35, the last one.
	SetSize(static_cast<unsigned>(kServerHeaderSize + 4 + 4 * 3 + nick.size() + first.size()
		+ last.size() + email.size() + 1));
	WriteUInt32(16, uin);
	unsigned offset = 20;
	offset = _WriteCounted(offset, nick);
	offset = _WriteCounted(offset, first);
	offset = _WriteCounted(offset, last);
	offset = _WriteCounted(offset, email);
	WriteUInt8(offset, allow ? 1 : 0);
	_WriteHeader(SERVER_USER_FOUND, sequence, searchId, to);
}

void
VeskServerPacket::CreateSearchDonePacket(uint16 searchId, uint16 sequence, uint32 to)
{
	SetSize(kServerHeaderSize + 1);
	// No more results waiting: the protocol's servers set this byte when they cut a long list.
	WriteUInt8(16, 0);
	_WriteHeader(SERVER_SEARCH_DONE, sequence, searchId, to);
}

void
VeskServerPacket::CreateInstantMessagePacket(
	uint32 from, uint16 type, const std::string& text, uint16 sequence, uint32 to)
{
	// The 24 bytes cover the header, the sender, the type and the text's count; the extra one is
	// the NUL. The text "hi" gives 27 bytes.
	SetSize(static_cast<unsigned>(kInstantMessageHeader + text.size() + 1));
	WriteUInt32(16, from);
	WriteUInt16(20, type);
	_WriteCounted(22, text);
	_WriteHeader(SERVER_INSTANT_MESSAGE, sequence, 0, to);
}

void
VeskServerPacket::CreateReceiveMessagePacket(
	uint32 from, uint16 type, const std::string& text, time_t sent, uint16 sequence, uint32 to)
{
	SetSize(static_cast<unsigned>(kReceiveMessageHeader + text.size() + 1));
	WriteUInt32(16, from);
	struct tm when = {};
	// Fills the local struct instead of a buffer shared by the process, so several threads can
	// build packets at once.
	gmtime_r(&sent, &when);
	// tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
	WriteUInt16(20, static_cast<uint16>(when.tm_year + 1900));
	WriteUInt8(22, static_cast<uint8>(when.tm_mon + 1));
	WriteUInt8(23, static_cast<uint8>(when.tm_mday));
	WriteUInt8(24, static_cast<uint8>(when.tm_hour));
	WriteUInt8(25, static_cast<uint8>(when.tm_min));
	WriteUInt16(26, type);
	_WriteCounted(28, text);
	_WriteHeader(SERVER_RECEIVE_MESSAGE, sequence, 0, to);
}

void
VeskServerPacket::CreateNewUINPacket(uint32 uin, uint16 sequence)
{
	SetSize(kServerHeaderSize + 4);
	WriteUInt32(16, uin);
	// The new UIN is also the recipient, so it appears in both header and body.
	_WriteHeader(SERVER_NEW_UIN, sequence, 0, uin);
}

void
VeskServerPacket::_WriteHeader(uint16 command, uint16 sequence, uint16 sequence2, uint32 to)
{
	WriteUInt16(0, 3);
	WriteUInt16(2, command);
	WriteUInt16(4, sequence);
	WriteUInt16(6, sequence2);
	WriteUInt32(8, to);
	WriteUInt32(12, 0);
}

// Returns the offset just behind the NUL. An empty text still takes 3 bytes: a count of 1 and the
// NUL.
unsigned
VeskServerPacket::_WriteCounted(unsigned offset, const std::string& text)
{
	WriteUInt16(offset, static_cast<uint16>(text.size() + 1));
	if (!text.empty())
		Write(offset + 2, text.data(), static_cast<unsigned>(text.size()));
	WriteUInt8(offset + 2 + static_cast<unsigned>(text.size()), 0);
	return offset + 2 + static_cast<unsigned>(text.size()) + 1;
}
