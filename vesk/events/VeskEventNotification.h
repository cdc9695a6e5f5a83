#ifndef VESK_EVENT_NOTIFICATION_H
#define VESK_EVENT_NOTIFICATION_H

// The desktop notification of a received event: the sender's nickname, the first line of the
// text, the sender's status icon, and the answers that fit the event: "Reply" and "Read" for a
// message or URL, "Authorize" and "Deny" for an authorisation request; a click on the
// notification itself shows the event. A chosen answer reaches the target as
// MSG_NOTIFICATION_ANSWER.

#include <Messenger.h>
#include <Notification.h>
#include <string>

class VeskEvent;

class VeskEventNotification {
public:
	// status is the sender's (the icon); path the event's file, empty when none was written.
	VeskEventNotification(const VeskEvent* event, int32 status, const char* path);

	// Shows it; the kit's answer (B_NOT_SUPPORTED without a notification service).
	status_t Send(const BMessenger& target, bigtime_t timeout = 2000000);

	const std::string&
	Title() const
	{
		return fTitle;
	}

	// The text up to its first line break; past kMostCharacters characters it is cut and ends
	// in an ellipsis.
	static std::string FirstLine(const char* text);
	static const size_t kMostCharacters = 100;

private:
	BMessage* _Answer(const VeskEvent* event, const char* path) const;

	BNotification fNotification;
	std::string fTitle;
	std::string fBody;
};

#endif // VESK_EVENT_NOTIFICATION_H
