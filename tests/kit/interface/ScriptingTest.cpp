// Scripting from outside, as the Deskbar icon asks the application about its first window:
// messages with specifiers sent to the application's signature, answered with "result" and
// "error".

#include "WindowSync.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <RunningApplication.h>
#include <View.h>
#include <Window.h>
#include <gtest/gtest.h>

namespace {

const char* kSignature = "application/x-vnd.Vesk-scripting-test";
const bigtime_t kTimeout = 5000000;

class ScriptedWindows : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		fApplication = std::make_unique<RunningApplication>(kSignature);
		fFirst = new BWindow(BRect(10, 10, 109, 109), "First", B_TITLED_WINDOW, 0);
		fSecond = new BWindow(BRect(200, 10, 299, 109), "Second", B_TITLED_WINDOW, 0);
		fFirst->AddChild(new BView(BRect(0, 0, 49, 49), "outer", 0, 0));
		fFirst->Show();
		fSecond->Show();
	}

	void
	TearDown() override
	{
		for (BWindow* window : { fFirst, fSecond }) {
			if (window->Lock())
				window->Quit();
		}
		fApplication.reset();
	}

	// Sends to the application; the specifiers are added in order, the last one resolved first.
	BMessage
	Ask(BMessage& request)
	{
		BMessage reply;
		EXPECT_EQ(BMessenger(kSignature).SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
		return reply;
	}

	std::unique_ptr<RunningApplication> fApplication;
	BWindow* fFirst;
	BWindow* fSecond;
};

} // namespace

TEST_F(ScriptedWindows, WindowByIndexAndByName)
{
	BMessage byIndex(B_GET_PROPERTY);
	byIndex.AddSpecifier("Title");
	byIndex.AddSpecifier("Window", 1);
	BMessage reply = Ask(byIndex);
	EXPECT_EQ(reply.what, static_cast<uint32>(B_REPLY));
	EXPECT_STREQ(reply.GetString("result"), "Second");
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);

	BMessage byName(B_GET_PROPERTY);
	byName.AddSpecifier("Frame");
	byName.AddSpecifier("Window", "First");
	reply = Ask(byName);
	EXPECT_EQ(reply.FindRect("result"), BRect(10, 10, 109, 109));

	// On into the window's views.
	BMessage view(B_GET_PROPERTY);
	view.AddSpecifier("Frame");
	view.AddSpecifier("View", "outer");
	view.AddSpecifier("Window", 0);
	reply = Ask(view);
	EXPECT_EQ(reply.FindRect("result"), BRect(0, 0, 49, 49));

	struct Case {
		BMessage request;
		status_t error;
	} missing[] = { { BMessage(B_GET_PROPERTY), B_BAD_INDEX },
		{ BMessage(B_GET_PROPERTY), B_NAME_NOT_FOUND } };

	missing[0].request.AddSpecifier("Title");
	missing[0].request.AddSpecifier("Window", 7);
	missing[1].request.AddSpecifier("Title");
	missing[1].request.AddSpecifier("Window", "Third");
	for (Case& test : missing) {
		reply = Ask(test.request);
		EXPECT_EQ(reply.what, static_cast<uint32>(B_MESSAGE_NOT_UNDERSTOOD));
		EXPECT_EQ(reply.GetInt32("error", B_OK), test.error);
		EXPECT_FALSE(reply.HasData("result"));
	}
}

// The Deskbar icon's toggle: ask whether the first window is minimized, then set the opposite.
TEST_F(ScriptedWindows, MinimizeOfTheFirstWindowToggles)
{
	for (bool expected : { false, true, false }) {
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Minimize");
		get.AddSpecifier("Window", 0);
		BMessage reply = Ask(get);
		bool minimized = !expected;
		ASSERT_EQ(reply.FindBool("result", &minimized), B_OK);
		EXPECT_EQ(minimized, expected);

		BMessage set(B_SET_PROPERTY);
		set.AddBool("data", !minimized);
		set.AddSpecifier("Minimize");
		set.AddSpecifier("Window", 0);
		reply = Ask(set);
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		sync_with(fFirst);
		ASSERT_TRUE(fFirst->Lock());
		EXPECT_EQ(fFirst->IsMinimized(), !expected);
		fFirst->Unlock();
	}
}
