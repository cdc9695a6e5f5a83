// Datagrams through the login server's dispatcher and sessions, as a receive shard hands them
// over, without sockets: each input gets a fresh server core with three users on line (one who
// must be asked, contacts of each other) and an emptied database, so a crash reproduces from its
// input alone. The input is a run of datagrams, each a byte choosing the sender (one of the users'
// addresses or a stranger's), a length byte and the packet in clear; the target writes its check
// code and encrypts it as a client would, so every one reaches the commands. Between datagrams the
// batch is committed now and then, and the sessions' clocks move, so that retransmissions,
// time-outs and the ends of sessions run too. What the server would send is dropped.

#include "ClientSession.h"
#include "LoginWorkers.h"
#include "OutputQueue.h"
#include "PacketDispatcher.h"
#include "ServerCore.h"
#include "VeskPacket.h"
#include "VeskUserStore.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

const uint32 kUsers[] = { 1001, 1002, 1003 };

std::string
database()
{
	static std::string path;
	if (!path.empty())
		return path;
	char folder[] = "/tmp/vesk-fuzz-server-XXXXXX";
	if (mkdtemp(folder) == nullptr)
		abort();
	path = std::string(folder) + "/users.db";
	VeskUserStore store;
	std::string error;
	if (!store.Open(path, &error))
		abort();
	for (uint32 uin : kUsers) {
		UserRecord user;
		user.uin = uin;
		// Never checked here: no login finishes without password workers.
		user.passwordHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";
		user.nick = "nick" + std::to_string(uin);
		user.authorization = uin == 1002;
		if (!store.AddUser(user))
			abort();
	}
	return path;
}

sockaddr_in
address_of(uint8 index)
{
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(0x7F000001 + index % 5);
	address.sin_port = htons(static_cast<uint16>(5000 + index % 5));
	return address;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 16384)
		return 0;
	ServerConfig config;
	config.databasePath = database();
	config.window = 4;
	config.queueLimit = 16;
	config.paceAbove = 8;
	config.paceResume = 4;
	config.transmissions = 2;
	config.contactLimit = 8;
	config.offlineQuota = 8;
	config.storedPage = 2;
	ServerCore core(config);
	LoginWorkers workers(core, 1); // never started: logins wait in its queue
	core.SetWorkers(&workers);
	VeskUserStore store;
	std::string error;
	if (!store.Open(config.databasePath, &error))
		abort();
	store.SetWriteLock(&core.WriteLock());
	core.SetHighestMessageId(store.HighestMessageId());
	OutputQueue out;
	PacketDispatcher dispatcher(core, store, out);

	int64 now = 1000000;
	std::vector<SessionRef> sessions;
	for (int i = 0; i < 3; i++) {
		LoginFields login;
		auto session = std::make_shared<ClientSession>(kUsers[i], address_of(i), login, 0, now);
		session->SetAuthorization(kUsers[i] == 1002, {});
		core.Sessions().Install(session);
		sessions.push_back(session);
	}

	size_t at = 0;
	int handled = 0;
	while (at + 2 <= size) {
		uint8 sender = data[at];
		size_t length = data[at + 1];
		at += 2;
		if (length > size - at)
			length = size - at;
		VeskPacket packet(data + at, static_cast<unsigned>(length));
		at += length;
		if (length >= 20) {
			packet.WriteUInt16(0, 4);
			packet.WriteUInt32(16, packet.CalcChecksum());
			packet.EncDecV4Packet();
		}
		dispatcher.Handle(packet.DataBlock(0, nullptr), packet.Size(), address_of(sender), 0, now);
		now += 1000 * (sender >> 3);
		if (++handled % 4 == 0 || (sender & 0x80) != 0) {
			dispatcher.CommitBatch();
			uint64 retransmissions = 0;
			for (const SessionRef& session : sessions) {
				if (!session->Ended() && !session->Retransmit(now, out, config, &retransmissions))
					dispatcher.EndSession(session, PacketDispatcher::kUnanswered, now);
			}
		}
	}
	for (const SessionRef& session : sessions)
		dispatcher.EndSession(session, PacketDispatcher::kStopped, now);
	dispatcher.CommitBatch();

	// The next input starts from the same users and nothing else.
	sqlite3* db = nullptr;
	if (sqlite3_open(config.databasePath.c_str(), &db) != SQLITE_OK
		|| sqlite3_exec(db, "DELETE FROM offline_messages; DELETE FROM authorizations", nullptr,
			   nullptr, nullptr)
			!= SQLITE_OK)
		abort();
	sqlite3_close(db);
	return 0;
}
