#ifndef _NOTIFICATION_H
#define _NOTIFICATION_H

// A notification on the desktop: a title, a text, an icon and buttons (actions). Choosing an
// action sends that action's message to the notification's target, with "action" (its key) and
// "notification_id" added; the message is sent at most once, and none once the notification
// has closed unanswered.

#include <Message.h>
#include <Messenger.h>
#include <SupportDefs.h>
#include <string>
#include <utility>
#include <vector>

class BBitmap;

class BNotification {
public:
	BNotification();
	~BNotification();

	BNotification(const BNotification&) = delete;
	BNotification& operator=(const BNotification&) = delete;

	// The program's name, which the desktop shows beside it.
	void SetGroup(const char* group);
	void SetTitle(const char* title);
	// Plain text: shown as written, never read as markup.
	void SetContent(const char* content);
	// A copy of the bitmap's pixels; nullptr for none.
	void SetIcon(const BBitmap* icon);
	// An action shown as a button labelled `label`; the notification owns the message.
	void AddAction(const char* key, const char* label, BMessage* message);
	void SetTarget(const BMessenger& target);
	// Milliseconds on screen; -1 (the default) lets the desktop choose.
	void SetTimeout(int32 milliseconds);

	// Shows it, waiting at most `timeout` for the desktop to take it. B_OK; B_NOT_SUPPORTED
	// when the desktop has no notification service (a trace line says so once), B_TIMED_OUT or
	// B_ERROR. The object may go once sent; the actions stay with the desktop's notification.
	status_t Send(bigtime_t timeout = 2000000);
	// The desktop's ID of the notification sent; 0 before.
	uint32 ID() const;
	// Takes the notification sent off the desktop.
	void Close();

private:
	std::string fGroup;
	std::string fTitle;
	std::string fContent;
	std::vector<uint32> fPixels;
	int32 fWidth;
	int32 fHeight;
	std::vector<std::pair<std::string, std::string>> fActions;
	std::vector<BMessage*> fMessages;
	BMessenger fTarget;
	int32 fTimeout;
	uint32 fID;
};

#endif // _NOTIFICATION_H
