// Notifications through org.freedesktop.Notifications with Qt's D-Bus module. Every bus call is
// made on the display thread, asynchronously, so a slow or missing service never stalls the
// windows; the caller of display_notify waits for the answer instead.

#include "DisplayNotification.h"

#include "DisplayNotificationBus.h"
#include "DisplayPrivate.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <Trace.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

// Shows a notification through two chained bus calls: display_notify posts a task to the display
// thread, which asks for the service's capabilities and then, in send_notify, sends the content
// with its body escaped to suit. The outcome travels back through a shared Answer, on whose future
// the calling thread waits. A successful reply files the listener under the notification's ID in
// the bus object, whose slots then pass on the service's action and close signals. bus() replaces
// that object when the session bus address changes.
const BPrivate::TraceArea trace("Notification:\t");

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
// How long the display waits for a call's answer; the caller may give up sooner.
const int kCallMilliseconds = 5000;

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, RGBA bytes.
struct NotificationImage {
	int32 width = 0;
	int32 height = 0;
	QByteArray rgba;
};

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

namespace {

// The order and types written here are the wire format, so they must stay in step with operator>>.
// The stride is width * 4 because rows are packed without padding: 32 pixels make 128 bytes.
QDBusArgument&
operator<<(QDBusArgument& argument, const NotificationImage& image)
{
	argument.beginStructure();
	argument << image.width << image.height << image.width * 4 << true << 8 << 4 << image.rgba;
	argument.endStructure();
	return argument;
}

// Registering the type with Qt's D-Bus module takes both directions. Stride, alpha, bits and
// channels are read only to advance through the structure, then dropped.
const QDBusArgument&
operator>>(const QDBusArgument& argument, NotificationImage& image)
{
	int32 stride, bits, channels;
	bool alpha;
	argument.beginStructure();
	argument >> image.width >> image.height >> stride >> alpha >> bits >> channels >> image.rgba;
	argument.endStructure();
	return argument;
}

// On the display thread only.
BPrivate::DisplayNotificationBus* sBus = nullptr;
// The address sBus was made for; bus() compares it with the environment on each call.
std::string sAddress;
int32 sConnections = 0;

std::atomic<bool> sMissingTold { false };

void
tell_missing(const QString& why)
{
	// exchange returns the old value, so only the first call prints.
	if (!sMissingTold.exchange(true)) {
		trace("no desktop notification service (%s); notifications are off\n",
			why.toUtf8().constData());
	}
}

QString
escaped(const std::string& text, bool markup)
{
	QString body = QString::fromUtf8(text.data(), qsizetype(text.size()));
	return markup ? body.toHtmlEscaped() : body;
}

QDBusMessage
notify_message(const BPrivate::DisplayNotificationContent& content, bool markup)
{
	QDBusMessage message =
		QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
	QStringList actions;
	// Keys and labels alternate in one flat list: two actions become four strings.
	for (const auto& action : content.actions) {
		actions << QString::fromStdString(action.first) << QString::fromStdString(action.second);
	}
	QVariantMap hints;
	// The loop below reads width * height pixels, so a shorter buffer sends no image at all.
	// Multiplying as size_t keeps large sizes from overflowing int32.
	if (!content.pixels.empty() && content.width > 0 && content.height > 0
		&& content.pixels.size() >= size_t(content.width) * size_t(content.height)) {
		NotificationImage image;
		image.width = content.width;
		image.height = content.height;
		image.rgba.reserve(qsizetype(content.pixels.size() * 4));
		for (size_t i = 0; i < size_t(content.width) * size_t(content.height); i++) {
			// Reorders 0xAARRGGBB into R, G, B, A bytes whatever the machine's byte order:
			// 0x80FF2010 is appended as FF 20 10 80.
			uint32 pixel = content.pixels[i];
			image.rgba.append(char((pixel >> 16) & 0xFF));
			image.rgba.append(char((pixel >> 8) & 0xFF));
			image.rgba.append(char(pixel & 0xFF));
			image.rgba.append(char(pixel >> 24));
		}
		hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
	}
	// The argument order and types are fixed by the Notify call. The 0 asks for a new notification
	// rather than replacing one, and the empty string names no icon. Only the body is escaped, not
	// the summary.
	message << QString::fromStdString(content.application) << uint(0) << QString()
			<< QString::fromStdString(content.summary) << escaped(content.body, markup) << actions
			<< hints << int32(content.timeout);
	return message;
}

// On the display thread: the bus object for the session bus the environment names now (a
// program started from another session may be told a new one); nullptr without a bus.
BPrivate::DisplayNotificationBus*
bus()
{
	const char* variable = getenv("DBUS_SESSION_BUS_ADDRESS");
	std::string address = variable != nullptr ? variable : "";
	if (sBus == nullptr || address != sAddress) {
		// Must come before an image is put into a message, since Qt cannot marshal an unregistered
		// type. Registering again is harmless.
		qDBusRegisterMetaType<NotificationImage>();
		if (sBus != nullptr) {
			// The name is copied first because the connection is reached through the object being
			// deleted.
			QString name = sBus->Connection().name();
			delete sBus;
			QDBusConnection::disconnectFromBus(name);
		}
		sAddress = address;
		// Qt hands back the existing connection when a name is reused, so the counter gives each
		// new one its own name.
		QString name = QStringLiteral("vesk-notifications-%1").arg(++sConnections);
		QDBusConnection connection = address.empty()
			? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
			: QDBusConnection::connectToBus(QString::fromStdString(address), name);
		sBus = new BPrivate::DisplayNotificationBus(connection);
	}
	return sBus->Connected() ? sBus : nullptr;
}

// Shared by the waiting thread and the display thread's callbacks, so the promise outlives a
// caller that has given up. Only the first Give counts; setting a promise twice would throw.
struct Answer {
	std::promise<std::pair<status_t, uint32>> promise;
	std::atomic<bool> given { false };

