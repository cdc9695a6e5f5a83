// The bytes a direct connection delivers, through the framing and the packet codec. The first
// byte picks the size of the pieces the stream arrives in, as a socket may cut it anywhere.
// Seeds: channel initialisations, messages and acknowledgements written by VeskPeerPacket.

#include "VeskPeerPacket.h"
#include "VeskPeerReader.h"

#include <cstdlib>

// The driving loop itself is not the code under test: its comparisons, traced on every piece,
// would cost more than the reader's own.
extern "C" __attribute__((no_sanitize("coverage"))) int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	size_t piece = data[0] % 64 + 1;
	data++;
	size--;

	VeskPeerReader reader(kMaxPeerUnit);
	std::vector<uint8> unit;
	for (size_t at = 0; at < size && !reader.IsBroken(); at += piece) {
		reader.Feed(data + at, std::min(piece, size - at));
		while (reader.Next(&unit)) {
			if (unit.empty() || unit.size() > kMaxPeerUnit)
				abort();
			VeskChannelInit init;
			VeskPeerPacket::ParseChannelInit(unit.data(), unit.size(), &init);
			VeskPeerFields fields;
			if (!VeskPeerPacket::Parse(unit.data(), unit.size(), &fields))
				continue;
			// What was read can be written again and reads back the same.
			std::vector<uint8> again = VeskPeerPacket::Packet(fields.uin, 0, 0, fields.command,
				fields.type, 0, 0, fields.sequence, fields.text.c_str());
			VeskPeerFields back;
			if (!VeskPeerPacket::Parse(again.data(), again.size(), &back)
				|| back.text != fields.text || back.sequence != fields.sequence
				|| back.command != fields.command)
				abort();
		}
	}
	if (reader.Expected() > kMaxPeerUnit)
		abort();
	return 0;
}
