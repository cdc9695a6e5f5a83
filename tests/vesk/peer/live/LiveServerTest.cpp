/*
 * Drives one conversation between two accounts over a live server and skips when none is named.
 * The environment is read first: parse_accounts fills both accounts and the test splits host from
 * port. SessionPair then carries the traffic, and both sides must see each other before the first
 * message goes out.
 */
#include "../SessionPair.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

// Against a real login server named by the environment:
//   VESK_LIVE_SERVER=host:port   VESK_LIVE_USERS=uin1:password1,uin2:password2
// Both accounts log in, each sees the other on line, messages go each way through the server
// and each way directly, and both log out.

using namespace std::chrono_literals;

namespace {

// Splits at the first colon of each item, so "12:a:b,34:c" gives 12 the password "a:b"; a password
// cannot hold a comma. Items after the second are ignored, and on false the accounts may be partly
// filled.
bool
parse_accounts(const char* text, Account* first, Account* second)
{
	std::stringstream list(text);
	Account* accounts[2] = { first, second };
	std::string item;
	for (Account* account : accounts) {
		if (!std::getline(list, item, ','))
			return false;
		size_t colon = item.find(':');
		if (colon == std::string::npos)
			return false;
		account->uin = static_cast<uint32>(strtoul(item.substr(0, colon).c_str(), NULL, 10));
		account->password = item.substr(colon + 1);
		// strtoul gives 0 for text without leading digits, so this refuses those too.
		if (account->uin == 0)
			return false;
	}
	return true;
}

} // namespace

TEST(LiveServer, TwoAccountsTalkThroughTheServerAndDirectly)
{
	const char* server = getenv("VESK_LIVE_SERVER");
	if (server == NULL || server[0] == '\0')
		GTEST_SKIP() << "VESK_LIVE_SERVER is not set";
	const char* users = getenv("VESK_LIVE_USERS");
	Account first, second;
	ASSERT_TRUE(users != NULL && parse_accounts(users, &first, &second))
		<< "VESK_LIVE_USERS must be uin1:password1,uin2:password2";

	std::string host = server;
	uint16 port = 4000;
	size_t colon = host.rfind(':');
	if (colon != std::string::npos) {
		// Read the port before resize cuts it off the string.
		port = static_cast<uint16>(atoi(host.c_str() + colon + 1));
		host.resize(colon);
	}

	SessionPair pair;
	ASSERT_NO_FATAL_FAILURE(pair.Open(host, port, first, second, VeskServerTimings(), 30s));
	ASSERT_TRUE(pair.SeesOtherOnline(0, 30s));
	ASSERT_TRUE(pair.SeesOtherOnline(1, 30s));

	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(0, "live: first through the server", false, 60s));
	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(1, "live: second through the server", false, 60s));
	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(0, "live: first directly", true, 70s));
	ASSERT_NO_FATAL_FAILURE(pair.SendAndExpect(1, "live: second directly", true, 70s));

	for (VeskServer* session : pair.sessions) {
		session->Logout();
		session->Disconnect();
		EXPECT_FALSE(session->IsConnected());
	}
}
