#ifndef SERVER_CONFIG_H
#define SERVER_CONFIG_H

// What the login server is told at start: where it listens, where its users live, how hard it
// works and how patient it is. The defaults are those of a LAN server; tests shorten the waits.

#include <SupportDefs.h>
#include <chrono>
#include <string>

struct ServerConfig {
	std::string address = "127.0.0.1";
	uint16 port = 4000; // 0 picks a free one
	std::string databasePath;

	int shards = 0; // receive threads on one port; 0 = a quarter of the cores, 1 to 4
	int hashWorkers = 0; // password checks; 0 = half the cores, 2 to 8

	// Our own packets: each transmitted up to `transmissions` times, `retransmitInterval` apart,
	// before the user is taken off line.
	std::chrono::milliseconds retransmitInterval { 5000 };
	int transmissions = 5;
	// A user who sends nothing, keep-alives included, for this long is taken off line.
	std::chrono::milliseconds idleTimeout { 120000 };
	std::chrono::milliseconds tick { 20 };

	int window = 128; // our packets in flight to one user
	int queueLimit = 8192; // relayed packets waiting behind the window before a sender is held back
	// With this many waiting, a sender's relays are taken but acknowledged only once the queue is
	// down to paceResume: its window then holds it back, and nothing is refused or sent again.
	int paceAbove = 4096;
	int paceResume = 2048;

	double rateLimit = 5000; // datagrams a second from one address; 0 = unlimited
	double rateBurst = 10000;
	// Logins from one address within the window before refusing; counted as they arrive, a
	// successful one taken back.
	int failedLoginLimit = 5;
	std::chrono::milliseconds failedLoginWindow { 60000 };
	// Past this many failed checks of one UIN within the window, from any address, each further
	// check of it waits one step longer, at most `uinDelaySteps` steps.
	int uinFailureLimit = 20;
	std::chrono::milliseconds uinFailureWindow { 600000 };
	std::chrono::milliseconds uinDelayStep { 1000 };
	int uinDelaySteps = 30;
	// Addresses (and UINs) the failed-login limit remembers at most; forged ones are pruned.
	int limiterEntries = 65536;
	int loginQueueLimit = 512; // logins waiting for a password check before "try again"
	// A password worker gives back the memory its checks work in after this long without one.
	std::chrono::milliseconds hashMemoryIdle { 60000 };

	// Bounds on what one user can make the server keep. The client keeps at most 100 contacts.
	int contactLimit = 1000;
	// Messages stored for one recipient who is off line; past either, a message is not
	// acknowledged, so its sender reports it not sent. 0: no limit.
	int offlineQuota = 1000;
	int64 offlineQuotaBytes = 1 << 20;
	int storedPage = 100; // stored messages handed to a session at a time

	bool registration = false; // new users over the network
	int receiveBuffer = 8 << 20; // bytes; the kernel caps it at net.core.rmem_max

	static int DefaultShards();
	static int DefaultHashWorkers();
};

#endif // SERVER_CONFIG_H
