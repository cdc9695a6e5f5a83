#ifndef UTF8_COPY_H
#define UTF8_COPY_H

// Copying text into the fixed-size buffers of the contact and event records: a text that does not
// fit is cut before the first character that would not fit whole, never inside one, and the
// buffer is always terminated.

#include <SupportDefs.h>

// Copies at most size - 1 bytes of source and the NUL; returns the bytes copied. A null source
// copies the empty string.
size_t copy_utf8(char* destination, const char* source, size_t size);

#endif // UTF8_COPY_H
