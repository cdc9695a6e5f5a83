#ifndef VESK_TEXT_CONVERSION_H
#define VESK_TEXT_CONVERSION_H

// Text between the network and the platform's UTF-8. On the network a text is Windows-1252 unless
// it starts with the UTF-8 byte-order mark, which makes the rest UTF-8. Texts that Windows-1252
// can hold go out in it, byte for byte as older clients send them; any other text goes out as the
// mark and UTF-8. CR LF on the network is LF here.
// Each strdup... returns a new string owned by the caller (free()), or NULL when no memory can be
// had.

#include <cstddef>
#include <string>
#include <vector>

// The bytes that mark a network text as UTF-8.
extern const char kUtf8Mark[];
const size_t kUtf8MarkLength = 3;

// Always valid UTF-8: bytes that mean nothing in the text's encoding become U+FFFD.
char* strdupToBe(const char* text);
char* strdupToWin(const char* text);

// The fields of one message text (a URL and its description, the names of a request), converted
// together: when one of them needs UTF-8 they all go in it, and the mark leads the first field
// only, since the receiver reads it once for the whole text. A field holding U+00FE, whose
// Windows-1252 byte is the field separator, is sent in UTF-8 too.
std::vector<std::string> fieldsToWin(const std::vector<std::string>& fields);

// The bytes strdupToWin makes of text, the NUL not counted.
size_t networkLength(const char* text);

// text cut into pieces that each take at most limit bytes on the network, in order: each cut is
// at a user-perceived character boundary, after the last white space of the piece's last fifth
// when it has one. The pieces put together give text back (invalid UTF-8 as U+FFFD). An empty
// text is one empty piece.
std::vector<std::string> splitForNetwork(const char* text, size_t limit);

#endif // VESK_TEXT_CONVERSION_H
