#ifndef _DESKBAR_HOST_H
#define _DESKBAR_HOST_H

// The Deskbar stand-in: a loop answering to "application/x-vnd.Be-TSKB", with the window
// "Deskbar" whose tray holds the replicants applications add. On the original platform the
// Deskbar is an application of its own; here it lives in the application's process, and its
// window belongs to no application (see set_desktop_window), so it is not among the
// application's windows. It starts with the first BDeskbar and ends with the application's
// windows.

#include <Looper.h>
#include <mutex>

namespace BPrivate {

class DeskbarWindow;

class DeskbarHost : public BLooper {
public:
	DeskbarHost();

	// Requests from BDeskbar go to the shelf in the window.
	virtual void MessageReceived(BMessage* message);
	// Knows "Window" by index 0 and by the name "Deskbar"; otherwise as BLooper.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);

	// Called by the window as it goes; the host then ends too.
	void WindowGone(DeskbarWindow* window);

	// With the window locked, for the kit and its tests; NULL once it is gone.
	DeskbarWindow* Window() const;

private:
	virtual ~DeskbarHost();

	bool _Forward(BMessage* message, bool toShelf);

	mutable std::mutex fWindowLock;
	DeskbarWindow* fWindow;
};

// The running stand-in, or NULL.
DeskbarHost* deskbar_host();

} // namespace BPrivate

#endif // _DESKBAR_HOST_H
