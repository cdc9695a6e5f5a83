// What one user, or a flood of forged addresses, can make the login server keep: each bound is
// an option, and past it the server refuses rather than grows.

#include "AddressRateLimiter.h"
#include "FailedLoginLimiter.h"
#include "LoginServerFixture.h"
#include "ServerConfig.h"
#include "WaitUntil.h"

#include <set>
#include <string>

using namespace std::chrono_literals;

TEST_F(LoginServerFixture, AContactListStopsAtItsLimit)
{
	fConfig.contactLimit = 3;
	StartServer();
	auto bert = LoggedIn(kBert, "bert-pw", { kAnna });
	auto anna = LoggedIn(kAnna, "anna-pw", { 5001, 5002, 5003, kCleo });
	auto cleo = LoggedIn(kCleo, "cleo-pw");
	ASSERT_TRUE(bert->WaitFor(SERVER_USER_ONLINE)) << "Bert's list is within the limit";
	EXPECT_EQ(Counter(kContactsRefused), 1u);
	EXPECT_EQ(anna->CountAfterQuiet(SERVER_USER_ONLINE, 100ms), 0u)
		<< "Cleo came past the limit, so Anna does not watch her";
}

TEST_F(LoginServerFixture, MessagesPastTheRecipientsQuotaAreNotAcknowledged)
{
	const std::string text(100, 'q');

	struct Case {
		const char* why;
		int count;
		int64 bytes;
	} cases[] = {
		{ "by count", 3, 1 << 20 },
		{ "by bytes", 1000, 3 * 100 },
	};

	for (const Case& c : cases) {
		SCOPED_TRACE(c.why);
		fConfig.offlineQuota = c.count;
		fConfig.offlineQuotaBytes = c.bytes;
		StartServer();
		auto anna = LoggedIn(kAnna, "anna-pw");
		std::vector<uint16> sent;
		for (int i = 0; i < 4; i++)
			sent.push_back(anna->Message(kCleo, text.c_str()));
		// Each is acknowledged once its batch is committed; the one past the quota is counted
		// and never acknowledged.
		for (int i = 0; i < 3; i++)
			EXPECT_TRUE(anna->WaitForAck(sent[i])) << i;
		EXPECT_TRUE(wait_until([&] { return Counter(kOverQuota) == 1u; })) << Counter(kOverQuota);
		EXPECT_FALSE(anna->WaitForAck(sent[3], 0ms)) << "reported not sent";
		EXPECT_EQ(StoredFor(kCleo), 3);
		fServer.reset();
		VeskUserStore store;
		std::string error;
		ASSERT_TRUE(store.Open(fConfig.databasePath, &error)) << error;
		for (const StoredMessage& message : store.MessagesFor(kCleo, 0, 10))
			store.DeleteMessage(message.id);
	}
}

TEST_F(LoginServerFixture, StoredMessagesComeAPageAtATime)
{
	fConfig.storedPage = 2;
	// Cleo answers late on purpose: no copy is sent again meanwhile to be taken for a message.
	fConfig.retransmitInterval = std::chrono::seconds(2);
	StartServer();
	{
		auto anna = LoggedIn(kAnna, "anna-pw");
		for (int i = 0; i < 5; i++)
			ASSERT_TRUE(anna->WaitForAck(anna->Message(kCleo, std::to_string(i).c_str())));
	}
	auto cleo = LoggedIn(kCleo, "cleo-pw");
	cleo->SetAutoAck(false);
	cleo->Command(CLIENT_AFTER_LOGIN_1);
	EXPECT_EQ(cleo->CountAfterQuiet(SERVER_RECEIVE_MESSAGE, 100ms), 2u) << "one page";
	// Acknowledging a page brings the next, until all are delivered, once and in order.
	std::vector<std::string> texts;
	ServerDatagram stored;
	std::set<uint16> seen;
	while (cleo->WaitFor(SERVER_RECEIVE_MESSAGE, &stored)) {
		cleo->Ack(stored.sequence);
		// A copy sent again before the acknowledgement arrived is the same message.
		if (!seen.insert(stored.sequence).second)
			continue;
		texts.push_back(reinterpret_cast<const char*>(&stored.bytes[30]));
		if (texts.size() == 5)
			break;
	}
	EXPECT_EQ(texts, (std::vector<std::string> { "0", "1", "2", "3", "4" }));
	ServerDatagram done;
	ASSERT_TRUE(cleo->WaitFor(SERVER_ALL_MSG_SENT, &done));
	cleo->Ack(done.sequence);
	EXPECT_EQ(seen.size(), 5u);
}

TEST(FailedLoginLimiter, ForgedAddressesCannotGrowItPastItsBound)
{
	ServerConfig config;
	config.limiterEntries = 100;
	FailedLoginLimiter limiter(config);
	for (uint32 address = 1; address <= 200000; address++) {
		limiter.Admit(address, 0);
		limiter.RecordFailure(address, 0);
	}
	EXPECT_LE(limiter.Size(), 200u);
	// An address counted last is still limited.
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(limiter.Admit(200000, 0));
	EXPECT_FALSE(limiter.Admit(200000, 0));
	// Once their windows pass, all of it goes.
	limiter.Prune(
		std::chrono::duration_cast<std::chrono::microseconds>(config.uinFailureWindow).count());
	EXPECT_EQ(limiter.Size(), 0u);
}

TEST(AddressRateLimiter, ForgedAddressesCannotGrowItPastItsBound)
{
	// 100 a second, a burst of 10: a bucket is full again 100 ms after its last datagram.
	AddressRateLimiter limiter(100, 10);
	for (uint32 address = 1; address <= 200000; address++)
		EXPECT_TRUE(limiter.Allow(address, 0));
	EXPECT_LE(limiter.Size(), 65536u);
	// One address still gets no more than its burst.
	int allowed = 0;
	for (int i = 0; i < 20; i++)
		allowed += limiter.Allow(200000, 0) ? 1 : 0;
	EXPECT_EQ(allowed, 9) << "one of its burst went to the loop above";
	limiter.Prune(1000000);
	EXPECT_EQ(limiter.Size(), 0u) << "full buckets are forgotten";
}
