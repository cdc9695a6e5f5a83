#ifndef _WINDOW_DIRECTORY_H
#define _WINDOW_DIRECTORY_H

// How the application finds its windows for its "Window" specifier. Windows belong to the
// interface kit, which fills this in when it makes its first window; until then the application
// has none.

#include <Messenger.h>
#include <SupportDefs.h>

namespace BPrivate {

struct WindowDirectory {
	// The application's windows, in the order they were made.
	int32 (*count)();
	// An invalid messenger past the end.
	BMessenger (*at)(int32 index);
};

void set_window_directory(const WindowDirectory& directory);
WindowDirectory window_directory();

} // namespace BPrivate

#endif // _WINDOW_DIRECTORY_H
