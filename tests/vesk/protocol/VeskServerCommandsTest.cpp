#include "FakeLoginServer.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "ServerSessionTest.h"
#include "VeskPacket.h"
#include "VeskServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string
text_at(const ClientDatagram& datagram, size_t offset)
{
	if (offset >= datagram.bytes.size())
		return "";
	return std::string(reinterpret_cast<const char*>(&datagram.bytes[offset]));
}

std::string
text_of(const BMessage& message, const char* name)
{
	const char* text = nullptr;
	message.FindString(name, &text);
	return text != nullptr ? text : "(none)";
}

} // namespace

TEST_F(ServerSessionTest, SearchSlotsAreTenAndCountUp)
{
	ConnectTo(fServer.Port());
	std::vector<int32> ids;
	for (int i = 0; i < 10; i++)
		ids.push_back(fSession->SearchUser("n", NULL, "", "e@x", nullptr));
	EXPECT_EQ(ids, (std::vector<int32> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	EXPECT_EQ(fSession->SearchUIN(1, nullptr), -1) << "the eleventh is refused";
	EXPECT_TRUE(fServer.WaitForCount(CLIENT_SEARCH_USER, 10));
	Fence();
	EXPECT_EQ(fServer.Count(CLIENT_SEARCH_USER) + fServer.Count(CLIENT_SEARCH_UIN), 10u);

	fSession->EndSearch(3);
	fSession->EndSearch(77); // held by no slot: nothing changes
	EXPECT_EQ(fSession->SearchUIN(1, nullptr), 10);
	EXPECT_EQ(fSession->SearchUIN(1, nullptr), -1);

	// Numbers start again with the next connection.
	fSession->Disconnect();
	ConnectTo(fServer.Port());
	EXPECT_EQ(fSession->SearchUIN(1, nullptr), 0);

	ClientDatagram user;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_SEARCH_USER, &user));
	EXPECT_EQ(user.U16(20), 2);
	EXPECT_EQ(text_at(user, 22), "n");
	EXPECT_EQ(user.U16(24), 1) << "a criterion left out is an empty string";
}

TEST_F(ServerSessionTest, SearchSlotsAndNumbersHoldUnderConcurrentCallers)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SetAutoAck(false);

	// Four threads take and free slots while two more change status: identifiers handed out
	// at once are distinct, and so is every packet number.
	std::vector<std::thread> threads;
	std::mutex lock;
	std::set<int32> live;
	bool clash = false;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 50; i++) {
				int32 id = fSession->SearchUIN(42, nullptr);
				if (id < 0)
					continue;
				{
					std::lock_guard<std::mutex> guard(lock);
					clash |= !live.insert(id).second;
				}
				{
					std::lock_guard<std::mutex> guard(lock);
					live.erase(id);
				}
				fSession->EndSearch(static_cast<uint16>(id));
			}
		});
	}
	for (int t = 0; t < 2; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 100; i++)
				fSession->SetStatus(i);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_FALSE(clash);

	// Unacknowledged, a status may come again before the last ones arrive: wait for numbers.
	ASSERT_TRUE(fServer.WaitForNumbers(CLIENT_STATUS, 200));
	std::set<uint16> numbers;
	for (const ClientDatagram& datagram : fServer.Received()) {
		if (datagram.command == CLIENT_STATUS)
			numbers.insert(datagram.sequence);
	}
	EXPECT_EQ(numbers.size(), 200u) << "retransmissions aside, every status has its own number";
}

