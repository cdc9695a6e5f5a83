#include "VeskTextConversion.h"

#include <cstdlib>
#include <cstring>

char*
strdupToBe(const char* text)
{
	if (text == NULL)
		text = "";
	size_t length = strlen(text);
	// Every byte may become two.
	char* result = static_cast<char*>(malloc(2 * length + 1));
	if (result == NULL)
		return NULL;

	char* out = result;
	for (const unsigned char* in = reinterpret_cast<const unsigned char*>(text); *in != 0; in++) {
		unsigned char byte = *in;
		if (byte == 0x0D)
			continue;
		if (byte >= 0xA0 && byte <= 0xBF) {
			*out++ = static_cast<char>(0xC2);
			*out++ = static_cast<char>(byte);
		} else if (byte >= 0xC0) {
			*out++ = static_cast<char>(0xC3);
			*out++ = static_cast<char>(byte - 0x40);
		} else
			*out++ = static_cast<char>(byte);
	}
	*out = '\0';
	return result;
}

char*
strdupToWin(const char* text)
{
	if (text == NULL)
		text = "";
	size_t length = strlen(text);
	// A line feed becomes two bytes; nothing else grows.
	char* result = static_cast<char*>(malloc(2 * length + 1));
	if (result == NULL)
		return NULL;

	char* out = result;
	const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
	while (*in != 0) {
		unsigned char byte = *in;
		if (byte == 0x0A) {
			*out++ = 0x0D;
			*out++ = 0x0A;
			in++;
		} else if ((byte == 0xC3 || byte == 0xC2) && in[1] != 0) {
			unsigned char next = in[1];
			*out++ = static_cast<char>(byte == 0xC3 ? (next + 0x40) & 0xFF : next);
			in += 2;
		} else {
			// A lead byte right before the NUL has no second half; it is kept as it stands
			// rather than reading past the end.
			*out++ = static_cast<char>(byte);
			in++;
		}
	}
	*out = '\0';
	return result;
}
