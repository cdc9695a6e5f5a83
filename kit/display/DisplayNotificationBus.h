#ifndef _DISPLAY_NOTIFICATION_BUS_H
#define _DISPLAY_NOTIFICATION_BUS_H

// The Qt object that hears the notification service's signals on the display thread and passes
// them to the listeners of the notifications shown. Private to DisplayNotification.cpp; a
// header of its own so that moc can read it.

#include "DisplayNotification.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <map>

namespace BPrivate {

class DisplayNotificationBus : public QObject {
	Q_OBJECT

public:
	// On the display thread; subscribes to the service's signals on that bus.
	explicit DisplayNotificationBus(const QDBusConnection& connection);

	QDBusConnection&
	Connection()
	{
		return fConnection;
	}

	bool
	Connected() const
	{
		return fConnected;
	}

	// On the display thread, like the rest.
	void Add(uint32 id, std::shared_ptr<DisplayNotificationListener> listener);

public slots:
	void ActionInvoked(uint id, const QString& key);
	void NotificationClosed(uint id, uint reason);

private:
	QDBusConnection fConnection;
	bool fConnected;
	std::map<uint32, std::shared_ptr<DisplayNotificationListener>> fListeners;
};

} // namespace BPrivate

#endif // _DISPLAY_NOTIFICATION_BUS_H
