/*
 * Builds the packets that the server sends to clients. Each Create method sets the full size
 * first, writes its body at the offsets of its layout and ends with _WriteHeader, which fills in
 * the part all of them share. Texts go through _WriteCounted, whose space must already be part of
 * that size. SetSequence works on finished bytes instead, so a packet can be given another number
 * without being built again.
 */
#include "VeskServerPacket.h"

#include "ServerPacketLayout.h"

#include <cstring>

void
VeskServerPacket::SetSequence(uint8* bytes, uint16 sequence)
{
	// Low byte first: 0x1234 is stored as 0x34, 0x12. This has to match the byte order in which
	// _WriteHeader stores the same field.
	bytes[ServerHeaderLayout::kSequence] = sequence & 0xFF;
	bytes[ServerHeaderLayout::kSequence + 1] = sequence >> 8;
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
	using namespace UserOnlineLayout;
	SetSize(kSize);
	WriteUInt32(kUIN, uin);
	// The address twice, as the protocol's servers did: seen from outside and the real one. The
	// client connects to the second.
	Write(kOutsideIP, reinterpret_cast<const char*>(&ipNetworkOrder), 4);
	WriteUInt32(kTCPPort, tcpPort);
	Write(kRealIP, reinterpret_cast<const char*>(&ipNetworkOrder), 4);
	WriteUInt8(kConnectionFlag, flag);
	WriteUInt32(kStatus, status);
	WriteUInt32(kUnknown, 0);
	_WriteHeader(SERVER_USER_ONLINE, sequence, 0, to);
}

void
VeskServerPacket::CreateUserOfflinePacket(uint32 uin, uint16 sequence, uint32 to)
{
	SetSize(UserOfflineLayout::kSize);
	WriteUInt32(UserOfflineLayout::kUIN, uin);
	_WriteHeader(SERVER_USER_OFFLINE, sequence, 0, to);
}

void
VeskServerPacket::CreateStatusUpdatePacket(uint32 uin, uint32 status, uint16 sequence, uint32 to)
{
	SetSize(StatusUpdateLayout::kSize);
	WriteUInt32(StatusUpdateLayout::kUIN, uin);
	WriteUInt32(StatusUpdateLayout::kStatus, status);
	_WriteHeader(SERVER_STATUS_UPDATE, sequence, 0, to);
}

void
VeskServerPacket::CreateUserFoundPacket(uint16 searchId, uint32 uin, const std::string& nick,
	const std::string& first, const std::string& last, const std::string& email, bool allow,
	uint16 sequence, uint32 to)
{
	using namespace UserFoundLayout;
	// Each text behind its length and before its NUL, then the allow byte.
	SetSize(static_cast<unsigned>(
		kTexts + kTextCount * 3 + nick.size() + first.size() + last.size() + email.size() + 1));
	// The size above allows 3 bytes for each text besides its characters: 2 for the length and 1
	// for the NUL. A new text needs both its share there and a call here, in the order the client
	// reads them.
	WriteUInt32(kUIN, uin);
	unsigned offset = kTexts;
	offset = _WriteCounted(offset, nick);
	offset = _WriteCounted(offset, first);
	offset = _WriteCounted(offset, last);
	offset = _WriteCounted(offset, email);
	WriteUInt8(offset, allow ? 1 : 0);
	// The search id travels in the second sequence field, which the packets that answer no search
	// set to 0.
	_WriteHeader(SERVER_USER_FOUND, sequence, searchId, to);
}

void
VeskServerPacket::CreateSearchDonePacket(uint16 searchId, uint16 sequence, uint32 to)
{
	SetSize(SearchDoneLayout::kSize);
	// No more results waiting: the protocol's servers set this byte when they cut a long list.
	WriteUInt8(SearchDoneLayout::kMore, 0);
	_WriteHeader(SERVER_SEARCH_DONE, sequence, searchId, to);
}

void
VeskServerPacket::CreateInstantMessagePacket(
	uint32 from, uint16 type, const std::string& text, uint16 sequence, uint32 to)
{
	using namespace InstantMessageLayout;
	// The size counts from kText, while _WriteCounted puts the characters 2 bytes behind
	// kTextLength. The two offsets must therefore stay 2 apart.
	SetSize(static_cast<unsigned>(kText + text.size() + 1));
	WriteUInt32(kFrom, from);
	WriteUInt16(kType, type);
	_WriteCounted(kTextLength, text);
	_WriteHeader(SERVER_INSTANT_MESSAGE, sequence, 0, to);
}

void
VeskServerPacket::CreateReceiveMessagePacket(
	uint32 from, uint16 type, const std::string& text, time_t sent, uint16 sequence, uint32 to)
{
	using namespace ReceiveMessageLayout;
	SetSize(static_cast<unsigned>(kText + text.size() + 1));
	WriteUInt32(kFrom, from);
	struct tm when = {};
	// The time is sent in UTC, whatever the server's time zone. struct tm counts years from 1900
	// and months from 0, so January 2024 is held as 124 and 0 and goes out as 2024 and 1.
	gmtime_r(&sent, &when);
	WriteUInt16(kYear, static_cast<uint16>(when.tm_year + 1900));
	WriteUInt8(kMonth, static_cast<uint8>(when.tm_mon + 1));
	WriteUInt8(kDay, static_cast<uint8>(when.tm_mday));
	WriteUInt8(kHour, static_cast<uint8>(when.tm_hour));
	WriteUInt8(kMinute, static_cast<uint8>(when.tm_min));
	WriteUInt16(kType, type);
	_WriteCounted(kTextLength, text);
	_WriteHeader(SERVER_RECEIVE_MESSAGE, sequence, 0, to);
}

void
VeskServerPacket::CreateNewUINPacket(uint32 uin, uint16 sequence)
{
	SetSize(NewUINLayout::kSize);
	WriteUInt32(NewUINLayout::kUIN, uin);
	// The new number is also the recipient.
	_WriteHeader(SERVER_NEW_UIN, sequence, 0, uin);
}

// Needs the packet to have its size already. Body and header do not overlap, so their order does
// not matter otherwise.
void
VeskServerPacket::_WriteHeader(uint16 command, uint16 sequence, uint16 sequence2, uint32 to)
{
	using namespace ServerHeaderLayout;
	WriteUInt16(kVersion, 3);
	WriteUInt16(kCommand, command);
	WriteUInt16(kSequence, sequence);
	WriteUInt16(kSecondSequence, sequence2);
	WriteUInt32(kRecipient, to);
	WriteUInt32(kReserved, 0);
}

// Writes length, characters and NUL, and returns the offset behind them. "bob" stores a length of
// 4 and moves the offset by 6; an empty text stores 1 and moves it by 3. The length field has 16
// bits, so a text may have at most 65534 bytes.
unsigned
VeskServerPacket::_WriteCounted(unsigned offset, const std::string& text)
{
	WriteUInt16(offset, static_cast<uint16>(text.size() + 1));
	if (!text.empty())
		Write(offset + 2, text.data(), static_cast<unsigned>(text.size()));
	WriteUInt8(offset + 2 + static_cast<unsigned>(text.size()), 0);
	return offset + 2 + static_cast<unsigned>(text.size()) + 1;
}
