#include "PassControl.h"

#include "myFilter.h"

#include <Message.h>
#include <TextView.h>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kInitialCapacity = 64;

// Clears a buffer that held a password so that the freed memory does not keep it.
void
wipe(char* buffer, size_t size)
{
	volatile char* bytes = buffer;
	for (size_t i = 0; i < size; i++)
		bytes[i] = 0;
}

} // namespace

PassControl::PassControl(
	BRect frame, const char* name, const char* label, const char* text, BMessage* message) :
	BTextControl(
		frame, name, label, text, message, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE),
	fActual(static_cast<char*>(std::calloc(kInitialCapacity, 1))),
	fCapacity(fActual != nullptr ? kInitialCapacity : 0),
	fCount(0),
	fFilter(new myFilter)
{
	TextView()->AddFilter(fFilter);
}

PassControl::~PassControl()
{
	if (TextView()->RemoveFilter(fFilter))
		delete fFilter;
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
	int32 count = 0;
	type_code type;
	if (keyDown->GetInfo("byte", &type, &count) != B_OK)
		return;
	if (fCount + count + 1 > fCapacity)
		_Grow(fCount + count + 1);
	if (fCount + count + 1 > fCapacity)
		return;
	int8 byte;
	for (int32 i = 0; keyDown->FindInt8("byte", i, &byte) == B_OK; i++)
		fActual[fCount++] = static_cast<char>(byte);
	fActual[fCount] = '\0';
}

void
PassControl::PopChar()
{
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
	char* grown = static_cast<char*>(std::calloc(capacity, 1));
	if (grown == nullptr)
		return;
	if (fActual != nullptr) {
		std::memcpy(grown, fActual, fCapacity);
		wipe(fActual, fCapacity);
		std::free(fActual);
	}
	fActual = grown;
	fCapacity = capacity;
}
