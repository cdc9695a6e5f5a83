#ifndef _WINDOW_LIST_H
#define _WINDOW_LIST_H

// The process's windows, as the application sees them when it quits.

#include <Messenger.h>
#include <SupportDefs.h>

class BWindow;

namespace BPrivate {

// Locks each window in turn and, unless force, asks QuitRequested(); quits those that agree.
// Returns false (leaving the rest open) at the first refusal. Only force quits desktop windows.
bool quit_all_windows(bool force);
// The application's windows (desktop windows left out).
int32 count_windows();
// In the order the windows were made; NULL past the end. Lock the window before using it.
BWindow* window_at(int32 index);
// The same window, addressed safely from another thread.
BMessenger window_messenger_at(int32 index);

// A window of the desktop's own stand-ins (the Deskbar's), which belongs to no application, as
// it would live in another process on the original platform. Call before it runs.
void set_desktop_window(BWindow* window);

} // namespace BPrivate

#endif // _WINDOW_LIST_H
