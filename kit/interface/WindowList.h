#ifndef _WINDOW_LIST_H
#define _WINDOW_LIST_H

// The process's windows, as the application sees them when it quits.

#include <Messenger.h>
#include <SupportDefs.h>
#include <string>
#include <utility>
#include <vector>

class BWindow;

namespace BPrivate {

// Locks each running window in turn and, unless force, asks QuitRequested(); quits those that
// agree. Returns false (leaving the rest open) at the first refusal, or at a window too busy to
// be asked. With force every window quits, a busy one as soon as it gets to its queue, and the
// call returns once every window loop but the caller's own has ended.
// Desktop windows are only quit by force.
bool quit_all_windows(bool force);
// The application's windows: desktop windows are left out.
int32 count_windows();
// In the order the windows were made; NULL past the end. Lock the window before using it.
BWindow* window_at(int32 index);
// The same window, addressed safely from another thread.
BMessenger window_messenger_at(int32 index);
// The application's windows with their titles, in the order they were made. Each title is a
// copy SetTitle keeps in the list, so any thread may look without locking the window (which may
// be busy, or still being made); lock a window before using it.
std::vector<std::pair<BWindow*, std::string>> titled_windows();
// SetTitle's copy for titled_windows.
void set_window_title(BWindow* window, const char* title);

// A window of the desktop's own stand-ins (the Deskbar's): it belongs to no application, as it
// would live in another process on the original platform. Call before it runs.
void set_desktop_window(BWindow* window);

// A window enters the list when made and leaves it when deleted.
void register_window(BWindow* window);
void unregister_window(BWindow* window);

// Counts the calling window thread as alive until it has ended, past its display teardown.
void count_window_thread();
// From a window's loop thread as it starts: true while a forced quit of every window is under
// way. The quit's list of running windows may have been taken before this loop ran (a window a
// busy window made while the quit began), so such a window is to quit at once.
bool forced_quit_under_way();
// Waits (up to timeout microseconds, or B_INFINITE_TIMEOUT) for every counted window thread
// other than the caller's to end; true when none is left.
bool wait_for_window_threads(bigtime_t timeout);

} // namespace BPrivate

#endif // _WINDOW_LIST_H
