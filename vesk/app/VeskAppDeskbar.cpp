// The application's side of the Deskbar icon: installing and removing it, telling it the status
// and whether an incoming events window is open, and showing that window when the icon asks.

#include "VeskApp.h"
#include "VeskDeskbar.h"

#include <Window.h>

void
VeskApp::_AddDeskbarIcon()
{
	VeskDeskbar::addVeskDeskbar();
}

void
VeskApp::_RemoveDeskbarIcon()
{
	VeskDeskbar::removeVeskDeskbar();
}

void
VeskApp::_SetDeskbarStatus(int32 status)
{
	VeskDeskbar::SetStatus(status, fUIN);
}

void
VeskApp::_SetDeskbarIncomingWindow(BWindow* window)
{
	fIncomingWindowMessenger = window != nullptr ? BMessenger(nullptr, window) : BMessenger();
	VeskDeskbar::SetIncomingWindow(window);
}

// Brought back when minimized or hidden, and to the front. A window that has just closed is
// not reached: the messenger says so.
void
VeskApp::_ShowIncomingWindow()
{
	if (!fIncomingWindowMessenger.LockTarget())
		return;
	BLooper* looper = nullptr;
	fIncomingWindowMessenger.Target(&looper);
	BWindow* window = dynamic_cast<BWindow*>(looper);
	if (window != nullptr) {
		if (window->IsMinimized())
			window->Minimize(false);
		if (window->IsHidden())
			window->Show();
		window->Activate();
	}
	if (looper != nullptr)
		looper->Unlock();
}
