#ifndef _CLIPBOARD_H
#define _CLIPBOARD_H

// The desktop's clipboard. Lock() takes what is on it into Data(), as "text/plain" (B_MIME_TYPE)
// when it holds text; Clear() and Commit() put new data back. Only plain UTF-8 text crosses to
// the desktop. Lock it around every use, as another thread may use it meanwhile.

#include <Message.h>
#include <OS.h>
#include <atomic>
#include <mutex>

class BClipboard {
public:
	explicit BClipboard(const char* name, bool transient = false);
	~BClipboard();

	const char* Name() const;

	bool Lock();
	void Unlock();
	bool IsLocked() const;

	// Empties Data(); nothing changes on the desktop until Commit().
	status_t Clear();
	// Puts Data()'s "text/plain" on the desktop's clipboard (an empty text when there is none).
	status_t Commit();
	// Takes the desktop's contents again, dropping what was not committed.
	status_t Revert();

	// NULL unless locked by the caller.
	BMessage* Data() const;

private:
	BClipboard(const BClipboard&) = delete;
	BClipboard& operator=(const BClipboard&) = delete;

	void _Take();

	char* fName;
	mutable BMessage fData;
	std::recursive_mutex fLock;
	// Read by any thread asking whether it holds the lock.
	std::atomic<thread_id> fOwner;
	std::atomic<int32> fLockCount;
};

extern BClipboard* be_clipboard;

#endif // _CLIPBOARD_H
