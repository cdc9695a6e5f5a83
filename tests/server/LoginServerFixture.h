#ifndef LOGIN_SERVER_FIXTURE_H
#define LOGIN_SERVER_FIXTURE_H

// A real vesk-server in the test's process on a free loopback port, with its own database in a
// temporary folder and short waits, and a few users. Users are hashed with Argon2id's smallest
// limits so that tests can log in often; the login benchmark uses the real ones.

#include "CodecClient.h"
#include "ServerStatistics.h"
#include "TempFolder.h"
#include "VeskLoginServer.h"
#include "VeskPasswordHash.h"
#include "VeskUserStore.h"
#include "WaitUntil.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

// Overwrites the first page of a table of a closed database with garbage, as a failing disk
// would; false when the table is not found.
inline bool
damage_table(const std::string& database, const char* table)
{
	sqlite3* db = nullptr;
	int64 page = 0;
	int64 pageSize = 0;
	if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
		sqlite3_stmt* statement = nullptr;
		std::string sql = std::string("SELECT rootpage, (SELECT page_size FROM pragma_page_size)"
									  " FROM sqlite_master WHERE name = '")
			+ table + "'";
		if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
			&& sqlite3_step(statement) == SQLITE_ROW) {
			page = sqlite3_column_int64(statement, 0);
			pageSize = sqlite3_column_int64(statement, 1);
		}
		sqlite3_finalize(statement);
	}
	sqlite3_close(db);
	if (page <= 1 || pageSize <= 0)
		return false;
	FILE* file = fopen(database.c_str(), "r+b");
	if (file == nullptr)
		return false;
	std::string garbage(static_cast<size_t>(pageSize), '\xA5');
	bool written = fseek(file, (page - 1) * pageSize, SEEK_SET) == 0
		&& fwrite(garbage.data(), 1, garbage.size(), file) == garbage.size();
	return fclose(file) == 0 && written;
}

// Makes the database's files (the file, its log and any index file beside it) immutable, or
// writable again; false when the file system or the user's rights do not allow it.
inline bool
set_database_immutable(const std::string& database, bool on)
{
	bool any = false;
	for (const char* suffix : { "", "-wal", "-shm" }) {
		int fd = open((database + suffix).c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			continue;
		int flags = 0;
		bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
		flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
		done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
		close(fd);
		if (!done)
			return false;
		any = true;
	}
	return any;
}

class LoginServerFixture : public ::testing::Test {
protected:
	static constexpr uint32 kAnna = 1001;
	static constexpr uint32 kBert = 1002;
	static constexpr uint32 kCleo = 1003;

	void
	SetUp() override
	{
		ASSERT_FALSE(fTemp.Path().empty());
		fFolder = fTemp.Path();
		fConfig.databasePath = fFolder + "/users.db";
		fConfig.port = 0;
		fConfig.shards = 2;
		fConfig.hashWorkers = 2;
		fConfig.retransmitInterval = std::chrono::milliseconds(100);
		fConfig.tick = std::chrono::milliseconds(5);
		ASSERT_TRUE(VeskPasswordHash::Initialize());
		AddUser(kAnna, "anna-pw", "Anna", "Anna", "Berg", "anna@example.org", false);
		AddUser(kBert, "bert-pw", "Bert", "Bert", "Sand", "bert@example.org", true);
		AddUser(kCleo, "cleo-pw", "Cleo", "Cl\xC3\xA9o", "Sand", "cleo@example.org", false);
	}

	void
	TearDown() override
	{
		fServer.reset();
	}

	void
	AddUser(uint32 uin, const char* password, const char* nick, const char* first, const char* last,
		const char* email, bool authorization)
	{
		VeskUserStore store;
		std::string error;
		ASSERT_TRUE(store.Open(fConfig.databasePath, &error)) << error;
		UserRecord user;
		user.uin = uin;
		ASSERT_TRUE(
			VeskPasswordHash::Hash(password, VeskPasswordHash::kMinimum, &user.passwordHash));
		user.nick = nick;
		user.first = first;
		user.last = last;
		user.email = email;
		user.authorization = authorization;
		ASSERT_TRUE(store.AddUser(user)) << store.LastError();
	}

	void
	StartServer()
	{
		fServer = std::make_unique<VeskLoginServer>(fConfig);
		std::string error;
		ASSERT_TRUE(fServer->Start(&error)) << error;
	}

	std::unique_ptr<CodecClient>
	Client(const char* address = "127.0.0.1")
	{
		return std::make_unique<CodecClient>(fServer->Port(), address);
	}

	// A client logged in as the user, with its contact list sent.
	std::unique_ptr<CodecClient>
	LoggedIn(uint32 uin, const char* password, std::vector<uint32> contacts = {}, int32 status = 0,
		const char* address = "127.0.0.1")
	{
		auto client = Client(address);
		EXPECT_TRUE(client->LogIn(uin, password, status)) << uin;
		if (!contacts.empty()) {
			EXPECT_TRUE(client->WaitForAck(client->Contacts(contacts)));
		}
		return client;
	}

	uint64
	Counter(ServerCounter counter) const
	{
		return fServer->Statistics().Get(counter);
	}

	// Waits for a counter to reach a value; counters change on the server's threads.
	bool
	WaitForCounter(ServerCounter counter, uint64 value,
		std::chrono::milliseconds timeout = std::chrono::seconds(5))
	{
		return wait_until([&] { return Counter(counter) >= value; }, timeout);
	}

	int64
	StoredFor(uint32 uin)
	{
		VeskUserStore store;
		std::string error;
		EXPECT_TRUE(store.Open(fConfig.databasePath, &error)) << error;
		return store.CountMessagesFor(uin);
	}

	TempFolder fTemp { "vesk-server-test" };
	std::string fFolder;
	ServerConfig fConfig;
	std::unique_ptr<VeskLoginServer> fServer;
};

#endif // LOGIN_SERVER_FIXTURE_H
