#ifndef SERVER_ANNOUNCER_H
#define SERVER_ANNOUNCER_H

// Announces the login server on the LAN by DNS-SD through the Avahi daemon, so that clients can
// offer it without anyone typing an address. The announcement lives on a thread of Avahi's own:
// it waits for a daemon that is not running yet, publishes again after the daemon restarts, takes
// Avahi's alternative name when another service has the name, and is withdrawn by Stop().

#include <SupportDefs.h>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/thread-watch.h>
#include <cstdio>
#include <string>

class ServerAnnouncer {
public:
	// The service type clients browse for.
	static const char* const kServiceType;

	// name: the service name; empty for "Vesk server on <host name>". Progress and trouble
	// go to log, one line each.
	ServerAnnouncer(const std::string& name, uint16 port, FILE* log);
	~ServerAnnouncer();

	// False with the reason in *error only when the announcing thread cannot run at all; a
	// missing daemon is not an error, it is waited for.
	bool Start(std::string* error);
	void Stop();

private:
	static void _ClientChanged(AvahiClient* client, AvahiClientState state, void* self);
	static void _GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
	static void _RetryConnect(AvahiTimeout* timeout, void* self);

	void _Connect();
	void _Publish(AvahiClient* client);
	void _Collided();
	void _Forget();
	void _RetryLater();
	void _Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

	std::string fName; // the name asked for, or the alternative taken after a collision
	std::string fAnnounced; // the name the daemon confirmed; empty while nothing is announced
	uint16 fPort;
	FILE* fLog;
	AvahiThreadedPoll* fPoll;
	AvahiClient* fClient;
	AvahiEntryGroup* fGroup;
	AvahiTimeout* fRetry;
	bool fWaitingSaid; // the wait for a daemon was reported once: not again every retry
};

#endif // SERVER_ANNOUNCER_H
