#ifndef _MAIN_THREAD_HOST_H
#define _MAIN_THREAD_HOST_H

// The seam between BApplication::Run and a display server that insists on owning the main
// thread. When a host is registered, Run() starts the application's loop on a thread of its own
// and calls host->Run() on the calling (main) thread; when the application's loop ends it calls
// host->Stop(), and Run() returns once both have finished. Without a host, Run() just waits for
// the application's loop.

#include <Messenger.h>
#include <SupportDefs.h>

namespace BPrivate {

class MainThreadHost {
public:
	virtual ~MainThreadHost() { }

	// Runs the main thread's event loop until Stop(). Must return at once when Stop() already
	// came (the application can quit before the host's loop starts).
	virtual void Run() = 0;
	// Thread-safe; called from the application's loop thread.
	virtual void Stop() = 0;

	// The windows the host shows. Unless force, asks each one's QuitRequested() and quits those
	// that agree, returning false at the first refusal; with force, quits them all. The
	// application asks this from its default QuitRequested(), and forces it after its loop has
	// ended so that no window outlives it.
	virtual bool
	QuitWindows(bool)
	{
		return true;
	}

	// The application's windows in the order they were made, for its "Window" specifier; an
	// invalid messenger past the end.
	virtual int32
	CountWindows()
	{
		return 0;
	}

	virtual BMessenger
	WindowAt(int32)
	{
		return BMessenger();
	}
};

// NULL unregisters. The host must outlive any Run() that uses it.
void set_main_thread_host(MainThreadHost* host);
MainThreadHost* main_thread_host();

} // namespace BPrivate

#endif // _MAIN_THREAD_HOST_H
