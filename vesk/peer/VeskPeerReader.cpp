/*
 * Feed alternates between collecting a length word and its body, keeping partial progress in
 * members across calls, and queues finished bodies for Next in arrival order. Nothing here locks,
 * so calls on one reader must not overlap.
 */
#include "VeskPeerReader.h"

#include <algorithm>
#include <cstring>

VeskPeerReader::VeskPeerReader(uint16 maxUnit) :
	fMaxUnit(maxUnit),
	fLengthBytes { 0, 0 },
	fLengthHave(0),
	fBodySize(0),
	fBodyHave(0),
	fBroken(false)
{
}

status_t
VeskPeerReader::Feed(const uint8* data, size_t size)
{
	while (size > 0 && !fBroken) {
		if (fBodySize == 0) {
			fLengthBytes[fLengthHave++] = *data++;
			size--;
			if (fLengthHave < 2)
				continue;
			fLengthHave = 0;
			// Low byte first: 0x1A, 0x00 gives 26.
			int32 length = fLengthBytes[0] | fLengthBytes[1] << 8;
			if (length == 0 || length > fMaxUnit) {
				fBroken = true;
				break;
			}
			fBodySize = length;
			// Sized once and filled by copies: a stream cut into small pieces costs a copy
			// per piece, not a vector insertion.
			fBody.resize(length);
			fBodyHave = 0;
			continue;
		}
		// With 10 of 26 bytes held and 20 offered, this takes 16; the other 4 begin the next unit.
		size_t take = std::min(size, static_cast<size_t>(fBodySize - fBodyHave));
		memcpy(fBody.data() + fBodyHave, data, take);
		fBodyHave += static_cast<int32>(take);
		data += take;
		size -= take;
		if (fBodyHave == fBodySize) {
			fUnits.push_back(std::move(fBody));
			fBody = std::vector<uint8>();
			fBodySize = 0;
		}
	}
	// Units completed before a bad length word stay queued for Next.
	return fBroken ? B_BAD_DATA : B_OK;
}

bool
VeskPeerReader::Next(std::vector<uint8>* unit)
{
	if (fUnits.empty())
		return false;
	*unit = std::move(fUnits.front());
	fUnits.pop_front();
	return true;
}

int32
VeskPeerReader::Expected() const
{
	return fBodySize == 0 ? 2 : fBodySize;
}
