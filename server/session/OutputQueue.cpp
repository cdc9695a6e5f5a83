#include "OutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

const size_t kBatch = 64;
// How long one datagram may wait for room in the send buffer before it is given up.
const int kRoomWaitMs = 20;

bool
short_of_room(int error)
{
	return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

} // namespace

void
OutputQueue::Add(const sockaddr_in& to, const uint8* bytes, size_t size)
{
	fEntries.push_back({ to, fBytes.size(), size });
	fBytes.insert(fBytes.end(), bytes, bytes + size);
}

size_t
OutputQueue::Flush(int socket, uint64* failed)
{
	size_t sent = 0;
	size_t next = 0;
	bool waited = false;
	mmsghdr messages[kBatch];
	iovec vectors[kBatch];
	while (next < fEntries.size()) {
		size_t count = std::min(kBatch, fEntries.size() - next);
		for (size_t i = 0; i < count; i++) {
			Entry& entry = fEntries[next + i];
			vectors[i].iov_base = fBytes.data() + entry.offset;
			vectors[i].iov_len = entry.size;
			messages[i].msg_hdr = {};
			messages[i].msg_hdr.msg_name = &entry.to;
			messages[i].msg_hdr.msg_namelen = sizeof(entry.to);
			messages[i].msg_hdr.msg_iov = &vectors[i];
			messages[i].msg_hdr.msg_iovlen = 1;
		}
		int result = sendmmsg(socket, messages, static_cast<unsigned>(count), 0);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			// Dropping here would cost the client a retransmission seconds later: wait for room
			// once, then try the same datagram again.
			if (short_of_room(errno) && !waited) {
				pollfd fd = { socket, POLLOUT, 0 };
				poll(&fd, 1, kRoomWaitMs);
				waited = true;
				continue;
			}
			// The first datagram could not go (an unreachable address, or still no room): skip
			// it, keep the rest.
			if (failed != nullptr)
				(*failed)++;
			next++;
			waited = false;
			continue;
		}
		sent += static_cast<size_t>(result);
		next += result > 0 ? static_cast<size_t>(result) : 1;
		waited = false;
	}
	fEntries.clear();
	fBytes.clear();
	return sent;
}
