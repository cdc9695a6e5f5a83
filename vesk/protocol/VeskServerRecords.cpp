/*
 * Keeps one entry per server name, holding the places it was seen at and the address last
 * reported. Seen creates the entry and its place silently; Resolved fills in the address, but only
 * for a place that still exists. Gone and Resolved both end in _Report, which compares the entry
 * with what was last reported and sends a message only on a difference.
 */
#include "VeskServerRecords.h"

#include "VeskServerBrowser.h"

#include <Message.h>
#include <arpa/inet.h>

VeskServerRecords::VeskServerRecords(BMessenger target) :
	fTarget(target)
{
}

void
VeskServerRecords::Seen(const char* name, int interface, int protocol)
{
	// The lookup itself inserts the place with an empty host; a place seen twice keeps the address
	// it already has.
	fServers[name].places[{ interface, protocol }];
}

void
VeskServerRecords::Gone(const char* name, int interface, int protocol)
{
	auto found = fServers.find(name);
	if (found == fServers.end())
		return;
	found->second.places.erase({ interface, protocol });
	_Report(name);
}

void
VeskServerRecords::Resolved(
	const char* name, int interface, int protocol, const AvahiAddress* address, uint16 port)
{
	if (address == nullptr || address->proto != AVAHI_PROTO_INET)
		return;
	// A server that went while it was being resolved is not reported.
	auto server = fServers.find(name);
	if (server == fServers.end())
		return;
	auto place = server->second.places.find({ interface, protocol });
	if (place == server->second.places.end())
		return;
	char text[AVAHI_ADDRESS_STR_MAX];
	avahi_address_snprint(text, sizeof(text), address);
	place->second.host = text;
	place->second.port = port;
	// The address is in network order; after ntohl its first byte is on top, so the whole 127
	// block counts as loopback.
	place->second.loopback = (ntohl(address->data.ipv4.address) >> 24) == 127;
	_Report(name);
}

// The name must not be a reference to the map's own key, as it is still used after the erase; both
// callers pass a C string, which makes a temporary.
void
VeskServerRecords::_Report(const std::string& name)
{
	auto found = fServers.find(name);
	if (found == fServers.end())
		return;
	Server& server = found->second;
	if (server.places.empty()) {
		bool told = !server.reported.host.empty();
		fServers.erase(found);
		if (told) {
			BMessage lost(VeskServerBrowser::kMsgServerLost);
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
		// With interfaces 2 and 3 resolved, 2 wins unless only 3 is loopback.
		if (best == nullptr || (address.loopback && !best->loopback))
			best = &address;
	}
	// Without a resolved place nothing is sent and the old report stands, so a later resolve to
	// the same host and port stays silent.
	if (best == nullptr
		|| (best->host == server.reported.host && best->port == server.reported.port))
		return;
	server.reported = *best;
	BMessage message(VeskServerBrowser::kMsgServerFound);
	message.AddString("name", name.c_str());
	message.AddString("host", best->host.c_str());
	message.AddInt32("port", best->port);
	fTarget.SendMessage(&message);
}

void
VeskServerRecords::ForgetAll()
{
	for (const auto& [name, server] : fServers) {
		// Never reported, so there is no loss to tell.
		if (server.reported.host.empty())
			continue;
		BMessage lost(VeskServerBrowser::kMsgServerLost);
		lost.AddString("name", name.c_str());
		fTarget.SendMessage(&lost);
	}
	fServers.clear();
}

void
VeskServerRecords::Clear()
{
	fServers.clear();
}
