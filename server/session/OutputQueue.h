#ifndef OUTPUT_QUEUE_H
#define OUTPUT_QUEUE_H

// Datagrams gathered while a batch is handled and sent together with sendmmsg. One per thread:
// whoever handles a packet adds its answers here and flushes at the end of the batch.

#include <SupportDefs.h>
#include <netinet/in.h>
#include <vector>

class OutputQueue {
public:
	void Add(const sockaddr_in& to, const uint8* bytes, size_t size);

	bool
	Empty() const
	{
		return fEntries.empty();
	}

	// Sends everything on the socket and empties the queue; returns how many went out. A socket
	// short of buffer space is waited for briefly rather than losing the datagram; what still
	// cannot go is counted in *failed.
	size_t Flush(int socket, uint64* failed = nullptr);

private:
	struct Entry {
		sockaddr_in to;
		size_t offset;
		size_t size;
	};

	std::vector<uint8> fBytes;
	std::vector<Entry> fEntries;
};

#endif // OUTPUT_QUEUE_H
