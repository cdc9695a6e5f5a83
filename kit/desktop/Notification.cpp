/*
 * Collects a notification's texts, icon pixels and actions, and on Send() copies them into a
 * content record for the display layer. Each Send() also builds an ActionListener with its own
 * copies of the action messages and of the target, so later changes to the object do not reach
 * what was sent. When the display layer reports a chosen key, the listener sends the matching
 * message to that target. Close() works through the ID that Send() had filled in.
 */
#include "Notification.h"

#include "Bitmap.h"
#include "DisplayNotification.h"

#include <mutex>

namespace {

// Hears the desktop for one notification; called on the display thread, it only posts.
class ActionListener : public BPrivate::DisplayNotificationListener {
public:
	ActionListener(
		const BMessenger& target, std::vector<std::pair<std::string, BMessage*>> messages) :
		fTarget(target),
		fMessages(std::move(messages))
	{
	}

	~ActionListener() override
	{
		for (auto& entry : fMessages)
			delete entry.second;
	}

	void
	NotificationAction(uint32 id, const std::string& key) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Entries without a message are passed over and use nothing up, so choosing such an action
		// leaves the others able to answer. Once one has answered, every pointer here is null and
		// later calls find no match. With duplicate keys, the first entry that has a message wins.
		for (auto& entry : fMessages) {
			if (entry.first != key || entry.second == nullptr)
				continue;
			BMessage message(*entry.second);
			message.AddString("action", key.c_str());
			message.AddInt32("notification_id", int32(id));
			fTarget.SendMessage(&message);
			// One answer per notification: a second click must not grant or reply twice.
			for (auto& other : fMessages) {
				delete other.second;
				other.second = nullptr;
			}
			return;
		}
	}

	void
	NotificationClosed(uint32) override
	{
	}

private:
	std::mutex fLock;
	BMessenger fTarget;
	std::vector<std::pair<std::string, BMessage*>> fMessages;
};

} // namespace

BNotification::BNotification() :
	fWidth(0),
	fHeight(0),
	fTimeout(-1),
	fID(0)
{
}

BNotification::~BNotification()
{
	for (BMessage* message : fMessages)
		delete message;
}

void
BNotification::SetGroup(const char* group)
{
	fGroup = group != nullptr ? group : "";
}

void
BNotification::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
}

void
BNotification::SetContent(const char* content)
{
	fContent = content != nullptr ? content : "";
}

void
BNotification::SetIcon(const BBitmap* icon)
{
	fPixels.clear();
	fWidth = fHeight = 0;
	if (icon == nullptr || !icon->IsValid())
		return;
	// Bounds are inclusive, so a bitmap with bounds from 0 to 15 is 16 pixels wide.
	BRect bounds = icon->Bounds();
	fWidth = int32(bounds.IntegerWidth()) + 1;
	fHeight = int32(bounds.IntegerHeight()) + 1;
	fPixels.resize(size_t(fWidth) * size_t(fHeight));
	icon->GetARGB(fPixels.data());
}

void
BNotification::AddAction(const char* key, const char* label, BMessage* message)
{
	// Both vectors grow together, even for a null message, because Send() pairs them by index.
	fActions.emplace_back(key != nullptr ? key : "", label != nullptr ? label : "");
	fMessages.push_back(message);
}

void
BNotification::SetTarget(const BMessenger& target)
{
	fTarget = target;
}

void
BNotification::SetTimeout(int32 milliseconds)
{
	fTimeout = milliseconds;
}

status_t
BNotification::Send(bigtime_t timeout)
{
	BPrivate::DisplayNotificationContent content;
	content.application = fGroup;
	content.summary = fTitle;
	content.body = fContent;
	content.actions = fActions;
	content.pixels = fPixels;
	content.width = fWidth;
	content.height = fHeight;
	content.timeout = fTimeout;
	// The messages go to the listener, which outlives this object as long as the desktop shows
	// the notification.
	std::vector<std::pair<std::string, BMessage*>> messages;
	for (size_t i = 0; i < fActions.size(); i++) {
		messages.emplace_back(
			fActions[i].first, fMessages[i] != nullptr ? new BMessage(*fMessages[i]) : nullptr);
	}
	auto listener = std::make_shared<ActionListener>(fTarget, std::move(messages));
	return BPrivate::display_notify(content, listener, timeout, &fID);
}

uint32
BNotification::ID() const
{
	return fID;
}

void
BNotification::Close()
{
	if (fID != 0)
		BPrivate::display_notification_close(fID);
}
