/*
 * Decodes a client's datagram and hands out its fields. SetTo must come first and return kValid,
 * since the getters and readers take their bytes from the packet it decrypted. Fixed fields are
 * read at set offsets, and the body starts at offset 20. Counted texts carry a 16-bit length that
 * includes their NUL, and that length is checked against the packet's size before the text is
 * touched.
 */
#include "VeskClientPacket.h"

#include <cstring>

VeskClientPacket::Result
VeskClientPacket::SetTo(const uint8* data, unsigned size)
{
	// Reuses the buffer: a shard decodes into the same packet all day.
	fPacket.SetSize(size);
	fPacket.Write(0, reinterpret_cast<const char*>(data), size);
	if (size < static_cast<unsigned>(kClientHeaderSize))
		return kTooShort;
	// The version is read before decryption, so it travels in the clear. The check code comes last
	// because it is computed over the decrypted bytes.
	if (fPacket.ReadUInt16(0) != 4)
		return kWrongVersion;
	fPacket.EncDecV4Packet();
	if (fPacket.CalcChecksum() != fPacket.ReadUInt32(16))
		return kBadCheckCode;
	return kValid;
}

uint16
VeskClientPacket::Command() const
{
	return fPacket.GetV4Command();
}

uint16
VeskClientPacket::Sequence() const
{
	return fPacket.GetV4Sequence();
}

uint32
VeskClientPacket::SequenceField() const
{
	return fPacket.ReadUInt32(8);
}

uint16
VeskClientPacket::SearchId() const
{
	return fPacket.ReadUInt16(10);
}

uint32
VeskClientPacket::UIN() const
{
	return fPacket.ReadUInt32(12);
}

bool
VeskClientPacket::ReadLogin(LoginFields* out) const
{
	// Everything behind the password moves with its length: the status follows it.
	unsigned size = fPacket.Size();
	if (size < 30)
		return false;
	unsigned counted = fPacket.ReadUInt16(28);
	// A zero count is refused because counted - 1 would wrap around below. A password of 8
	// characters has a count of 9, so the packet needs at least 64 bytes; the status then lies at
	// 48 to 51, well inside.
	if (counted == 0 || 55 + counted > size)
		return false;
	out->time = fPacket.ReadUInt32(20);
	out->tcpPort = fPacket.ReadUInt16(24);
	unsigned available = 0;
	const uint8* password = fPacket.DataBlock(30, &available);
	out->password.assign(reinterpret_cast<const char*>(password),
		strnlen(reinterpret_cast<const char*>(password), counted - 1));
	unsigned behind = 30 + counted;
	// Copied byte for byte, which keeps the address in network order; a number read would not
	// promise that.
	memcpy(&out->ip, fPacket.DataBlock(behind + 4, &available), 4);
	out->connectionFlag = fPacket.ReadUInt8(behind + 8);
	out->status = fPacket.ReadUInt32(behind + 9);
	return true;
}

bool
VeskClientPacket::ReadMessage(ClientMessageFields* out) const
{
	unsigned size = fPacket.Size();
	if (size < 28)
		return false;
	unsigned counted = fPacket.ReadUInt16(26);
	if (28 + counted > size)
		return false;
	out->recipient = fPacket.ReadUInt32(20);
	out->type = fPacket.ReadUInt16(24);
	out->text.clear();
	// A count of 0 is allowed and gives an empty text. "hi" has a count of 3 and needs a packet of
	// at least 31 bytes.
	if (counted > 0) {
		unsigned available = 0;
		const char* text = reinterpret_cast<const char*>(fPacket.DataBlock(28, &available));
		out->text.assign(text, strnlen(text, counted - 1));
	}
	return true;
}

bool
VeskClientPacket::ReadStatus(uint32* status) const
{
	if (fPacket.Size() < 24)
		return false;
	*status = fPacket.ReadUInt32(20);
	return true;
}

bool
VeskClientPacket::ReadUIN(uint32* uin) const
{
	if (fPacket.Size() < 24)
		return false;
	*uin = fPacket.ReadUInt32(20);
	return true;
}

bool
VeskClientPacket::ReadContactList(std::vector<uint32>* uins) const
{
	if (fPacket.Size() < 21)
		return false;
	unsigned count = fPacket.ReadUInt8(20);
	// Three contacts need 21 + 12 = 33 bytes. The list is cleared only after this check, so a
	// refused packet leaves it unchanged.
	if (21 + 4 * count > fPacket.Size())
		return false;
	uins->clear();
	for (unsigned i = 0; i < count; i++)
		uins->push_back(fPacket.ReadUInt32(21 + 4 * i));
	return true;
}

bool
VeskClientPacket::ReadSearchUser(SearchFields* out) const
{
	unsigned offset = 20;
	// The four texts lie one behind the other, and each call moves the offset to the next. The
	// first bad one stops the chain with the earlier fields already filled, so out counts only on
	// true.
	return _ReadCounted(&offset, &out->nick) && _ReadCounted(&offset, &out->first)
		&& _ReadCounted(&offset, &out->last) && _ReadCounted(&offset, &out->email);
}

bool
VeskClientPacket::_ReadCounted(unsigned* offset, std::string* text) const
{
	unsigned size = fPacket.Size();
	if (*offset + 2 > size)
		return false;
	unsigned counted = fPacket.ReadUInt16(*offset);
	if (*offset + 2 + counted > size)
		return false;
	text->clear();
	if (counted > 0) {
		unsigned available = 0;
		const char* bytes =
			reinterpret_cast<const char*>(fPacket.DataBlock(*offset + 2, &available));
		text->assign(bytes, strnlen(bytes, counted - 1));
	}
	*offset += 2 + counted;
	return true;
}
