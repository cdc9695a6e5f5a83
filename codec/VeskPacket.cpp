#include "VeskPacket.h"

#include "ServerPacketLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The protocol's own key table for the version-4 check code and encryption, as the server knows
// it. Stored as the true values; nothing is gained by hiding a table every client carries.
// clang-format off
const uint8 kKeyTable[256] = {
	0x0a, 0x5b, 0x31, 0x5d, 0x20, 0x59, 0x6f, 0x75, 0x20, 0x63, 0x61, 0x6e, 0x20, 0x6d, 0x6f, 0x64,
	0x69, 0x66, 0x79, 0x20, 0x74, 0x68, 0x65, 0x20, 0x73, 0x6f, 0x75, 0x6e, 0x64, 0x73, 0x20, 0x49,
	0x43, 0x51, 0x20, 0x6d, 0x61, 0x6b, 0x65, 0x73, 0x2e, 0x20, 0x4a, 0x75, 0x73, 0x74, 0x20, 0x73,
	0x65, 0x6c, 0x65, 0x63, 0x74, 0x20, 0x22, 0x53, 0x6f, 0x75, 0x6e, 0x64, 0x73, 0x22, 0x20, 0x66,
	0x72, 0x6f, 0x6d, 0x20, 0x74, 0x68, 0x65, 0x20, 0x22, 0x70, 0x72, 0x65, 0x66, 0x65, 0x72, 0x65,
	0x6e, 0x63, 0x65, 0x73, 0x2f, 0x6d, 0x69, 0x73, 0x63, 0x22, 0x20, 0x69, 0x6e, 0x20, 0x49, 0x43,
	0x51, 0x20, 0x6f, 0x72, 0x20, 0x66, 0x72, 0x6f, 0x6d, 0x20, 0x74, 0x68, 0x65, 0x20, 0x22, 0x53,
	0x6f, 0x75, 0x6e, 0x64, 0x73, 0x22, 0x20, 0x69, 0x6e, 0x20, 0x74, 0x68, 0x65, 0x20, 0x63, 0x6f,
	0x6e, 0x74, 0x72, 0x6f, 0x6c, 0x20, 0x70, 0x61, 0x6e, 0x65, 0x6c, 0x2e, 0x20, 0x43, 0x72, 0x65,
	0x64, 0x69, 0x74, 0x3a, 0x20, 0x45, 0x72, 0x61, 0x6e, 0x0a, 0x5b, 0x32, 0x5d, 0x20, 0x43, 0x61,
	0x6e, 0x27, 0x74, 0x20, 0x72, 0x65, 0x6d, 0x65, 0x6d, 0x62, 0x65, 0x72, 0x20, 0x77, 0x68, 0x61,
	0x74, 0x20, 0x77, 0x61, 0x73, 0x20, 0x73, 0x61, 0x69, 0x64, 0x3f, 0x20, 0x20, 0x44, 0x6f, 0x75,
	0x62, 0x6c, 0x65, 0x2d, 0x63, 0x6c, 0x69, 0x63, 0x6b, 0x20, 0x6f, 0x6e, 0x20, 0x61, 0x20, 0x75,
	0x73, 0x65, 0x72, 0x20, 0x74, 0x6f, 0x20, 0x67, 0x65, 0x74, 0x20, 0x61, 0x20, 0x64, 0x69, 0x61,
	0x6c, 0x6f, 0x67, 0x20, 0x6f, 0x66, 0x20, 0x61, 0x6c, 0x6c, 0x20, 0x6d, 0x65, 0x73, 0x73, 0x61,
	0x67, 0x65, 0x73, 0x20, 0x73, 0x65, 0x6e, 0x74, 0x20, 0x69, 0x6e, 0x63, 0x6f, 0x6d, 0x69, 0x6e,
};
// clang-format on

const uint32 kKeyMultiplier = 0x66756B65;

// Counted strings carry a uint16 length that includes the NUL.
const unsigned kMaxCountedLength = 0xFFFF;

unsigned
text_length(const char* text)
{
	if (text == NULL)
		return 0;
	size_t length = strlen(text);
	// Longer texts are cut so that the length word, NUL included, still holds them.
	if (length > kMaxCountedLength - 1)
		length = kMaxCountedLength - 1;
	return static_cast<unsigned>(length);
}

// How many of `length` bytes from `offset` lie inside a packet of `size` bytes.
unsigned
span_inside(size_t size, unsigned offset, unsigned length)
{
	if (offset >= size)
		return 0;
	unsigned available = static_cast<unsigned>(size) - offset;
	return length > available ? available : length;
}

} // namespace

VeskPacket::VeskPacket() :
	fVersion(0)
{
}

VeskPacket::VeskPacket(const void* data, unsigned size) :
	fData(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size),
	fVersion(0)
{
}

