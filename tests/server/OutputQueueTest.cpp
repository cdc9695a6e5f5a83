// The server's batched sending on real UDP sockets: a datagram the kernel refuses is counted and
// skipped, and the ones after it still go, in order.

#include "OutputQueue.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct Socket {
	int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};

	Socket()
	{
		address.sin_family = AF_INET;
		inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
		bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
		socklen_t length = sizeof(address);
		getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
	}

	~Socket() { close(fd); }

	// What arrives until nothing more comes for a while.
	std::vector<std::string>
	Received()
	{
		std::vector<std::string> texts;
		char buffer[256];
		pollfd waiting = { fd, POLLIN, 0 };
		while (poll(&waiting, 1, 200) > 0) {
			ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
			if (got <= 0)
				break;
			texts.emplace_back(buffer, static_cast<size_t>(got));
		}
		return texts;
	}
};

void
add(OutputQueue& queue, const sockaddr_in& to, const std::string& text)
{
	queue.Add(to, reinterpret_cast<const uint8*>(text.data()), text.size());
}

} // namespace

TEST(OutputQueueTest, ARefusedDatagramIsCountedAndTheRestStillGo)
{
	Socket sender;
	Socket receiver;
	// Broadcast without SO_BROADCAST: the kernel refuses it at once.
	sockaddr_in broadcast = {};
	broadcast.sin_family = AF_INET;
	broadcast.sin_port = htons(9);
	broadcast.sin_addr.s_addr = htonl(INADDR_BROADCAST);

	OutputQueue queue;
	add(queue, receiver.address, "first");
	add(queue, broadcast, "refused");
	add(queue, receiver.address, "second");
	add(queue, broadcast, "refused too");
	uint64 failed = 0;
	EXPECT_EQ(queue.Flush(sender.fd, &failed), 2u);
	EXPECT_EQ(failed, 2u);
	EXPECT_TRUE(queue.Empty());
	EXPECT_EQ(receiver.Received(), (std::vector<std::string> { "first", "second" }));
}
