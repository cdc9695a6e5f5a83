// User-perceived characters, from ICU's rules (the same ones Qt's text layout keeps to).

#include "Display.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace BPrivate {

namespace {

// A break iterator is slow to make and not to be shared between threads: one per thread.
struct ClusterIterator {
	UBreakIterator* iterator = nullptr;
	UText* text = nullptr;

	ClusterIterator()
	{
		UErrorCode status = U_ZERO_ERROR;
		iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
		if (U_FAILURE(status))
			iterator = nullptr;
	}

	~ClusterIterator()
	{
		ubrk_close(iterator);
		utext_close(text);
	}

	// The iterator over `length` bytes of text, or nullptr.
	UBreakIterator*
	On(const char* bytes, int32 length)
	{
		if (iterator == nullptr)
			return nullptr;
		UErrorCode status = U_ZERO_ERROR;
		text = utext_openUTF8(text, bytes, length, &status);
		if (U_SUCCESS(status))
			ubrk_setUText(iterator, text, &status);
		return U_SUCCESS(status) ? iterator : nullptr;
	}
};

thread_local ClusterIterator tClusters;

} // namespace

int32
text_next_cluster(const char* text, int32 length, int32 offset)
{
	if (offset >= length)
		return length;
	UBreakIterator* iterator = tClusters.On(text, length);
	int32 next = iterator != nullptr ? ubrk_following(iterator, offset) : UBRK_DONE;
	return next == UBRK_DONE || next <= offset ? -1 : next;
}

int32
text_previous_cluster(const char* text, int32 length, int32 offset)
{
	if (offset <= 0)
		return 0;
	UBreakIterator* iterator = tClusters.On(text, length);
	int32 previous = iterator != nullptr ? ubrk_preceding(iterator, offset) : UBRK_DONE;
	return previous == UBRK_DONE || previous >= offset ? -1 : previous;
}

} // namespace BPrivate
