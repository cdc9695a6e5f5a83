// The DNS-SD records of login servers on the LAN, as the Avahi daemon hands them to the server
// browser: announcements and withdrawals at places (interface, protocol) and the addresses they
// resolve to, under any name, with any address family and bytes. What the browser tells its
// target must add up: a server is lost only after it was found, found again only at another
// address, always at an IPv4 address, and every one found is lost when the daemon goes.
// Each input gets records of their own; no daemon and no bus are needed.
//
// The input is a run of records, each led by a byte: its low two bits say announced, withdrawn,
// resolved or (with bit 2 too) the daemon gone; bits 3 and 4 pick one of three names, or a name
// whose length and bytes follow. Then a byte each for the interface and the protocol, and for a
// resolved record the address's family byte, its 16 bytes and the port.

#include "VeskServerBrowser.h"
#include "VeskServerRecords.h"

#include <Looper.h>
#include <Message.h>
#include <MessageQueue.h>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Input {
	const uint8_t* data;
	size_t size;
	size_t at = 0;

	uint8_t
	Byte()
	{
		return at < size ? data[at++] : 0;
	}
};

typedef std::map<std::string, std::pair<std::string, int32>> Reported;

// Checks what the records told the target against what it was told before.
void
check(BLooper* target, Reported& reported)
{
	while (BMessage* message = target->MessageQueue()->NextMessage()) {
		const char* name = nullptr;
		if (message->FindString("name", &name) != B_OK)
			abort();
		if (message->what == VeskServerBrowser::kMsgServerFound) {
			const char* host = nullptr;
			int32 port = -1;
			in_addr address;
			if (message->FindString("host", &host) != B_OK
				|| message->FindInt32("port", &port) != B_OK || port < 0 || port > 65535
				|| inet_pton(AF_INET, host, &address) != 1)
				abort();
			auto known = reported.find(name);
			if (known != reported.end() && known->second == std::make_pair(std::string(host), port))
				abort();
			reported[name] = { host, port };
		} else if (message->what == VeskServerBrowser::kMsgServerLost) {
			if (reported.erase(name) != 1)
				abort();
		} else
			abort();
		delete message;
	}
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The browser's target; never run, its queue is read here.
	static BLooper* target = new BLooper("browser target");

	VeskServerRecords records { BMessenger(target) };
	Reported reported;
	Input input { data, size };
	while (input.at < input.size) {
		uint8_t lead = input.Byte();
		int kind = lead & 3;
		if (kind == 3 && (lead & 4) != 0) {
			records.ForgetAll();
			check(target, reported);
			if (!reported.empty())
				abort();
			continue;
		}
		std::string name;
		switch ((lead >> 3) & 3) {
			case 0:
				name = "Vesk login server";
				break;
			case 1:
				name = "Vesk login server #2";
				break;
			case 2:
				break;
			default: {
				size_t length = input.Byte() % 64;
				for (size_t index = 0; index < length; index++)
					name.push_back(char(input.Byte()));
				name = name.c_str(); // the daemon's names are C strings
				break;
			}
		}
		int interface = int(input.Byte() % 4) - 1;
		int protocol = int(input.Byte() % 3) - 1;
		if (kind == 0)
			records.Seen(name.c_str(), interface, protocol);
		else if (kind == 1)
			records.Gone(name.c_str(), interface, protocol);
		else {
			AvahiAddress address;
			memset(&address, 0, sizeof(address));
			address.proto = int(input.Byte() % 3) - 1;
			uint8_t* bytes = reinterpret_cast<uint8_t*>(&address.data);
			for (size_t index = 0; index < 16 && index < sizeof(address.data); index++)
				bytes[index] = input.Byte();
			uint16 port = input.Byte();
			port |= uint16(input.Byte() << 8);
			records.Resolved(name.c_str(), interface, protocol, &address, port);
		}
		check(target, reported);
	}
	records.ForgetAll();
	check(target, reported);
	if (!reported.empty())
		abort();
	return 0;
}
