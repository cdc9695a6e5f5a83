#ifndef _MAIN_THREAD_HOST_H
#define _MAIN_THREAD_HOST_H

// The seam between BApplication::Run and a display server that insists on owning the main
// thread. When a host is registered, Run() starts the application's loop on a thread of its own
// and calls host->Run() on the calling (main) thread; when the application's loop ends it calls
// host->Stop(), and Run() returns once both have finished. Without a host, Run() just waits for
// the application's loop.

namespace BPrivate {

class MainThreadHost {
public:
	virtual ~MainThreadHost() { }

	// Called by BApplication's constructor (on the main thread, as a program makes it there), so
	// the host's server starts there and nowhere else; the signature names the program to the
	// desktop. NULL when there is no application.
	virtual void
	Start(const char*)
	{
	}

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
};

// NULL unregisters. The host must outlive any Run() that uses it. Without one registered, the
// display's host is used when the program links the display.
void set_main_thread_host(MainThreadHost* host);
MainThreadHost* main_thread_host();

// Defined by the display (kit/display) in programs that link it; the kit's half without windows
// refers to it weakly, so it is there exactly when the display is.
MainThreadHost* display_main_thread_host() __attribute__((weak));

} // namespace BPrivate

#endif // _MAIN_THREAD_HOST_H
