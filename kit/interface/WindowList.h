#ifndef _WINDOW_LIST_H
#define _WINDOW_LIST_H

// The process's windows, as the application sees them when it quits.

#include <SupportDefs.h>

namespace BPrivate {

// Locks each window in turn and, unless force, asks QuitRequested(); quits those that agree.
// Returns false (leaving the rest open) at the first refusal.
bool quit_all_windows(bool force);
int32 count_windows();

} // namespace BPrivate

#endif // _WINDOW_LIST_H
