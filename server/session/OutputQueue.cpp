#include "OutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace {

const size_t kBatch = 64;

} // namespace

void
OutputQueue::Add(const sockaddr_in& to, const uint8* bytes, size_t size)
{
	fEntries.push_back({ to, fBytes.size(), size });
	fBytes.insert(fBytes.end(), bytes, bytes + size);
}

size_t
OutputQueue::Flush(int socket)
{
	size_t sent = 0;
	size_t next = 0;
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
			// The first datagram could not go (an unreachable address): skip it, keep the rest.
			next++;
			continue;
		}
		sent += static_cast<size_t>(result);
		next += result > 0 ? static_cast<size_t>(result) : 1;
	}
	fEntries.clear();
	fBytes.clear();
	return sent;
}