VeskPacket::~VeskPacket()
{
}

void
VeskPacket::SetSize(unsigned size)
{
	fData.resize(size, 0);
}

uint8*
VeskPacket::DataBlock(unsigned offset, unsigned* size)
{
	if (offset >= fData.size()) {
		if (size != NULL)
			*size = 0;
		return NULL;
	}
	if (size != NULL)
		*size = static_cast<unsigned>(fData.size()) - offset;
	return fData.data() + offset;
}

const uint8*
VeskPacket::DataBlock(unsigned offset, unsigned* size) const
{
	return const_cast<VeskPacket*>(this)->DataBlock(offset, size);
}

unsigned
VeskPacket::Read(unsigned offset, char* buffer, unsigned length) const
{
	length = span_inside(fData.size(), offset, length);
	if (length > 0)
		memcpy(buffer, fData.data() + offset, length);
	return length;
}

unsigned
VeskPacket::Write(unsigned offset, const char* buffer, unsigned length)
{
	length = span_inside(fData.size(), offset, length);
	if (length > 0)
		memcpy(fData.data() + offset, buffer, length);
	return length;
}

uint8
VeskPacket::ReadUInt8(unsigned offset) const
{
	return offset < fData.size() ? fData[offset] : 0;
}

uint16
VeskPacket::ReadUInt16(unsigned offset) const
{
	if (fData.size() < 2 || offset > fData.size() - 2)
		return 0;
	return static_cast<uint16>(fData[offset] | fData[offset + 1] << 8);
}

uint32
VeskPacket::ReadUInt32(unsigned offset) const
{
	if (fData.size() < 4 || offset > fData.size() - 4)
		return 0;
	return static_cast<uint32>(fData[offset]) | static_cast<uint32>(fData[offset + 1]) << 8
		| static_cast<uint32>(fData[offset + 2]) << 16
		| static_cast<uint32>(fData[offset + 3]) << 24;
}

void
VeskPacket::WriteUInt8(unsigned offset, uint8 value)
{
	if (offset < fData.size())
		fData[offset] = value;
}

void
VeskPacket::WriteUInt16(unsigned offset, uint16 value)
{
	if (fData.size() < 2 || offset > fData.size() - 2)
		return;
	fData[offset] = value & 0xFF;
	fData[offset + 1] = value >> 8;
}

void
VeskPacket::WriteUInt32(unsigned offset, uint32 value)
{
	if (fData.size() < 4 || offset > fData.size() - 4)
		return;
	for (int i = 0; i < 4; i++)
		fData[offset + i] = (value >> (8 * i)) & 0xFF;
}

int16
VeskPacket::GetVersion()
{
	if (fVersion > 0)
		return fVersion;
	// A short or zero version is stored too but read again next time.
	fVersion = static_cast<int16>(ReadUInt16(0));
	return fVersion;
}

uint16
VeskPacket::GetCommand()
{
	if (fVersion == 0)
		GetVersion();
	if (fData.size() < 4)
		return 0;
	if (fVersion == 4)
		return ReadUInt16(6);
	return ReadUInt16(ServerHeaderLayout::kCommand);
}

uint16
VeskPacket::GetSequence() const
{
	if (fData.size() < 6)
		return 0;
	// An unread version counts as a server packet.
	if (fVersion == 4)
		return ReadUInt16(8);
	return ReadUInt16(ServerHeaderLayout::kSequence);
}

uint16
VeskPacket::GetV4Command() const
{
	return fData.size() >= 8 ? ReadUInt16(6) : 0;
}

uint16
VeskPacket::GetV4Sequence() const
{
	return fData.size() >= 10 ? ReadUInt16(8) : 0;
}

uint32
VeskPacket::CalcChecksum() const
{
	uint32 a = static_cast<uint32>(ReadUInt8(8)) << 24 | static_cast<uint32>(ReadUInt8(4)) << 16
		| static_cast<uint32>(ReadUInt8(2)) << 8 | ReadUInt8(6);
	// The fixed choice of position 0 and key index 0x7F.
	uint32 m =
		static_cast<uint32>(~ReadUInt8(0) & 0xFF) << 16 | 0x7F << 8 | (~kKeyTable[0x7F] & 0xFF);
	return a ^ m;
}

void
VeskPacket::EncDecV4Packet()
{
	uint32 check = ReadUInt32(16);
	uint32 length = static_cast<uint32>(fData.size());
	uint32 key = length * kKeyMultiplier + check;

	// The bound is a word count compared with a byte offset: only the first quarter of the
	// packet is covered. The server decrypts exactly this, so it must stay so.
	for (uint32 offset = 0; offset < (length + 3) / 4; offset += 4) {
		uint32 word = ReadUInt32(offset);
		WriteUInt32(offset, word ^ (key + kKeyTable[offset & 0xFF]));
	}

	// The version and the check code always travel in clear.
	WriteUInt16(0, 4);
	WriteUInt32(16, check);
}