TEST_F(ServerSessionTest, CommandsBuildTheirPackets)
{
	ConnectTo(fServer.Port());
	LogInQuietly();

	fSession->AddContact(4242);
	ClientDatagram added, contact;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &added));
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ADD_CONTACT, &contact));
	EXPECT_EQ(added.U16(24), ICQ_MSG_ADDED);
	EXPECT_EQ(added.U32(20), 4242u);
	EXPECT_EQ(contact.U32(20), 4242u);
	EXPECT_EQ(contact.sequence, added.sequence + 1);
	EXPECT_LE(added.when, contact.when);

	fSession->AllowUserAdd(5);
	ClientDatagram granted;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &granted));
	EXPECT_EQ(granted.U16(24), ICQ_MSG_AUTH_GRANTED);
	EXPECT_EQ(granted.U16(26), 1);

	fSession->DenyUserAdd(6, "d\xC3\xA9j\xC3\xA0 vu\n");
	ClientDatagram denied;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &denied));
	EXPECT_EQ(denied.U16(24), ICQ_MSG_AUTH_DENIED);
	EXPECT_EQ(text_at(denied, 28), "d\xE9j\xE0 vu\r\n");

	fSession->RequestToAdd(7, "please");
	ClientDatagram request;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &request));
	EXPECT_EQ(request.U16(24), ICQ_MSG_AUTH_REQUEST);
	EXPECT_EQ(text_at(request, 28),
		"Not given\xFE\xFE\xFE\xFE"
		"0\xFE"
		"please");

	fSession->SendUrl(8, "http://x/\xC3\xA9", "caf\xC3\xA9");
	ClientDatagram url;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_MESSAGE, &url));
	EXPECT_EQ(url.U16(24), ICQ_MSG_URL);
	EXPECT_EQ(text_at(url, 28), "caf\xE9\xFEhttp://x/\xE9");
	// One mark for both fields: the URL behind a Cyrillic description is UTF-8 too.
	fSession->SendUrl(8, "http://x/\xC3\xA9", "\xD0\xA1\xD0\xBC");
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_MESSAGE, &url));
	EXPECT_EQ(text_at(url, 28), "\xEF\xBB\xBF\xD0\xA1\xD0\xBC\xFEhttp://x/\xC3\xA9");

	// Search fields are counted strings, each marked on its own when it needs it.
	fSession->SearchUser("\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0", "Jos\xC3\xA9", "", "", nullptr);
	ClientDatagram search;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_SEARCH_USER, &search));
	EXPECT_EQ(search.U16(20), 3 + 8 + 1);
	EXPECT_EQ(text_at(search, 22), "\xEF\xBB\xBF\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0");
	EXPECT_EQ(search.U16(34), 4 + 1);
	EXPECT_EQ(text_at(search, 36), "Jos\xE9");

	fSession->SetStatus(0x0011);
	ClientDatagram status;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_STATUS, &status));
	EXPECT_EQ(status.U32(20), 0x11u);
	EXPECT_EQ(fSession->GetStatus(), 0x11);

	// The count is one signed byte: a longer list goes out in two packets.
	std::vector<uint32> uins;
	for (uint32 i = 0; i < 130; i++)
		uins.push_back(100000 + i);
	fSession->SendContactList(static_cast<int>(uins.size()), uins.data());
	ClientDatagram first, second;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_CONTACT_LIST, &first));
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_CONTACT_LIST, &second));
	EXPECT_EQ(first.bytes[20], 127);
	EXPECT_EQ(second.bytes[20], 3);
	EXPECT_EQ(second.U32(21 + 8), 100129u);
}

TEST_F(ServerSessionTest, ServerPathReportsSentOrFailedWithTheText)
{
	ConnectTo(fServer.Port());
	LogInQuietly();

	ASSERT_GT(fSession->SendMessage(9, "caf\xC3\xA9\nok", false), 0);
	ClientDatagram message;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_MESSAGE, &message));
	EXPECT_EQ(message.U32(20), 9u);
	EXPECT_EQ(message.U16(24), ICQ_MSG_TEXT);
	EXPECT_EQ(text_at(message, 28), "caf\xE9\r\nok");
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_MESSAGE_SENT));
	Fence();
	EXPECT_EQ(fApp->Count(MSG_SERVER_MESSAGE_SENT), 1u);

	fServer.SetAutoAck(false);
	fSession->SendMessage(10, "lost \xC3\xA9", false);
	BMessage failed;
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_MESSAGE_FAILED, &failed));
	EXPECT_EQ(failed.FindInt32("uinto"), 10);
	EXPECT_EQ(text_of(failed, "msg"), "lost \xC3\xA9");
	EXPECT_EQ(fApp->Count(MSG_SERVER_NOT_RESPONDING), 1u) << "reported before the failure";
	EXPECT_EQ(fServer.Count(CLIENT_MESSAGE), 6u);

	// No peer channel knows the recipient: the direct path fails at once.
	fSession->SendMessage(11, "direct", true);
	BMessage direct;
	ASSERT_TRUE(fApp->WaitFor(MSG_TCP_MESSAGE_FAILED, &direct, 1s));
	EXPECT_EQ(direct.FindInt32("uinto"), 11);
	EXPECT_EQ(text_of(direct, "msg"), "direct");
}

