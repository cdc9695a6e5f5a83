/*
 * Decodes login-server packets into plain structs without trusting any length the packet states.
 * Each public reader first asks _Holds whether the bytes it needs are inside the packet, then
 * copies them out through fPacket. Fixed layouts need one such check; packets with length-prefixed
 * parts are walked with a running position that is checked again at every step. The two message
 * readers differ only in the offsets they pass to _ReadMessage.
 */
#include "VeskServerPacketReader.h"

#include "ServerPacketLayout.h"

#include <cstring>

// Only a reference is kept, so the packet must outlive the reader.
VeskServerPacketReader::VeskServerPacketReader(const VeskPacket& packet) :
	fPacket(packet)
{
}

bool
VeskServerPacketReader::ReadUserOnline(UserOnlineFields* out) const
{
	using namespace UserOnlineLayout;
	// The status is the last field read; the bytes behind it are not needed.
	if (!_Holds(kStatus, 2))
		return false;
	out->uin = fPacket.ReadUInt32(kUIN);
	// Copied as bytes: the address stays in network byte order.
	fPacket.Read(kRealIP, reinterpret_cast<char*>(&out->ip), sizeof(out->ip));
	out->tcpPort = fPacket.ReadUInt16(kTCPPort);
	out->connectionFlag = fPacket.ReadUInt8(kConnectionFlag);
	out->status = fPacket.ReadUInt16(kStatus);
	return true;
}

bool
VeskServerPacketReader::ReadUserOffline(uint32* uin) const
{
	if (!_Holds(UserOfflineLayout::kUIN, 4))
		return false;
	*uin = fPacket.ReadUInt32(UserOfflineLayout::kUIN);
	return true;
}

bool
VeskServerPacketReader::ReadStatusUpdate(StatusUpdateFields* out) const
{
	using namespace StatusUpdateLayout;
	if (!_Holds(kStatus, 2))
		return false;
	out->uin = fPacket.ReadUInt32(kUIN);
	out->status = fPacket.ReadUInt16(kStatus);
	return true;
}

// The four texts lie back to back, each behind a two-byte length, so the allow byte can only be
// found by walking them. On false the texts read so far have already been overwritten, while
// searchId, uin and allow are untouched.
bool
VeskServerPacketReader::ReadUserFound(UserFoundFields* out) const
{
	using namespace UserFoundLayout;
	if (!_Holds(kUIN, 4))
		return false;
	std::string* texts[kTextCount] = { &out->nick, &out->first, &out->last, &out->email };
	unsigned position = kTexts;
	for (std::string* text : texts) {
		if (!_Holds(position, 2))
			return false;
		unsigned length = fPacket.ReadUInt16(position);
		if (!_Holds(position + 2, length))
			return false;
		text->clear();
		// A zero length may leave position + 2 at the packet's very end, so no block is fetched
		// for it.
		if (length > 0) {
			const char* start =
				reinterpret_cast<const char*>(fPacket.DataBlock(position + 2, nullptr));
			text->assign(start, strnlen(start, length));
		}
		// Advances by the stated length even if the text stopped at an earlier NUL: a length of 5
		// holding "Anna" and its NUL moves on 7 bytes.
		position += 2 + length;
	}
	if (!_Holds(position, 1))
		return false;
	out->searchId = fPacket.ReadUInt16(ServerHeaderLayout::kSecondSequence);
	out->uin = fPacket.ReadUInt32(kUIN);
	out->allow = fPacket.ReadUInt8(position) != 0;
	return true;
}

bool
VeskServerPacketReader::ReadSearchDone(uint16* searchId) const
{
	if (!_Holds(0, kServerHeaderSize))
		return false;
	*searchId = fPacket.ReadUInt16(ServerHeaderLayout::kSecondSequence);
	return true;
}

bool
VeskServerPacketReader::ReadInstantMessage(RelayedMessageFields* out) const
{
	using namespace InstantMessageLayout;
	return _ReadMessage(kFrom, kType, kText, out);
}

bool
VeskServerPacketReader::ReadReceiveMessage(RelayedMessageFields* out) const
{
	using namespace ReceiveMessageLayout;
	return _ReadMessage(kFrom, kType, kText, out);
}

// False only when the count byte itself is missing; a damaged tail still returns true with the
// whole parts before it. With a count of 3, two whole parts and one stray byte, the loop ends with
// two parts and cut stays false, because no length could be read.
bool
VeskServerPacketReader::ReadMultiPacket(MultiPacketFields* out) const
{
	using namespace MultiPacketLayout;
	if (!_Holds(kCount, 1))
		return false;
	out->parts.clear();
	out->cut = false;
	unsigned count = fPacket.ReadUInt8(kCount);
	unsigned position = kParts;
	// A count larger than the parts ends with the last whole one.
	for (unsigned i = 0; i < count && _Holds(position, 2); i++) {
		unsigned length = fPacket.ReadUInt16(position);
		if (!_Holds(position + 2, length)) {
			out->cut = true;
			break;
		}
		out->parts.emplace_back(fPacket.DataBlock(position + 2, nullptr), length);
		position += 2 + length;
	}
	return true;
}

bool
VeskServerPacketReader::_Holds(unsigned offset, unsigned length) const
{
	// Subtracting after the first test avoids unsigned wrap-around. In a packet of 10 bytes,
	// offset 8 with length 2 fits and length 3 does not; offset 12 is refused before 10 - 12 is
	// computed.
	return offset <= fPacket.Size() && length <= fPacket.Size() - offset;
}

bool
VeskServerPacketReader::_ReadMessage(
	unsigned fromAt, unsigned typeAt, unsigned textAt, RelayedMessageFields* out) const
{
	// The text's own length is not trusted: the text runs to its NUL inside the packet, or to the
	// end when the NUL is missing. Only the fields before it must be whole.
	if (!_Holds(0, textAt))
		return false;
	out->from = fPacket.ReadUInt32(fromAt);
	out->type = fPacket.ReadUInt16(typeAt);
	unsigned available = 0;
	const uint8* start = fPacket.DataBlock(textAt, &available);
	out->text.clear();
	if (start != nullptr)
		out->text.assign(reinterpret_cast<const char*>(start),
			strnlen(reinterpret_cast<const char*>(start), available));
	return true;
}
