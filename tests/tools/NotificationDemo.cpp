// A received message's desktop notification, as the client shows it, for looking at by hand
// (scripts/notification-screenshot): the event is stored in the user's directory of the
// settings root $HOME names, then notified; a chosen answer is printed and ends the program.

#include "MessageTypes.h"
#include "Messages.h"
#include "ReceivedEvent.h"
#include "StatusTable.h"
#include "VeskEvent.h"
#include "VeskEventNotification.h"
#include "VeskPreferences.h"

#include <Application.h>
#include <Directory.h>
#include <cstdio>
#include <string>

namespace {

class NotificationDemo : public BApplication {
public:
	NotificationDemo() :
		BApplication("application/x-vnd.vesk-notification-demo")
	{
	}

	void
	ReadyToRun() override
	{
		create_directory(Vesk_uin_dir, 0700);
		BMessage message = received_event(ICQ_MSG_TEXT, 1001, 4242, "Änni", MSG_MESSAGE_RECEIVED);
		message.AddString("msg", "Lunch at noon? The café by the station.\nI'll bring the maps.");
		VeskEvent event(&message, nullptr);
		std::string path = std::string(Vesk_uin_dir) + "/1001/" + event.Name();
		VeskEventNotification notification(&event, STATUS_ONLINE, path.c_str());
		status_t status = notification.Send(BMessenger(this));
		printf("demo: notification %s\n", status == B_OK ? "shown" : "not shown");
		fflush(stdout);
		if (status != B_OK)
			PostMessage(B_QUIT_REQUESTED);
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == MSG_NOTIFICATION_ANSWER) {
			printf("demo: answered %s\n", message->FindString("action"));
			fflush(stdout);
			PostMessage(B_QUIT_REQUESTED);
			return;
		}
		BApplication::MessageReceived(message);
	}
};

} // namespace

int
main()
{
	NotificationDemo demo;
	demo.Run();
	return 0;
}
