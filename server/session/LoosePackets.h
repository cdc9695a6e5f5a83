#ifndef LOOSE_PACKETS_H
#define LOOSE_PACKETS_H

// Our packets to addresses that have no session: a refused login, "try again". They are numbered
// from a counter of their own that starts at a random point, so a client that still remembers the
// numbers of an earlier session does not take them for repeats, and they are retransmitted until
// acknowledged like any other. Shared by all threads, behind a lock.

#include <SupportDefs.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <vector>

class OutputQueue;
struct ServerConfig;

class LoosePackets {
public:
	LoosePackets();

	// The packet's sequence is written here.
	void Send(const sockaddr_in& to, std::vector<uint8> bytes, OutputQueue& out, int64 now,
		const ServerConfig& config);
	// A number for a packet sent once and not followed up (a go-away).
	uint16 NextSequence();
	// True when an acknowledgement from that address matched one of ours.
	bool Acknowledge(uint64 addressKey, uint16 sequence);
	void Retransmit(int64 now, OutputQueue& out, const ServerConfig& config, uint64* count);

private:
	struct Packet {
		sockaddr_in to;
		std::vector<uint8> bytes;
		int transmissions;
		int64 deadline;
	};

	static const size_t kMaxPackets = 4096;

	std::mutex fLock;
	uint16 fNextSequence;
	std::map<std::pair<uint64, uint16>, Packet> fPackets;
};

#endif // LOOSE_PACKETS_H
