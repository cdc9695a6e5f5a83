#ifndef _WINDOW_LIST_H
#define _WINDOW_LIST_H

// The process's windows, as the application sees them when it quits.

#include <SupportDefs.h>

class BWindow;

namespace BPrivate {

// Locks each window in turn and, unless force, asks QuitRequested(); quits those that agree.
// Returns false (leaving the rest open) at the first refusal.
bool quit_all_windows(bool force);
int32 count_windows();
// In the order the windows were made; NULL past the end. Lock the window before using it.
BWindow* window_at(int32 index);

} // namespace BPrivate

#endif // _WINDOW_LIST_H
