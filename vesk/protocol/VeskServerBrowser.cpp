#include "VeskServerBrowser.h"

#include <Message.h>
#include <arpa/inet.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>

const char* const VeskServerBrowser::kServiceType = "_vesk-icq._udp";

VeskServerBrowser::VeskServerBrowser(BMessenger target) :
	fTarget(target),
	fPoll(nullptr),
	fClient(nullptr),
	fBrowser(nullptr)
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
	fServers.clear();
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
			browser->_ForgetAll();
			break;
		case AVAHI_CLIENT_FAILURE:
			browser->_ForgetAll();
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
			browser->fServers[name].places[{ interface, protocol }];
			// The resolver frees itself when it answers; the client frees any still pending.
			avahi_service_resolver_new(avahi_service_browser_get_client(serviceBrowser), interface,
				protocol, name, type, domain, AVAHI_PROTO_INET, AvahiLookupFlags(0), &_Resolved,
				browser);
			break;
		}
		case AVAHI_BROWSER_REMOVE: {
			auto found = browser->fServers.find(name);
			if (found == browser->fServers.end())
				break;
			found->second.places.erase({ interface, protocol });
			browser->_Report(name);
			break;
		}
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
	if (event != AVAHI_RESOLVER_FOUND || address == nullptr || address->proto != AVAHI_PROTO_INET)
		return;
	// A server that went while it was being resolved is not reported.
	auto server = browser->fServers.find(name);
	if (server == browser->fServers.end())
		return;
	auto place = server->second.places.find({ interface, protocol });
	if (place == server->second.places.end())
		return;
	char text[AVAHI_ADDRESS_STR_MAX];
	avahi_address_snprint(text, sizeof(text), address);
	place->second.host = text;
	place->second.port = port;
	place->second.loopback = (ntohl(address->data.ipv4.address) >> 24) == 127;
	browser->_Report(name);
}

void
VeskServerBrowser::_Report(const std::string& name)
{
	auto found = fServers.find(name);
	if (found == fServers.end())
		return;
	Server& server = found->second;
	if (server.places.empty()) {
		bool told = !server.reported.host.empty();
		fServers.erase(found);
		if (told) {
			BMessage lost(kMsgServerLost);
			lost.AddString("name", name.c_str());
			fTarget.SendMessage(&lost);
		}
		return;
	}
	// The places are ordered by interface: the first loopback address, else the first.
	const Address* best = nullptr;
	for (const auto& [place, address] : server.places) {
		if (address.host.empty())
			continue;
		if (best == nullptr || (address.loopback && !best->loopback))
			best = &address;
	}
	if (best == nullptr
		|| (best->host == server.reported.host && best->port == server.reported.port))
		return;
	server.reported = *best;
	BMessage message(kMsgServerFound);
	message.AddString("name", name.c_str());
	message.AddString("host", best->host.c_str());
	message.AddInt32("port", best->port);
	fTarget.SendMessage(&message);
}

void
VeskServerBrowser::_ForgetAll()
{
	for (const auto& [name, server] : fServers) {
		if (server.reported.host.empty())
			continue;
		BMessage lost(kMsgServerLost);
		lost.AddString("name", name.c_str());
		fTarget.SendMessage(&lost);
	}
	fServers.clear();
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
