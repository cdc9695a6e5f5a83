#include "VeskEventNotification.h"

#include "DisplayText.h"
#include "MessageTypes.h"
#include "Messages.h"
#include "VeskEvent.h"
#include "VeskIcons.h"

#include <Bitmap.h>
#include <memory>

VeskEventNotification::VeskEventNotification(const VeskEvent* event, int32 status, const char* path)
{
	const BMessage& message = event->Message();
	fTitle = display_text(event->Nickname());
	// Messages relayed by the server carry no nickname: the number says who it is.
	if (fTitle.empty() || fTitle == "Unknown")
		fTitle = std::to_string(event->GetUINFrom());
	switch (event->Type()) {
		case ICQ_MSG_URL: {
			std::string description = FirstLine(message.FindString("desc"));
			std::string url = FirstLine(message.FindString("url"));
			fBody = description.empty() ? url : description + "\n" + url;
			break;
		}
		case ICQ_MSG_AUTH_REQUEST:
			fBody = "Asks for authorization: " + FirstLine(message.FindString("reason"));
			break;
		default:
			fBody = FirstLine(message.FindString("msg"));
			break;
	}

	fNotification.SetGroup("Vesk");
	fNotification.SetTitle(fTitle.c_str());
	fNotification.SetContent(fBody.c_str());
	std::unique_ptr<BBitmap> icon(VeskIcons::GetBitmap(status));
	fNotification.SetIcon(icon.get());

	struct Action {
		const char* key;
		const char* label;
	};

	static const Action kEventActions[] = { { "reply", "Reply" }, { "read", "Read" } };
	static const Action kRequestActions[] = { { "authorize", "Authorize" }, { "deny", "Deny" } };
	const Action* actions = event->Type() == ICQ_MSG_AUTH_REQUEST ? kRequestActions : kEventActions;
	// A click on the notification itself (the "default" action, which desktops show as no
	// button) shows the event in the incoming window, as "Read" does.
	fNotification.AddAction("default", "Show", _Answer(event, path));
	// The bound matches the two entries in each table; a table of another length needs it changed.
	for (int32 i = 0; i < 2; i++)
		fNotification.AddAction(actions[i].key, actions[i].label, _Answer(event, path));
}

BMessage*
VeskEventNotification::_Answer(const VeskEvent* event, const char* path) const
{
	BMessage* answer = new BMessage(MSG_NOTIFICATION_ANSWER);
	// The number is stored in a signed field with its bits unchanged, so a reader casts it back to
	// uint32: 3000000000 travels as -1294967296.
	answer->AddInt32("uin", int32(event->GetUINFrom()));
	answer->AddInt32("type", event->Type());
	answer->AddString("path", path != nullptr ? path : "");
	return answer;
}

status_t
VeskEventNotification::Send(const BMessenger& target, bigtime_t timeout)
{
	fNotification.SetTarget(target);
	return fNotification.Send(timeout);
}

std::string
VeskEventNotification::FirstLine(const char* text)
{
	std::string line = display_text(text);
	size_t end = line.find_first_of("\r\n");
	if (end != std::string::npos)
		line.erase(end);
	// A notification is a glance: a long line is cut between characters, and says so.
	size_t characters = 0;
	for (size_t i = 0; i < line.size(); i++) {
		if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
			continue;
		if (characters++ == kMostCharacters) {
			line.erase(i);
			line += "\xE2\x80\xA6";
			break;
		}
	}
	return line;
}
