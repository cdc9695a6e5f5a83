// Arbitrary datagrams through the session's dispatcher, as the receive thread would hand them over.
// One session serves every input and is disconnected after each, as the client does between two
// logins: that empties the record of handled sequence numbers, the held acknowledgements and the
// search slots, so each input meets a session as fresh as a new one and a crash reproduces from
// its input alone (state that outlived a disconnection would be a fault of its own). A new
// session per input cost two thirds of the time. Packets the dispatcher sends are dropped
// instead of handed to sender threads.

#include "FuzzQuiet.h"
#include "VeskPacket.h"
#include "VeskServer.h"

#include <Message.h>
#include <MessageQueue.h>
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
	fuzz_quiet::quiet();
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static FuzzServer* server = new FuzzServer;
	// Cut as the receive thread cuts.
	VeskPacket packet(data, static_cast<unsigned>(size > 1024 ? 1024 : size));
	server->HandlePacket(&packet);
	server->Disconnect();
	// What the dispatcher posted to its own loop (search results it asked itself for) would be
	// handled next; dropped, as a new session per input dropped it.
	while (BMessage* posted = server->MessageQueue()->NextMessage())
		delete posted;
	return 0;
}