// Both directions lose a seeded fifth of their datagrams. The client's messages each end as
// sent once or failed with their text; the server's each reach the application exactly once.
TEST_F(ServerSessionTest, FiveHundredMessagesEachWayThroughLoss)
{
	const int kMessages = 500;
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SetDropRates(0.2, 0.2);

	std::thread serverSide([&] {
		for (int i = 0; i < kMessages; i++) {
			std::string text = "down " + std::to_string(i);
			std::vector<uint8> body;
			FakeLoginServer::Put32(body, 6000);
			FakeLoginServer::Put16(body, ICQ_MSG_TEXT);
			FakeLoginServer::Put16(body, static_cast<uint16>(text.size() + 1));
			body.insert(body.end(), text.begin(), text.end());
			body.push_back(0);
			EXPECT_TRUE(fServer.SendReliable(
				SERVER_INSTANT_MESSAGE, body, kMyUIN, 200, std::chrono::milliseconds(10)))
				<< text;
		}
	});
	auto ended = [](size_t count) {
		return [count](const std::vector<BMessage>& messages) {
			size_t n = 0;
			for (const BMessage& message : messages) {
				n += message.what == MSG_SERVER_MESSAGE_SENT
					|| message.what == MSG_SERVER_MESSAGE_FAILED;
			}
			return n >= count;
		};
	};
	for (int i = 0; i < kMessages; i++) {
		// A few dozen in flight at a time, as a busy user would have.
		if (i >= 40) {
			ASSERT_TRUE(fApp->WaitUntil(ended(static_cast<size_t>(i - 40)), 10s));
		}
		ASSERT_GT(fSession->SendMessage(7000, ("up " + std::to_string(i)).c_str(), false), 0);
	}
	serverSide.join();

	// Every client message ends one way or the other.
	ASSERT_TRUE(fApp->WaitUntil(ended(kMessages), 30s));

	std::set<std::string> failedTexts;
	for (const BMessage& message : fApp->All()) {
		if (message.what == MSG_SERVER_MESSAGE_FAILED)
			failedTexts.insert(text_of(message, "msg"));
	}
	std::set<std::string> arrived;
	for (const ClientDatagram& datagram : fServer.Received()) {
		if (datagram.command == CLIENT_MESSAGE)
			arrived.insert(text_at(datagram, 28));
	}
	size_t sent = fApp->Count(MSG_SERVER_MESSAGE_SENT);
	EXPECT_EQ(failedTexts.size(), fApp->Count(MSG_SERVER_MESSAGE_FAILED)) << "texts are distinct";
	EXPECT_LE(sent, arrived.size()) << "a message reported sent reached the server";
	for (int i = 0; i < kMessages; i++) {
		std::string text = "up " + std::to_string(i);
		EXPECT_TRUE(arrived.count(text) > 0 || failedTexts.count(text) > 0)
			<< text << " neither reached the server nor was reported failed";
	}
	RecordProperty("client_sent", static_cast<int>(sent));
	RecordProperty("client_failed", static_cast<int>(failedTexts.size()));

	// Every server message exactly once, none doubled by the retransmissions. The session acks
	// after posting, so the last ones may still be on their way to the recorder; a message
	// posted to it after all of them shows that nothing more is coming.
	EXPECT_TRUE(fApp->WaitForCount(MSG_MESSAGE_RECEIVED, kMessages, 10s));
	fApp->PostMessage('fnce');
	ASSERT_TRUE(fApp->WaitFor('fnce'));
	std::map<std::string, int> received;
	for (const BMessage& message : fApp->All()) {
		if (message.what == MSG_MESSAGE_RECEIVED)
			received[text_of(message, "msg")]++;
	}
	EXPECT_EQ(received.size(), static_cast<size_t>(kMessages));
	for (const auto& [text, count] : received)
		EXPECT_EQ(count, 1) << text;
}
