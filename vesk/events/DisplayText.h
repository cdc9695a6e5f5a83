#ifndef DISPLAY_TEXT_H
#define DISPLAY_TEXT_H

// Texts read from event files came from other people over the network. A text view shows only
// valid UTF-8, so every byte sequence that is not is shown as U+FFFD instead of being dropped: the
// reader sees that something was there.

#include <SupportDefs.h>
#include <string>

// The bytes up to the first NUL or length, with each invalid sequence replaced by U+FFFD. With
// cut, the bytes are the first part of a longer text: a character the end cuts in two is left
// out rather than shown as a replacement.
std::string display_text(const char* bytes, size_t length, bool cut = false);

// The same for a NUL-terminated text; nullptr gives the empty string.
std::string display_text(const char* text);

#endif // DISPLAY_TEXT_H
