#ifndef _DESKTOP_THREAD_H
#define _DESKTOP_THREAD_H

// For the kit's tests only (the kit_testing target): where the display runs.

namespace BPrivate {

// True when the display has started and runs on the process's main thread (Qt wants it there);
// false when it runs on a thread of its own or has not started.
bool desktop_runs_on_main_thread();

} // namespace BPrivate

#endif // _DESKTOP_THREAD_H
