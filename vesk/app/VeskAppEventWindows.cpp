// The event windows the application opens: send windows, the incoming events window and the
// contact history windows.

#include "VeskApp.h"
#include "VeskEvent.h"
#include "VeskHistWindow.h"
#include "VeskMRWindow.h"
#include "VeskPreferences.h"
#include "VeskSMWindow.h"

void
VeskApp::_OpenSendWindow(uint32 to, int32 type)
{
	float x = fScreenFrame.right - 245;
	// The window copies the recipient's names while the list's window is locked.
	bool locked = _LockMainWindow();
	new VeskSMWindow(BRect(x - 157, 27, x + 160, 200), fServer, int32(to),
		locked ? fContactList : nullptr, type);
	if (locked)
		_UnlockMainWindow();
}

BWindow*
VeskApp::_OpenHistoryWindow(uint32 uin)
{
	return new VeskHistWindow(BRect(200, 120, 783, 380), fServer,
		fInWorkspaces ? B_ALL_WORKSPACES : B_CURRENT_WORKSPACE, false, uin);
}

void
VeskApp::_ShowInIncomingWindow(VeskEvent* event)
{
	// Only the incoming events window is ever kept here. One that is closing, before its
	// MSG_INCOMING_WINDOW_CLOSED has arrived, refuses the event, which then opens a new one.
	if (fIncomingWindow != nullptr && static_cast<VeskMRWindow*>(fIncomingWindow)->AddEvent(event))
		return;
	float x = fScreenFrame.right - 245;
	fIncomingWindow = new VeskMRWindow(BRect(x - 157, 27, x + 93, 122), fServer,
		fInWorkspaces ? B_ALL_WORKSPACES : B_CURRENT_WORKSPACE, false, event);
	// Read at each event, so a change in the preferences counts from the next one. Unasked,
	// the window waits minimized (the tray icon and the notification bring it back).
	if (!VeskPreferences(B_READ_ONLY).LoadBool("incomingopen", true) && fIncomingWindow->Lock()) {
		fIncomingWindow->Minimize(true);
		fIncomingWindow->Unlock();
	}
}
