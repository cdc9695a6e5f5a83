#ifndef VESK_TEXT_CONVERSION_H
#define VESK_TEXT_CONVERSION_H

// Text between the network's single-byte Windows code page and the platform's UTF-8. The upper
// half of the code page is read as ISO 8859-1; CR LF on the network is LF here. Bytes 0x80 to
// 0x9F and characters above U+00FF pass through unchanged, as other clients expect.
// Each returns a new string owned by the caller (free()), or NULL when no memory can be had.

char* strdupToBe(const char* text);
char* strdupToWin(const char* text);

#endif // VESK_TEXT_CONVERSION_H
