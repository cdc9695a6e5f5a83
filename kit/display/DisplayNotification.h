#ifndef _DISPLAY_NOTIFICATION_H
#define _DISPLAY_NOTIFICATION_H

// Desktop notifications through the freedesktop notification service on the session bus. The
// kit hands over the finished content and hears back which action the user chose and when the
// notification is gone.
//
// Threads: display_notify may be called from any thread but the display's own, and waits for
// the service's answer; the listener is called on the display thread and must only queue.

#include <SupportDefs.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace BPrivate {

class DisplayNotificationListener {
public:
	virtual ~DisplayNotificationListener() = default;

	// The user chose the action of that key (the default action's key is "default").
	virtual void NotificationAction(uint32 id, const std::string& key) = 0;
	// The notification was closed, by the user, by its time-out or by the service.
	virtual void NotificationClosed(uint32 id) = 0;
};

struct DisplayNotificationContent {
	std::string application;
	std::string summary;
	// Plain text; the kit escapes it for a service that reads markup.
	std::string body;
	// Pairs of action key and label, in the order shown.
	std::vector<std::pair<std::string, std::string>> actions;
	// 0xAARRGGBB, row by row; no icon when empty.
	std::vector<uint32> pixels;
	int32 width = 0;
	int32 height = 0;
	// Milliseconds; -1 lets the service choose.
	int32 timeout = -1;
};

// Shows the notification and gives its ID. B_NOT_SUPPORTED when there is no session bus or no
// notification service (said once per process on standard output), B_TIMED_OUT when the
// service does not answer within the time, B_ERROR when it refused.
status_t display_notify(const DisplayNotificationContent& content,
	std::shared_ptr<DisplayNotificationListener> listener, bigtime_t timeout, uint32* id);

// Takes a notification off the screen; its listener is told it closed.
void display_notification_close(uint32 id);

} // namespace BPrivate

#endif // _DISPLAY_NOTIFICATION_H
