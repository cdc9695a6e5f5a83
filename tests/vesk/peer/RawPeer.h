#ifndef RAW_PEER_H
#define RAW_PEER_H

// The other end of a direct connection, written out by hand on plain loopback sockets, and a
// small loop that stands where the session would and keeps what it is sent.

#include "MessageRecorder.h"
#include "VeskPeerPacket.h"
#include "WaitUntil.h"

#include <Message.h>
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

inline int32
loopback_ip(const char* address = "127.0.0.1")
{
	return static_cast<int32>(inet_addr(address));
}

// A listening socket on 127.0.0.1 with an ephemeral port.
inline int
listen_on_loopback(uint16* port, int backlog = 16)
{
	int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	listen(sock, backlog);
	socklen_t length = sizeof(address);
	getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
	*port = ntohs(address.sin_port);
	return sock;
}

// Connected from the given local address (any of 127/8 works on loopback), or -1.
inline int
connect_to(uint16 port, const char* from = "127.0.0.1")
{
	int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = inet_addr(from);
	bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local));
	sockaddr_in peer = {};
	peer.sin_family = AF_INET;
	peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	peer.sin_port = htons(port);
	if (connect(sock, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
		close(sock);
		return -1;
	}
	int on = 1;
	setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
	return sock;
}

inline bool
send_bytes(int sock, const std::vector<uint8>& bytes)
{
	return send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL)
		== static_cast<ssize_t>(bytes.size());
}

// Exactly size bytes within the time-out; false on time-out, error or end of stream.
inline bool
read_exactly(int sock, uint8* out, size_t size, std::chrono::milliseconds timeout = 5s)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	size_t have = 0;
	while (have < size) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now());
		pollfd fd = { sock, POLLIN, 0 };
		if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
			return false;
		ssize_t got = recv(sock, out + have, size - have, 0);
		if (got <= 0)
			return false;
		have += got;
	}
	return true;
}

// One unit behind its length word.
inline bool
read_unit(int sock, std::vector<uint8>* unit, std::chrono::milliseconds timeout = 5s)
{
	uint8 word[2];
	if (!read_exactly(sock, word, 2, timeout))
		return false;
	unit->resize(word[0] | word[1] << 8);
	return read_exactly(sock, unit->data(), unit->size(), timeout);
}

// True when the other side closed the connection within the time-out.
inline bool
closed_by_peer(int sock, std::chrono::milliseconds timeout = 5s)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	uint8 buffer[256];
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now());
		pollfd fd = { sock, POLLIN, 0 };
		if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
			return false;
		ssize_t got = recv(sock, buffer, sizeof(buffer), 0);
		if (got <= 0)
			return true;
	}
}

inline std::vector<uint8>
framed_init(uint32 uin, int32 ip, uint16 port)
{
	return VeskPeerPacket::Frame(VeskPeerPacket::ChannelInit(uin, ip, port));
}

inline std::vector<uint8>
framed_message(
	uint32 uin, int32 sequence, const char* text, uint16 type = 1, uint32 claimedSender = 0)
{
	std::vector<uint8> packet = VeskPeerPacket::Packet(
		uin, loopback_ip(), 0, PEER_MESSAGE, type, 0x0010, 4, sequence, text);
	if (claimedSender != 0) {
		for (int i = 0; i < 4; i++)
			packet[i] = packet[10 + i] = (claimedSender >> (8 * i)) & 0xFF;
	}
	return VeskPeerPacket::Frame(packet);
}

inline std::vector<uint8>
framed_ack(uint32 uin, int32 sequence)
{
	return VeskPeerPacket::Frame(
		VeskPeerPacket::Packet(uin, loopback_ip(), 0, PEER_ACK, 1, 0, 4, sequence, ""));
}

// Stands where the session loop would: keeps a copy of everything it is sent. The hook runs on
// the loop's thread as each message arrives, before the message is kept.
class Inbox : public MessageRecorder {
public:
	Inbox() :
		MessageRecorder("inbox")
	{
		Run();
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (fHook)
			fHook(message);
		MessageRecorder::MessageReceived(message);
	}

	void
	SetHook(std::function<void(BMessage*)> hook)
	{
		Lock();
		fHook = std::move(hook);
		Unlock();
	}

private:
	std::function<void(BMessage*)> fHook;
};

#endif // RAW_PEER_H
