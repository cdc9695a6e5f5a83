// Relayed message texts through the decoder that ProcessMessage uses, and the code-page
// conversions both ways. The first two bytes are the message type, the rest the text. Pure: no
// session, no loop, nothing kept between inputs.

#include "FuzzUtf8.h"
#include "MessageFields.h"
#include "VeskTextConversion.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Wide enough for any one code point with the mark.
const size_t kPieceLimit = 32;

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2)
		return 0;
	int16 type = static_cast<int16>(data[0] | data[1] << 8);
	std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
	text = text.c_str(); // up to the first NUL, as inside a packet

	// Whatever arrives is read as valid UTF-8, and what is sent of it reads back the same.
	char* utf8 = strdupToBe(text.c_str());
	if (!valid_utf8(utf8))
		abort();
	char* network = strdupToWin(utf8);
	char* again = strdupToBe(network);
	if (strcmp(again, utf8) != 0)
		abort();
	free(again);
	free(network);

	// Arbitrary bytes as UTF-8 side input: the pieces of a long text fit and add up to what
	// the text reads as once sent (carriage returns aside, which the receiver drops).
	char* sent = strdupToWin(text.c_str());
	char* whole = strdupToBe(sent);
	std::string joined;
	for (const std::string& piece : splitForNetwork(text.c_str(), kPieceLimit)) {
		if (networkLength(piece.c_str()) > kPieceLimit)
			abort();
		for (char c : piece) {
			if (c != '\r')
				joined += c;
		}
	}
	if (joined != whole)
		abort();
	free(whole);
	free(sent);
	free(utf8);

	MessageFields::Decode(type, text.c_str());
	return 0;
}
