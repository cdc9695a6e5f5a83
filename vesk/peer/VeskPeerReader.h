#ifndef VESK_PEER_READER_H
#define VESK_PEER_READER_H

// Cuts the byte stream of a direct connection into units: a uint16 length word, then that many
// bytes. Bytes arrive in whatever pieces the socket gives; a unit comes out only when complete, so
// a peer that stops mid-unit holds nothing but its own connection's buffer.

#include <SupportDefs.h>
#include <deque>
#include <vector>

class VeskPeerReader {
public:
	explicit VeskPeerReader(uint16 maxUnit);

	// B_BAD_DATA when a length word is 0 or above the bound; the stream is then beyond repair
	// and the reader takes nothing more.
	status_t Feed(const uint8* data, size_t size);
	// The oldest complete unit; false when none is waiting.
	bool Next(std::vector<uint8>* unit);

	// 2 while a length word is awaited, else the size of the body being read.
	int32 Expected() const;

	bool
	IsBroken() const
	{
		return fBroken;
	}

private:
	uint16 fMaxUnit;
	uint8 fLengthBytes[2];
	int32 fLengthHave;
	int32 fBodySize; // 0 while reading a length word
	int32 fBodyHave; // bytes of the body read so far
	std::vector<uint8> fBody;
	std::deque<std::vector<uint8>> fUnits;
	bool fBroken;
};

#endif // VESK_PEER_READER_H
