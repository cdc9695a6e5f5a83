#include "FakeLoginServer.h"
#include "SessionPair.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

VeskServerTimings
quick_timings()
{
	VeskServerTimings timings;
	timings.ackWait = 200000;
	timings.receivePass = 50000;
	return timings;
}

} // namespace

TEST(TwoSessions, DirectMessagesTravelBetweenSessionsTheServerIntroduced)
{
	FakeLoginServer server;
	server.SetPresence(true);
	SessionPair pair;
	ASSERT_NO_FATAL_FAILURE(pair.Open(FakeLoginServer::Host(), server.Port(), { 7001, "one" },
		{ 7002, "two" }, quick_timings(), 5s));
	ASSERT_TRUE(pair.SeesOtherOnline(0, 5s));
	ASSERT_TRUE(pair.SeesOtherOnline(1, 5s));

	// The first opens a connection; the answer goes back on the connection the other accepted.
	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(0, "hello \xC3\xA9t\xC3\xA9", true, 5s));
	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(1, "hello back", true, 5s));
	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(0, "through the server", false, 5s));

	// Once the second has gone, a direct send to it fails at once rather than after a minute.
	pair.sessions[1]->Logout();
	ASSERT_TRUE(server.WaitForCommand(0x0438, NULL));
	pair.sessions[1]->Disconnect();
	ASSERT_TRUE(pair.apps[0]->WaitUntil([](const std::vector<BMessage>& messages) {
		for (const BMessage& message : messages) {
			if (message.what == MSG_CONTACT_STATUS && message.FindInt32("uin") == 7002
				&& message.FindInt16("status") == -1)
				return true;
		}
		return false;
	}));
	pair.sessions[0]->SendMessage(7002, "anyone?", true);
	BMessage failed;
	ASSERT_TRUE(pair.apps[0]->WaitFor(MSG_TCP_MESSAGE_FAILED, &failed, 5s));
	EXPECT_STREQ(failed.FindString("msg"), "anyone?");
	EXPECT_EQ(failed.FindInt32("uinto"), 7002);
}
