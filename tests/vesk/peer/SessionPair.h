#ifndef SESSION_PAIR_H
#define SESSION_PAIR_H

// Two sessions logged in to one login server, each with a recording loop where its application
// would be and each with the other in its contact list.

#include "MessageRecorder.h"
#include "Messages.h"
#include "VeskServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

struct Account {
	uint32 uin;
	std::string password;
};

struct SessionPair {
	MessageRecorder* apps[2] = { NULL, NULL };
	VeskServer* sessions[2] = { NULL, NULL };
	Account accounts[2];

	~SessionPair()
	{
		for (int i = 0; i < 2; i++) {
			if (sessions[i] != NULL && sessions[i]->Lock())
				sessions[i]->Quit();
			if (apps[i] != NULL)
				apps[i]->Stop();
		}
	}

	// Connects, logs in and uploads the contact list of both; fatal failures end the test.
	void
	Open(const std::string& host, uint16 port, const Account& first, const Account& second,
		const VeskServerTimings& timings, std::chrono::milliseconds timeout)
	{
		accounts[0] = first;
		accounts[1] = second;
		for (int i = 0; i < 2; i++) {
			apps[i] = new MessageRecorder;
			apps[i]->Run();
			sessions[i] = new VeskServer(apps[i], timings);
			sessions[i]->Run();
			ASSERT_TRUE(sessions[i]->Connect(host.c_str(), port));
			ASSERT_TRUE(apps[i]->WaitFor(MSG_CONNECTED, NULL, timeout)) << "session " << i;
			sessions[i]->Login(accounts[i].uin, accounts[i].password.c_str(), 0);
			ASSERT_TRUE(apps[i]->WaitFor(MSG_LOGIN_OK, NULL, timeout)) << "session " << i;
		}
		for (int i = 0; i < 2; i++) {
			uint32 other = accounts[1 - i].uin;
			sessions[i]->SendContactList(1, &other);
		}
	}

	// Waits until session i has been told that the other is on line.
	bool
	SeesOtherOnline(int i, std::chrono::milliseconds timeout)
	{
		int32 other = static_cast<int32>(accounts[1 - i].uin);
		return apps[i]->WaitUntil(
			[&](const std::vector<BMessage>& messages) {
				for (const BMessage& message : messages) {
					int16 status = -1;
					if (message.what == MSG_CONTACT_STATUS && message.FindInt32("uin") == other
						&& message.FindInt16("status", &status) == B_OK && status != -1)
						return true;
				}
				return false;
			},
			timeout);
	}

	// Sends text from session i to the other and checks that it arrives, from i, with that text,
	// and that the sender hears it went (sent is MSG_SERVER_MESSAGE_SENT or MSG_TCP_MESSAGE_SENT).
	void
	SendAndExpect(int i, const char* text, bool direct, std::chrono::milliseconds timeout)
	{
		SCOPED_TRACE(text);
		sessions[i]->SendMessage(accounts[1 - i].uin, text, direct);
		ASSERT_TRUE(apps[i]->WaitFor(
			direct ? MSG_TCP_MESSAGE_SENT : MSG_SERVER_MESSAGE_SENT, NULL, timeout));
		BMessage received;
		ASSERT_TRUE(apps[1 - i]->WaitFor(MSG_MESSAGE_RECEIVED, &received, timeout));
		EXPECT_STREQ(received.FindString("msg"), text);
		EXPECT_EQ(static_cast<uint32>(received.FindInt32("uinfrom")), accounts[i].uin);
		EXPECT_EQ(static_cast<uint32>(received.FindInt32("uinto")), accounts[1 - i].uin);
		EXPECT_EQ(received.FindInt32("type"), 1);
	}
};

#endif // SESSION_PAIR_H
