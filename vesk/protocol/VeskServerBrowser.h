#ifndef VESK_SERVER_BROWSER_H
#define VESK_SERVER_BROWSER_H

// Looks for Vesk login servers that announce themselves on the LAN (DNS-SD, through the Avahi
// daemon) and tells a target about them as they come and go, from a thread of its own:
//   kMsgServerFound: "name" (string), "host" (string, an address), "port" (int32); sent again
//                    when a known server's address changes (a server seen on several
//                    interfaces is reported at one address: loopback first, for one of ours);
//   kMsgServerLost:  "name" (string), once the server is gone everywhere it was seen.
// Without a daemon nothing is found and nothing fails; a daemon that comes or comes back is
// used, and what the one that went had found is reported lost.

#include "VeskServerRecords.h"

#include <Messenger.h>
#include <SupportDefs.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/thread-watch.h>

class VeskServerBrowser {
public:
	static const uint32 kMsgServerFound = 'Vsfd';
	static const uint32 kMsgServerLost = 'Vslt';
	// The type the server announces itself as.
	static const char* const kServiceType;

	explicit VeskServerBrowser(BMessenger target);
	~VeskServerBrowser();

	// B_OK when the browsing thread runs (whether or not a daemon answers yet).
	status_t Start();
	void Stop();

private:
	static void _ClientChanged(AvahiClient* client, AvahiClientState state, void* self);
	static void _BrowserEvent(AvahiServiceBrowser* browser, AvahiIfIndex interface,
		AvahiProtocol protocol, AvahiBrowserEvent event, const char* name, const char* type,
		const char* domain, AvahiLookupResultFlags flags, void* self);
	static void _Resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface,
		AvahiProtocol protocol, AvahiResolverEvent event, const char* name, const char* type,
		const char* domain, const char* hostName, const AvahiAddress* address, uint16_t port,
		AvahiStringList* txt, AvahiLookupResultFlags flags, void* self);

	void _Connect();
	void _Browse(AvahiClient* client);
	void _Forget();

	AvahiThreadedPoll* fPoll;
	AvahiClient* fClient;
	AvahiServiceBrowser* fBrowser;
	VeskServerRecords fRecords;
};

#endif // VESK_SERVER_BROWSER_H
