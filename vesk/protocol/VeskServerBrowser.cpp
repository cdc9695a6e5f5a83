#include "VeskServerBrowser.h"

#include <avahi-common/error.h>

const char* const VeskServerBrowser::kServiceType = "_vesk-icq._udp";

VeskServerBrowser::VeskServerBrowser(BMessenger target) :
	fPoll(nullptr),
	fClient(nullptr),
	fBrowser(nullptr),
	fRecords(target)
{
}

VeskServerBrowser::~VeskServerBrowser()
{
	Stop();
}

status_t
VeskServerBrowser::Start()
{
	if (fPoll != nullptr)
		return B_OK;
	fPoll = avahi_threaded_poll_new();
	if (fPoll == nullptr)
		return B_NO_MEMORY;
	// The poll's thread is not running yet: no lock needed.
	_Connect();
	if (avahi_threaded_poll_start(fPoll) < 0) {
		_Forget();
		avahi_threaded_poll_free(fPoll);
		fPoll = nullptr;
		return B_ERROR;
	}
	return B_OK;
}

void
VeskServerBrowser::Stop()
{
	if (fPoll == nullptr)
		return;
	avahi_threaded_poll_stop(fPoll);
	_Forget();
	fRecords.Clear();
	avahi_threaded_poll_free(fPoll);
	fPoll = nullptr;
}

void
VeskServerBrowser::_Connect()
{
	int error = 0;
	// NO_FAIL: a daemon that is not running yet is waited for. Without a bus at all the client
	// cannot be made, and the browser finds nothing.
	fClient = avahi_client_new(
		avahi_threaded_poll_get(fPoll), AVAHI_CLIENT_NO_FAIL, &_ClientChanged, this, &error);
}

void
VeskServerBrowser::_ClientChanged(AvahiClient* client, AvahiClientState state, void* self)
{
	VeskServerBrowser* browser = static_cast<VeskServerBrowser*>(self);
	switch (state) {
		case AVAHI_CLIENT_S_RUNNING:
			browser->_Browse(client);
			break;
		case AVAHI_CLIENT_CONNECTING:
			// The daemon went away: what it had found goes with it.
			if (browser->fBrowser != nullptr) {
				avahi_service_browser_free(browser->fBrowser);
				browser->fBrowser = nullptr;
			}
			browser->fRecords.ForgetAll();
			break;
		case AVAHI_CLIENT_FAILURE:
			browser->fRecords.ForgetAll();
			// A failed client stays failed: start over with a new one, which waits.
			if (browser->fClient == client) {
				browser->_Forget();
				browser->_Connect();
			}
			break;
		default:
			break;
	}
}

void
VeskServerBrowser::_Browse(AvahiClient* client)
{
	if (fBrowser != nullptr)
		return;
	// The login speaks IPv4.
	fBrowser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, kServiceType,
		nullptr, AvahiLookupFlags(0), &_BrowserEvent, this);
}

void
VeskServerBrowser::_BrowserEvent(AvahiServiceBrowser* serviceBrowser, AvahiIfIndex interface,
	AvahiProtocol protocol, AvahiBrowserEvent event, const char* name, const char* type,
	const char* domain, AvahiLookupResultFlags, void* self)
{
	VeskServerBrowser* browser = static_cast<VeskServerBrowser*>(self);
	switch (event) {
		case AVAHI_BROWSER_NEW: {
			browser->fRecords.Seen(name, interface, protocol);
			// The resolver frees itself when it answers; the client frees any still pending.
			avahi_service_resolver_new(avahi_service_browser_get_client(serviceBrowser), interface,
				protocol, name, type, domain, AVAHI_PROTO_INET, AvahiLookupFlags(0), &_Resolved,
				browser);
			break;
		}
		case AVAHI_BROWSER_REMOVE:
			browser->fRecords.Gone(name, interface, protocol);
			break;
		default:
			break;
	}
}

void
VeskServerBrowser::_Resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface,
	AvahiProtocol protocol, AvahiResolverEvent event, const char* name, const char*, const char*,
	const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
	AvahiLookupResultFlags, void* self)
{
	VeskServerBrowser* browser = static_cast<VeskServerBrowser*>(self);
	avahi_service_resolver_free(resolver);
	if (event == AVAHI_RESOLVER_FOUND)
		browser->fRecords.Resolved(name, interface, protocol, address, port);
}

void
VeskServerBrowser::_Forget()
{
	// Freeing the client frees its browser and any resolver still pending.
	if (fClient != nullptr)
		avahi_client_free(fClient);
	fClient = nullptr;
	fBrowser = nullptr;
}
