/*
 * Works on a local copy of the desktop's clipboard text, held in fData while a thread has the
 * lock. Edits made through Data() stay in that copy until Commit(); Unlock() does not send them,
 * and the next outermost Lock() replaces them.
 */
#include "Clipboard.h"

#include "Display.h"

#include <OS.h>
#include <TypeConstants.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kTextType[] = "text/plain";

// Made before anything can use it and never destroyed: an exit handler may still copy.
BClipboard*
system_clipboard()
{
	static BClipboard* clipboard = new BClipboard("system");
	return clipboard;
}

} // namespace

BClipboard* be_clipboard = system_clipboard();

BClipboard::BClipboard(const char* name, bool) :
	fName(strdup(name != nullptr ? name : "")),
	fData(B_SIMPLE_DATA),
	fOwner(-1),
	fLockCount(0)
{
}

BClipboard::~BClipboard()
{
	std::free(fName);
}

const char*
BClipboard::Name() const
{
	return fName;
}

bool
BClipboard::Lock()
{
	fLock.lock();
	// A nested Lock() fetches nothing, so edits not yet committed survive it.
	if (fLockCount++ == 0) {
		fOwner = find_thread(nullptr);
		_Take();
	}
	return true;
}

void
BClipboard::Unlock()
{
	// Unlocking a recursive_mutex from a thread that does not own it is undefined, so such a call
	// is dropped.
	if (fLockCount == 0 || fOwner != find_thread(nullptr))
		return;
	// Count and owner change before the mutex is released, as another thread may set them straight
	// after.
	if (--fLockCount == 0)
		fOwner = -1;
	fLock.unlock();
}

bool
BClipboard::IsLocked() const
{
	return fLockCount > 0 && fOwner == find_thread(nullptr);
}

status_t
BClipboard::Clear()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	fData.MakeEmpty();
	return B_OK;
}

status_t
BClipboard::Commit()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	const void* data = nullptr;
	ssize_t length = 0;
	if (fData.FindData(kTextType, B_MIME_TYPE, &data, &length) != B_OK)
		return BPrivate::display_clipboard_set_text("", 0);
	return BPrivate::display_clipboard_set_text(static_cast<const char*>(data), size_t(length));
}

status_t
BClipboard::Revert()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	_Take();
	return B_OK;
}

BMessage*
BClipboard::Data() const
{
	return IsLocked() ? &fData : nullptr;
}

void
BClipboard::_Take()
{
	// Emptied first, so old text does not linger when the desktop has none.
	fData.MakeEmpty();
	std::string text;
	if (BPrivate::display_clipboard_get_text(&text) == B_OK && !text.empty())
		fData.AddData(kTextType, B_MIME_TYPE, text.data(), ssize_t(text.size()));
}
