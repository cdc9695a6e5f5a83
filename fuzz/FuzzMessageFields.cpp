// Relayed message texts through the decoder that ProcessMessage uses, and the code-page
// conversions both ways. The first two bytes are the message type, the rest the text. Pure: no
// session, no loop, nothing kept between inputs.

#include "MessageFields.h"
#include "VeskTextConversion.h"

#include <cstdlib>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2)
		return 0;
	int16 type = static_cast<int16>(data[0] | data[1] << 8);
	std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
	text = text.c_str(); // up to the first NUL, as inside a packet

	// Decoding the network text and encoding it again gives it back, with CR LF for every line
	// feed and no lone carriage returns.
	char* utf8 = strdupToBe(text.c_str());
	char* network = strdupToWin(utf8);
	std::string expected;
	for (char c : text) {
		if (c == '\r')
			continue;
		if (c == '\n')
			expected += '\r';
		expected += c;
	}
	if (expected != network)
		abort();
	free(utf8);
	free(network);
	// Arbitrary UTF-8 side input never makes the encoder read past the end.
	free(strdupToWin(text.c_str()));

	MessageFields::Decode(type, text.c_str());
	return 0;
}