void
VeskPacket::CreateIcqHeader(uint16 command, uint32 uin, int32 sequence)
{
	_WriteHeader(command, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateCommandPacket(uint16 command, uint32 uin, int32 sequence)
{
	SetSize(kClientHeaderSize);
	_WriteHeader(command, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateLoginPacket(
	uint32 uin, const char* password, uint16 tcpPort, int32 ip, int32 status, int32 sequence)
{
	unsigned passwordLength = text_length(password);
	unsigned counted = passwordLength + 1;
	SetSize(55 + counted);

	WriteUInt32(20, static_cast<uint32>(time(NULL)));
	WriteUInt16(24, tcpPort);
	WriteUInt16(26, 0);
	// The password goes unconverted: the server compares bytes.
	unsigned offset = _WriteCounted(28, password, passwordLength);
	WriteUInt32(offset, 0x00000098);
	// The address is kept in network byte order, as the socket layer reported it.
	memcpy(fData.data() + offset + 4, &ip, 4);
	WriteUInt8(offset + 8, 4);
	WriteUInt32(offset + 9, static_cast<uint32>(status));
	WriteUInt32(offset + 13, 3);
	WriteUInt32(offset + 17, 0);
	WriteUInt32(offset + 21, 0x00980008);

	_WriteHeader(CLIENT_LOGIN, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateLogoutPacket(uint32 uin, int32 /*sequence*/)
{
	static const char kText[] = "B_USER_DISCONNECTED";
	static_assert(sizeof(kText) == 20);

	SetSize(44);
	WriteUInt16(20, sizeof(kText));
	Write(22, kText, sizeof(kText));
	WriteUInt16(42, 5);
	// The server expects 0 here whatever number the packet consumed.
	_WriteHeader(CLIENT_LOGOUT, uin, 0);
}

void
VeskPacket::CreateStatusPacket(int32 status, uint32 uin, int32 sequence)
{
	SetSize(24);
	WriteUInt32(20, static_cast<uint32>(status));
	_WriteHeader(CLIENT_STATUS, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateMessagePacket(uint32 recipient, uint32 uin, const char* text, int32 sequence)
{
	_WriteTyped(CLIENT_MESSAGE, recipient, uin, text, ICQ_MSG_TEXT, sequence);
}

void
VeskPacket::CreateUrlPacket(
	uint32 recipient, uint32 uin, const char* url, const char* description, int32 sequence)
{
	unsigned urlLength = text_length(url);
	unsigned descriptionLength = text_length(description);
	// Description, separator, URL and NUL share one uint16 length.
	if (descriptionLength + urlLength + 2 > kMaxCountedLength) {
		if (descriptionLength > kMaxCountedLength - 2 - urlLength)
			descriptionLength = kMaxCountedLength - 2 - urlLength;
	}
	unsigned counted = descriptionLength + urlLength + 2;

	SetSize(28 + counted);
	WriteUInt32(20, recipient);
	WriteUInt16(24, static_cast<uint16>(ICQ_MSG_URL));
	WriteUInt16(26, static_cast<uint16>(counted));
	if (descriptionLength > 0)
		Write(28, description, descriptionLength);
	WriteUInt8(28 + descriptionLength, static_cast<uint8>(kFieldSeparator));
	if (urlLength > 0)
		Write(29 + descriptionLength, url, urlLength);
	WriteUInt8(29 + descriptionLength + urlLength, 0);

	_WriteHeader(CLIENT_MESSAGE, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateContactPacket(int8 count, const uint32* uins, uint32 uin, int32 sequence)
{
	// A negative count byte would mean nothing to the server; send an empty list instead.
	unsigned n = count > 0 && uins != NULL ? static_cast<unsigned>(count) : 0;
	SetSize(21 + 4 * n);
	WriteUInt8(20, static_cast<uint8>(n));
	for (unsigned i = 0; i < n; i++)
		WriteUInt32(21 + 4 * i, uins[i]);
	_WriteHeader(CLIENT_CONTACT_LIST, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateNewUserPacket(
	uint32 recipient, uint32 uin, const char* text, int16 type, int32 sequence)
{
	_WriteTyped(CLIENT_NEW_USER_MESSAGE, recipient, uin, text, type, sequence);
}

void
VeskPacket::CreateAddContactPacket(uint32 contact, uint32 uin, int32 sequence)
{
	SetSize(24);
	WriteUInt32(20, contact);
	_WriteHeader(CLIENT_ADD_CONTACT, uin, static_cast<uint32>(sequence));
}

void
VeskPacket::CreateSearchUINPacket(uint32 sought, uint32 uin, int16 searchId, int32 sequence)
{
	SetSize(24);
	WriteUInt32(20, sought);
	// Searches keep only the low byte of the counter; the server echoes the identifier.
	_WriteHeader(CLIENT_SEARCH_UIN, uin,
		(static_cast<uint32>(sequence) & 0xFF)
			| static_cast<uint32>(static_cast<uint16>(searchId)) << 16);
}

void
VeskPacket::CreateSearchUserPacket(const char* nick, const char* first, const char* last,
	const char* email, uint32 uin, int16 searchId, int32 sequence)
{
	const char* fields[4] = { nick, first, last, email };
	unsigned lengths[4];
	unsigned total = 20;
	for (int i = 0; i < 4; i++) {
		lengths[i] = text_length(fields[i]);
		total += 2 + lengths[i] + 1;
	}
	SetSize(total);
	unsigned offset = 20;
	for (int i = 0; i < 4; i++)
		offset = _WriteCounted(offset, fields[i], lengths[i]);
	_WriteHeader(CLIENT_SEARCH_USER, uin,
		(static_cast<uint32>(sequence) & 0xFF)
			| static_cast<uint32>(static_cast<uint16>(searchId)) << 16);
}

std::string
VeskPacket::DumpText() const
{
	unsigned maskFrom = 0;
	unsigned maskTo = 0;
	if (_IsClientLogin()) {
		maskFrom = 30;
		maskTo = 30 + ReadUInt16(28);
	}

	// Written digit by digit, a line at a time: the dispatcher dumps every packet the server
	// sends, so this is on the path of whatever arrives.
	static const char kDigits[] = "0123456789ABCDEF";
	const size_t size = fData.size();
	// A line: "offset " and up to 8 digits, ":\t", 16 bytes of 5, two gaps and the newline.
	char line[7 + 8 + 2 + 16 * 5 + 2 + 1];
	std::string text;
	text.reserve((size / 16 + 1) * sizeof(line));
	for (size_t start = 0; start < size; start += 16) {
		char* out = line;
		memcpy(out, "offset ", 7);
		out += 7;
		int digits = 3;
		while (digits < 8 && (start >> (4 * digits)) != 0)
			digits++;
		for (int digit = digits - 1; digit >= 0; digit--)
			*out++ = kDigits[(start >> (4 * digit)) & 0x0F];
		*out++ = ':';
		*out++ = '\t';
		size_t count = std::min<size_t>(16, size - start);
		for (size_t index = 0; index < count; index++) {
			size_t offset = start + index;
			out[0] = '0';
			out[1] = 'x';
			// One comparison for maskFrom <= offset < maskTo.
			if (offset - maskFrom < size_t(maskTo - maskFrom)) {
				out[2] = '*';
				out[3] = '*';
			} else {
				out[2] = kDigits[fData[offset] >> 4];
				out[3] = kDigits[fData[offset] & 0x0F];
			}
			out[4] = ' ';
			out += 5;
			if (index == 7)
				*out++ = ' ';
		}
		if (start + 16 < size)
			*out++ = ' ';
		*out++ = '\n';
		text.append(line, out - line);
	}
	return text;
}

uint8
VeskPacket::KeyByte(uint8 index)
{
	return kKeyTable[index];
}

void
VeskPacket::_WriteHeader(uint16 command, uint32 uin, uint32 sequenceField)
{
	if (fData.size() < static_cast<size_t>(kClientHeaderSize))
		SetSize(kClientHeaderSize);
	WriteUInt16(0, 4);
	WriteUInt16(6, command);
	WriteUInt32(8, sequenceField);
	WriteUInt32(12, uin);
	WriteUInt16(2, static_cast<uint16>(random() & 0xFFFF));
	WriteUInt16(4, 0);
	WriteUInt32(16, CalcChecksum());
}

void
VeskPacket::_WriteTyped(
	uint16 command, uint32 recipient, uint32 uin, const char* text, int16 type, int32 sequence)
{
	unsigned length = text_length(text);
	SetSize(28 + length + 1);
	WriteUInt32(20, recipient);
	WriteUInt16(24, static_cast<uint16>(type));
	_WriteCounted(26, text, length);
	_WriteHeader(command, uin, static_cast<uint32>(sequence));
}

unsigned
VeskPacket::_WriteCounted(unsigned offset, const char* text, unsigned length)
{
	WriteUInt16(offset, static_cast<uint16>(length + 1));
	if (length > 0)
		Write(offset + 2, text, length);
	WriteUInt8(offset + 2 + length, 0);
	return offset + 2 + length + 1;
}

bool
VeskPacket::_IsClientLogin() const
{
	return fData.size() >= 30 && ReadUInt16(0) == 4 && GetV4Command() == CLIENT_LOGIN;
}
