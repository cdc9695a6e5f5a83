#ifndef VESK_SERVER_RECORDS_H
#define VESK_SERVER_RECORDS_H

// What VeskServerBrowser learnt from the DNS-SD records of the login servers on the LAN, and
// what it told its target about them: where each server was seen (an interface and protocol)
// and the address resolved there. Fed with the records as the Avahi daemon hands them over,
// from whatever the LAN announces, and sends the target kMsgServerFound and kMsgServerLost
// (VeskServerBrowser.h) as servers come, move and go. Not locked: the browser's poll thread is
// its only caller.

#include <Messenger.h>
#include <SupportDefs.h>
#include <avahi-common/address.h>
#include <map>
#include <string>

class VeskServerRecords {
public:
	explicit VeskServerRecords(BMessenger target);

	// A server announced at a place: reported once its address there is resolved.
	void Seen(const char* name, int interface, int protocol);
	// Its announcement there withdrawn; once no place is left the server is lost.
	void Gone(const char* name, int interface, int protocol);
	// Its address at a place where it is still seen; only IPv4 is taken (the login speaks it).
	void Resolved(
		const char* name, int interface, int protocol, const AvahiAddress* address, uint16 port);
	// The daemon went: every server reported is lost.
	void ForgetAll();
	// Forgets everything without telling the target (the browser stops).
	void Clear();

private:
	// Where a server was seen: an interface and protocol, and the address resolved there.
	typedef std::pair<int, int> Place;

	struct Address {
		std::string host; // empty until resolved
		int32 port = 0;
		bool loopback = false;
	};

	struct Server {
		std::map<Place, Address> places;
		Address reported; // what the target was last told
	};

	// Tells the target what changed for the server: the best address it was seen at (on this
	// machine loopback first, since it reaches a local server whatever the LAN does), or that
	// it is gone once no place is left.
	void _Report(const std::string& name);

	BMessenger fTarget;
	std::map<std::string, Server> fServers;
};

#endif // VESK_SERVER_RECORDS_H