	void
	Give(status_t status, uint32 id)
	{
		if (!given.exchange(true))
			promise.set_value({ status, id });
	}
};

void
send_notify(BPrivate::DisplayNotificationBus* notifications,
	const BPrivate::DisplayNotificationContent& content, bool markup,
	std::shared_ptr<BPrivate::DisplayNotificationListener> listener, std::shared_ptr<Answer> answer)
{
	QDBusPendingCall call =
		notifications->Connection().asyncCall(notify_message(content, markup), kCallMilliseconds);
	// The bus object is both the watcher's parent and the connection's context, so the callback
	// cannot run once that object is deleted.
	auto* watcher = new QDBusPendingCallWatcher(call, notifications);
	QObject::connect(watcher, &QDBusPendingCallWatcher::finished, notifications,
		[watcher, listener, answer, notifications](QDBusPendingCallWatcher*) {
			// A reply that does not carry a uint also counts as an error here.
			QDBusPendingReply<uint> reply = *watcher;
			watcher->deleteLater();
			if (reply.isError()) {
				QDBusError::ErrorType type = reply.error().type();
				if (type == QDBusError::ServiceUnknown || type == QDBusError::NoServer
					|| type == QDBusError::Disconnected) {
					tell_missing(reply.error().message());
					answer->Give(B_NOT_SUPPORTED, 0);
				} else {
					trace("the notification service refused: %s\n",
						reply.error().message().toUtf8().constData());
					answer->Give(type == QDBusError::NoReply || type == QDBusError::Timeout
							? B_TIMED_OUT
							: B_ERROR,
						0);
				}
				return;
			}
			uint32 id = reply.value();
			// Filed before the answer is given, so the listener is in place when the caller learns
			// the ID. This happens even if the caller has already timed out.
			notifications->Add(id, listener);
			answer->Give(B_OK, id);
		});
}

} // namespace

namespace BPrivate {

DisplayNotificationBus::DisplayNotificationBus(const QDBusConnection& connection) :
	fConnection(connection),
	fConnected(false)
{
	QDBusConnection& session = fConnection;
	if (!session.isConnected()) {
		tell_missing(session.lastError().message());
		return;
	}
	// Any sender: the service's unique name changes when it restarts.
	fConnected = session.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"),
					 this, SLOT(ActionInvoked(uint, QString)))
		&& session.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
			SLOT(NotificationClosed(uint, uint)));
	if (!fConnected)
		tell_missing(session.lastError().message());
}

