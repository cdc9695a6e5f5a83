// A client packet as the login server reads it. The input is the packet in clear: the target writes
// its check code and encrypts it as a client would, so every input gets past the check and reaches
// the body readers, which must stay inside the datagram whatever its lengths claim.

#include "VeskClientPacket.h"

#include <cstdlib>
#include <vector>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4096)
		return 0;
	VeskPacket packet(data, static_cast<unsigned>(size));
	if (size >= 20) {
		packet.WriteUInt16(0, 4);
		packet.WriteUInt32(16, packet.CalcChecksum());
		packet.EncDecV4Packet();
	}
	VeskClientPacket opened;
	if (opened.SetTo(packet.DataBlock(0, nullptr), packet.Size()) != VeskClientPacket::kValid) {
		if (size >= 20)
			abort(); // a packet with its own check code must open
		return 0;
	}

	LoginFields login;
	if (opened.ReadLogin(&login) && login.password.size() + 55 > size)
		abort();
	ClientMessageFields message;
	if (opened.ReadMessage(&message) && message.text.size() + 28 > size)
		abort();
	std::vector<uint32> contacts;
	if (opened.ReadContactList(&contacts) && 21 + 4 * contacts.size() > size)
		abort();
	SearchFields search;
	if (opened.ReadSearchUser(&search)
		&& 28 + search.nick.size() + search.first.size() + search.last.size() + search.email.size()
			> size)
		abort();
	uint32 value = 0;
	opened.ReadStatus(&value);
	opened.ReadUIN(&value);
	return 0;
}
