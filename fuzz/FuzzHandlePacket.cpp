// Arbitrary datagrams through the session's dispatcher, as the receive thread would hand them over.

#include "VeskPacket.h"
#include "VeskServer.h"

#include <cstdio>

namespace {

class FuzzServer : public VeskServer {
public:
	FuzzServer() :
		VeskServer(NULL, Timings())
	{
	}

	using VeskServer::HandlePacket;

private:
	// Nothing answers, so senders started by the dispatcher give up at once.
	static VeskServerTimings
	Timings()
	{
		VeskServerTimings timings;
		timings.ackWait = 100;
		timings.transmissions = 1;
		return timings;
	}
};

} // namespace

extern "C" int
LLVMFuzzerInitialize(int*, char***)
{
	// The dispatcher traces every packet; keep the fuzzer's own output readable.
	if (freopen("/dev/null", "w", stdout) == NULL)
		return 0;
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static FuzzServer* server = new FuzzServer;
	// Cut as the receive thread cuts.
	VeskPacket packet(data, static_cast<unsigned>(size > 1024 ? 1024 : size));
	server->HandlePacket(&packet);
	return 0;
}
