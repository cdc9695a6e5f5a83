// BNotification against a stand-in notification service on a private session bus: what the
// service is given, and the chosen action coming back as a message, once.

#include <Bitmap.h>
#include <MessageRecorder.h>
#include <Notification.h>
#include <NotificationService.h>
#include <OS.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const uint32 kReply = 'Rply';
const uint32 kGrant = 'Grnt';

struct Shown {
	nlohmann::json all;

	const nlohmann::json&
	Last() const
	{
		return all.back();
	}
};

Shown
shown(NotificationService& service, size_t count)
{
	Shown result;
	result.all = nlohmann::json::parse(service.WaitForShown(count));
	return result;
}

class NotificationTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		fRecorder = new MessageRecorder("target");
		fRecorder->Run();
	}

	void
	TearDown() override
	{
		fRecorder->Stop();
	}

	// A notification with two actions, each with a message of its own.
	void
	Fill(BNotification* notification, const char* body)
	{
		notification->SetGroup("Vesk");
		notification->SetTitle("Änni");
		notification->SetContent(body);
		BMessage* reply = new BMessage(kReply);
		reply->AddInt32("uin", 1001);
		notification->AddAction("reply", "Reply", reply);
		BMessage* grant = new BMessage(kGrant);
		grant->AddInt32("uin", 1001);
		notification->AddAction("authorize", "Authorize", grant);
		notification->SetTarget(BMessenger(fRecorder));
	}

	MessageRecorder* fRecorder = nullptr;
};

} // namespace

TEST_F(NotificationTest, TheServiceIsGivenTheTextIconAndActions)
{
	struct Case {
		bool markup;
		const char* body;
		const char* given;
	} cases[] = {
		// A service that reads markup gets the text escaped, so "<b>" stays text.
		{ true, "Hi <b>you</b> & me", "Hi &lt;b&gt;you&lt;/b&gt; &amp; me" },
		{ false, "Hi <b>you</b> & me", "Hi <b>you</b> & me" },
	};

	for (const Case& c : cases) {
		NotificationService service(true, c.markup);
		ASSERT_EQ(service.Problem(), "");
		BBitmap icon(BRect(0, 0, 15, 15), B_RGBA32);
		BNotification notification;
		Fill(&notification, c.body);
		notification.SetIcon(&icon);
		ASSERT_EQ(notification.Send(), B_OK);
		EXPECT_NE(notification.ID(), 0u);

		nlohmann::json given = shown(service, 1).Last();
		EXPECT_EQ(given["id"], notification.ID());
		EXPECT_EQ(given["app"], "Vesk");
		EXPECT_EQ(given["summary"], "Änni");
		EXPECT_EQ(given["body"], c.given);
		EXPECT_EQ(given["actions"], nlohmann::json({ "reply", "Reply", "authorize", "Authorize" }));
		EXPECT_EQ(given["image"], nlohmann::json({ 16, 16, 16 * 16 * 4 }));
	}
}

TEST_F(NotificationTest, AChosenActionSendsItsMessageOnce)
{
	NotificationService service;
	ASSERT_EQ(service.Problem(), "");
	uint32 id;
	{
		BNotification notification;
		Fill(&notification, "text");
		ASSERT_EQ(notification.Send(), B_OK);
		id = notification.ID();
	}
	// The notification object is gone: the actions live on with the desktop's notification.
	ASSERT_TRUE(service.Invoke(id, "authorize"));
	BMessage grant;
	ASSERT_TRUE(fRecorder->WaitFor(kGrant, &grant));
	EXPECT_EQ(grant.FindInt32("uin"), 1001);
	EXPECT_STREQ(grant.FindString("action"), "authorize");
	EXPECT_EQ(uint32(grant.FindInt32("notification_id")), id);

	// A second notification, answered after the first: only its own message comes.
	BNotification second;
	Fill(&second, "more");
	ASSERT_EQ(second.Send(), B_OK);
	ASSERT_TRUE(service.Invoke(id, "reply"));
	ASSERT_TRUE(service.Invoke(second.ID(), "reply"));
	ASSERT_TRUE(fRecorder->WaitFor(kReply));
	EXPECT_EQ(fRecorder->Count(kReply), 1u);
	EXPECT_EQ(fRecorder->Count(kGrant), 1u);
}

TEST_F(NotificationTest, WithoutAServiceSendSaysSoAndNothingWaits)
{
	NotificationService bus(false);
	ASSERT_EQ(bus.Problem(), "");
	BNotification notification;
	Fill(&notification, "text");
	EXPECT_EQ(notification.Send(), B_NOT_SUPPORTED);
	EXPECT_EQ(notification.ID(), 0u);
}
