// Desktop notifications of arriving events, and the answers chosen on them: the same as the
// incoming events window's buttons, and the event marked read as the window marks it.

#include "MessageTypes.h"
#include "Messages.h"
#include "StatusTable.h"
#include "VeskApp.h"
#include "VeskEvent.h"
#include "VeskEventNotification.h"
#include "VeskList.h"
#include "VeskListItem.h"
#include "VeskMRWindow.h"
#include "VeskPreferences.h"

#include <Window.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// How long an event waits for the desktop to take its notification: a hung service must not
// hold up the messages behind it.
const bigtime_t kNotifyTimeout = 500000;

// What the incoming window's reason field holds until the user writes in it.
const char kNoReason[] = "no reason";

} // namespace

bool
VeskApp::_IncomingWindowInFront()
{
	if (!fIncomingWindowMessenger.LockTarget())
		return false;
	BLooper* looper = nullptr;
	fIncomingWindowMessenger.Target(&looper);
	BWindow* window = dynamic_cast<BWindow*>(looper);
	bool front =
		window != nullptr && window->IsActive() && !window->IsHidden() && !window->IsMinimized();
	if (looper != nullptr)
		looper->Unlock();
	return front;
}

VeskEventNotification*
VeskApp::_EventNotification(VeskEvent* event)
{
	{
		VeskPreferences preferences(B_READ_ONLY);
		if (!preferences.LoadBool(kVeskNotificationsKey, true))
			return nullptr;
	}
	uint32 uin = event->GetUINFrom();
	// Whoever just sent something is on line, unless the list knows better.
	int32 status = STATUS_ONLINE;
	if (_LockMainWindow()) {
		if (fContactList != nullptr) {
			VeskListItem* row = fContactList->RowAt(fContactList->IndexOfContact(uin));
			if (row != nullptr && row->Status() != STATUS_OFFLINE)
				status = row->Status();
		}
		_UnlockMainWindow();
	}
	std::string path;
	if (event->WriteStatus() == B_OK)
		path = std::string(Vesk_uin_dir) + "/" + std::to_string(uin) + "/" + event->Name();
	return new VeskEventNotification(event, status, path.c_str());
}

void
VeskApp::_Notify(VeskEventNotification* notification)
{
	if (notification == nullptr)
		return;
	// Without a notification service the kit has said so once; the client carries on.
	notification->Send(be_app_messenger, kNotifyTimeout);
	delete notification;
}

void
VeskApp::_NotificationAnswer(BMessage* message)
{
	const char* action = message->FindString("action");
	uint32 uin = static_cast<uint32>(message->FindInt32("uin"));
	if (action == nullptr)
		return;
	VeskEvent::SetRead(message->FindString("path"));
	std::string chosen = action;
	if (chosen == "reply")
		_OpenSendWindow(uin, ICQ_MSG_TEXT);
	else if (chosen == "read" || chosen == "default") {
		// At that event, when it still waits in the window.
		const char* path = message->FindString("path");
		const char* name = path != nullptr ? strrchr(path, '/') : nullptr;
		if (name != nullptr && fIncomingWindow != nullptr)
			static_cast<VeskMRWindow*>(fIncomingWindow)->ShowEvent(name + 1);
		_ShowIncomingWindow();
	} else if (chosen == "authorize") {
		if (fConnected)
			fServer->AllowUserAdd(uin);
	} else if (chosen == "deny") {
		BMessage deny(MSG_AUTH_DENY);
		deny.AddInt32("uin", int32(uin));
		deny.AddString("reason", kNoReason);
		_AuthDeny(&deny);
	}
}
