/*
 * Keeps a password's real bytes in a zero-terminated heap buffer beside the view's asterisks.
 * PushChar and PasteText both append through _PushBytes at fCount, and PopChar moves fCount back.
 * PasteText changes the view as well, while PushChar and PopChar touch only the buffer. _Grow
 * replaces the buffer when it is too small, and old contents are wiped before their memory is
 * freed.
 */
#include "PassControl.h"

#include "PassEditFilter.h"
#include "myFilter.h"

#include <Message.h>
#include <TextView.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t kInitialCapacity = 64;

// Clears a buffer that held a password so that the freed memory does not keep it.
void
wipe(char* buffer, size_t size)
{
	// Without volatile the compiler may drop writes to memory that is about to be freed.
	volatile char* bytes = buffer;
	for (size_t i = 0; i < size; i++)
		bytes[i] = 0;
}

} // namespace

// If the first allocation fails the capacity is 0, actualText gives an empty string and the next
// text to arrive tries _Grow again.
PassControl::PassControl(
	BRect frame, const char* name, const char* label, const char* text, BMessage* message) :
	BTextControl(
		frame, name, label, text, message, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE),
	fActual(static_cast<char*>(std::calloc(kInitialCapacity, 1))),
	fCapacity(fActual != nullptr ? kInitialCapacity : 0),
	fCount(0),
	fFilter(new myFilter),
	fEditFilter(new PassEditFilter)
{
	TextView()->AddFilter(fFilter);
	TextView()->AddFilter(fEditFilter);
}

PassControl::~PassControl()
{
	// A filter is deleted only once the view has let go of it, so the view is not left with a
	// dangling pointer.
	if (TextView()->RemoveFilter(fFilter))
		delete fFilter;
	if (TextView()->RemoveFilter(fEditFilter))
		delete fEditFilter;
	if (fActual != nullptr)
		wipe(fActual, fCapacity);
	std::free(fActual);
}

void
PassControl::SetActual(const char* text)
{
	size_t length = text != nullptr ? std::strlen(text) : 0;
	if (length + 1 > fCapacity)
		_Grow(length + 1);
	if (length + 1 > fCapacity)
		return;
	// Clearing the whole buffer removes the tail of a longer old text and supplies the terminator
	// that the copy leaves out.
	wipe(fActual, fCapacity);
	std::memcpy(fActual, text, length);
}

const char*
PassControl::actualText() const
{
	return fActual != nullptr ? fActual : "";
}

void
PassControl::PushChar(BMessage* keyDown)
{
	std::string bytes;
	int8 byte;
	// One key can carry several bytes: "é" arrives as 0xC3 and 0xA9.
	for (int32 i = 0; keyDown->FindInt8("byte", i, &byte) == B_OK; i++)
		bytes.push_back(static_cast<char>(byte));
	if (!bytes.empty())
		_PushBytes(bytes.data(), bytes.size());
	// The copy held the character too.
	wipe(bytes.data(), bytes.size());
}

void
PassControl::PasteText(const char* text, size_t length)
{
	if (text == nullptr)
		return;
	std::string kept;
	int32 characters = 0;
	for (size_t i = 0; i < length; i++) {
		uint8 byte = static_cast<uint8>(text[i]);
		if (byte < 0x20 || byte == 0x7F)
			continue;
		kept.push_back(static_cast<char>(byte));
		// A continuation byte (10xxxxxx) is part of the character before it.
		if ((byte & 0xC0) != 0x80)
			characters++;
	}
	if (characters > 0) {
		BTextView* view = TextView();
		int32 start = 0;
		int32 end = 0;
		view->GetSelection(&start, &end);
		// One asterisk stands for one character, so the selection's length is the number of
		// characters to pop. With "abcd" typed, two asterisks selected and "xy" pasted, the buffer
		// goes to "ab" and then "abxy", and the view again has four asterisks.
		for (int32 i = end - start; i > 0; i--)
			PopChar();
		_PushBytes(kept.data(), kept.size());
		std::string stars(characters, '*');
		if (start != end)
			view->Delete(start, end);
		view->Insert(start, stars.data(), int32(stars.size()));
		view->Select(start + characters, start + characters);
		view->ScrollToSelection();
	}
	wipe(kept.data(), kept.size());
}

void
PassControl::_PushBytes(const char* bytes, size_t length)
{
	if (fCount + length + 1 > fCapacity)
		_Grow(fCount + length + 1);
	if (fCount + length + 1 > fCapacity)
		return;
	std::memcpy(fActual + fCount, bytes, length);
	fCount += length;
	fActual[fCount] = '\0';
}

void
PassControl::PopChar()
{
	// For "é" the first round clears 0xA9 and goes on, the second clears 0xC3 and stops. An empty
	// buffer is left as it is.
	while (fCount > 0) {
		fCount--;
		uint8 byte = static_cast<uint8>(fActual[fCount]);
		fActual[fCount] = '\0';
		// A continuation byte (10xxxxxx) belongs to the character before it: go on.
		if ((byte & 0x80) == 0 || (byte & 0xC0) == 0xC0)
			break;
	}
}

void
PassControl::_Grow(size_t needed)
{
	size_t capacity = fCapacity > 0 ? fCapacity : kInitialCapacity;
	while (capacity < needed)
		capacity *= 2;
	// A fresh block is used because realloc could free the old one unwiped. When allocation fails
	// the old buffer stays, and callers see that from fCapacity.
	char* grown = static_cast<char*>(std::calloc(capacity, 1));
	if (grown == nullptr)
		return;
	if (fActual != nullptr) {
		// The whole capacity is copied, not just fCount bytes, since SetActual may have left a
		// text longer than the count.
		std::memcpy(grown, fActual, fCapacity);
		wipe(fActual, fCapacity);
		std::free(fActual);
	}
	fActual = grown;
	fCapacity = capacity;
}