// A null listener is not stored, so signals for its ID are ignored.
void
DisplayNotificationBus::Add(uint32 id, std::shared_ptr<DisplayNotificationListener> listener)
{
	if (listener)
		fListeners[id] = std::move(listener);
}

// The entry stays after an action; only closing removes it. IDs not filed here are ignored.
void
DisplayNotificationBus::ActionInvoked(uint id, const QString& key)
{
	auto found = fListeners.find(id);
	if (found != fListeners.end())
		found->second->NotificationAction(id, key.toStdString());
}

void
DisplayNotificationBus::NotificationClosed(uint id, uint)
{
	auto found = fListeners.find(id);
	if (found == fListeners.end())
		return;
	// Holding a reference keeps the listener alive once its entry is erased, and erasing first
	// means the iterator is not used after the callback.
	std::shared_ptr<DisplayNotificationListener> listener = found->second;
	fListeners.erase(found);
	listener->NotificationClosed(id);
}

status_t
display_notify(const DisplayNotificationContent& content,
	std::shared_ptr<DisplayNotificationListener> listener, bigtime_t timeout, uint32* id)
{
	// Waiting here on the display thread would block the very thread that must run the posted
	// task.
	if (display_is_display_thread())
		return B_NOT_ALLOWED;
	display_start();
	auto answer = std::make_shared<Answer>();
	std::future<std::pair<status_t, uint32>> result = answer->promise.get_future();
	// Captured by value because the caller may time out and return, ending the life of its
	// content, before the task or its callbacks run.
	display_post([content, listener, answer]() {
		BPrivate::DisplayNotificationBus* notifications = bus();
		if (notifications == nullptr) {
			answer->Give(B_NOT_SUPPORTED, 0);
			return;
		}
		// Whether the service reads markup in bodies decides how a body is escaped. Asked each
		// time: another service may have taken the name since.
		QDBusMessage capabilities = QDBusMessage::createMethodCall(
			kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
		QDBusPendingCall call =
			notifications->Connection().asyncCall(capabilities, kCallMilliseconds);
		auto* watcher = new QDBusPendingCallWatcher(call, notifications);
		QObject::connect(watcher, &QDBusPendingCallWatcher::finished, notifications,
			[watcher, content, listener, answer, notifications](QDBusPendingCallWatcher*) {
				QDBusPendingReply<QStringList> reply = *watcher;
				watcher->deleteLater();
				// Any failure of this first call, a timeout included, is reported as
				// B_NOT_SUPPORTED.
				if (reply.isError()) {
					tell_missing(reply.error().message());
					answer->Give(B_NOT_SUPPORTED, 0);
					return;
				}
				bool markup = reply.value().contains(QStringLiteral("body-markup"));
				send_notify(notifications, content, markup, listener, answer);
			});
	});
	// Microseconds: 2000000 waits two seconds, and a negative value waits without limit. Giving up
	// does not cancel the calls, so the notification may still appear and its listener still be
	// called.
	if (timeout >= 0
		&& result.wait_for(std::chrono::microseconds(timeout)) != std::future_status::ready)
		return B_TIMED_OUT;
	std::pair<status_t, uint32> outcome = result.get();
	// The caller's ID is written only on success.
	if (outcome.first == B_OK && id != nullptr)
		*id = outcome.second;
	return outcome.first;
}

void
display_notification_close(uint32 id)
{
	if (!display_started())
		return;
	display_post([id]() {
		BPrivate::DisplayNotificationBus* notifications = bus();
		if (notifications == nullptr)
			return;
		QDBusMessage message = QDBusMessage::createMethodCall(
			kService, kPath, kInterface, QStringLiteral("CloseNotification"));
		message << uint(id);
		// The reply is not watched. The listener's entry is left for the service's
		// NotificationClosed signal to remove.
		notifications->Connection().asyncCall(message, kCallMilliseconds);
	});
}

} // namespace BPrivate
