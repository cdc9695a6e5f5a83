// Arbitrary datagrams through the session's dispatcher, as the receive thread would hand them over.
// Each input gets a session of its own, so the record of handled sequence numbers and the search
// slots start empty and a crash reproduces from its input alone; packets the dispatcher sends are
// dropped instead of handed to sender threads.

#include "VeskPacket.h"
#include "VeskServer.h"

#include <cstdio>

namespace {

class FuzzServer : public VeskServer {
public:
	FuzzServer() :
		VeskServer(NULL)
	{
	}

	using VeskServer::HandlePacket;

	thread_id
	SendPacket(VeskPacket* packet) override
	{
		delete packet;
		return B_ERROR;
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
	FuzzServer* server = new FuzzServer;
	// Cut as the receive thread cuts.
	VeskPacket packet(data, static_cast<unsigned>(size > 1024 ? 1024 : size));
	server->HandlePacket(&packet);
	if (server->Lock())
		server->Quit();
	return 0;
}
