#include "WindowPrivate.h"

#include <Application.h>
#include <Display.h>
#include <MainThreadHost.h>
#include <WindowList.h>

namespace {

class DisplayHost : public BPrivate::MainThreadHost {
public:
	void
	Run() override
	{
		BPrivate::display_run();
		// The application has ended: no window may outlive it, and none may still be
		// finishing on its thread while main() returns and the process tears down.
		BPrivate::quit_all_windows(true);
		BPrivate::wait_for_window_threads(5000000);
	}

	void
	Stop() override
	{
		BPrivate::display_stop();
	}

	// Asks every window to quit and quits those that agree; false as soon as one refuses.
	// With force, every window quits without being asked (the application is ending and a
	// window thread must not outlive it).
	bool
	QuitWindows(bool force) override
	{
		return BPrivate::quit_all_windows(force);
	}

	// The application's windows in the order they were made, for its "Window" specifier.
	int32
	CountWindows()
	{
		return BPrivate::count_windows();
	}

	BLooper*
	WindowAt(int32 index)
	{
		return BPrivate::window_at(index);
	}
};

DisplayHost sDisplayHost;

// Whoever uses windows gets the display on the main thread when BApplication::Run runs.
struct RegisterHost {
	RegisterHost()
	{
		if (BPrivate::main_thread_host() == nullptr)
			BPrivate::set_main_thread_host(&sDisplayHost);
	}
} sRegisterHost;

} // namespace

// BApplication::Run starts the application's thread and then gives the main thread to the
// display; a window made on another thread in between waits for the main thread to get there,
// so the display does not end up on a thread of its own.
void
BPrivate::ensure_display()
{
	if (BPrivate::display_started())
		return;
	if (be_app != nullptr && be_app->Thread() >= 0 && !BPrivate::display_on_main_thread()
		&& BPrivate::main_thread_host() == &sDisplayHost && BPrivate::display_wait_started(5000000))
		return;
	BPrivate::display_start();
}
