// Scripting a window from outside, as the Deskbar will: its properties by messenger, and its
// views by index or by name anywhere in its tree.

#include "WindowSync.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds panel > group > inner, with corner beside the panel as the window's second view. "View" 0
// of the window is therefore the panel.
class WindowScriptingTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		fWindow = new BWindow(BRect(50, 50, 249, 149), "scripted", B_TITLED_WINDOW, 0);
		BView* panel = new BView(BRect(0, 0, 199, 99), "panel", B_FOLLOW_ALL, 0);
		BView* group = new BView(BRect(10, 10, 109, 59), "group", B_FOLLOW_NONE, 0);
		group->AddChild(new BView(BRect(1, 2, 11, 12), "inner", B_FOLLOW_NONE, 0));
		panel->AddChild(group);
		fWindow->AddChild(panel);
		fWindow->AddChild(new BView(BRect(150, 60, 190, 90), "corner", B_FOLLOW_NONE, 0));
		fWindow->Show();
		// Ensures the loop is running before a test sends it a request and waits for the answer.
		sync_with(fWindow);
		fMessenger = BMessenger(nullptr, fWindow);
	}

	void
	TearDown() override
	{
		if (fWindow->Lock())
			fWindow->Quit();
	}

	// Sends and waits, up to one second each for delivery and reply. The window must be unlocked,
	// as its own thread has to answer. After a failed send the reply may be empty, which the
	// callers' defaults turn into failures.
	BMessage
	Ask(BMessage request)
	{
		BMessage reply;
		EXPECT_EQ(fMessenger.SendMessage(&request, &reply, 1000000, 1000000), B_OK);
		return reply;
	}

	BWindow* fWindow;
	BMessenger fMessenger;
};

} // namespace

TEST_F(WindowScriptingTest, WindowPropertiesAreSetThenReadBack)
{
	// The lambdas capture nothing, so they convert to plain function pointers.
	struct Case {
		const char* property;
		void (*add)(BMessage* message);
		void (*check)(const BMessage& reply);
	};

	// Hidden before Minimize: a hidden window keeps its minimized state to itself, so the answer
	// does not depend on what the desktop does with the request.
	const Case cases[] = {
		{ "Title", [](BMessage* message) { message->AddString("data", "renamed"); },
			[](const BMessage& reply) {
				const char* title = nullptr;
				ASSERT_EQ(reply.FindString("result", &title), B_OK);
				EXPECT_STREQ(title, "renamed");
			} },
		{ "Frame", [](BMessage* message) { message->AddRect("data", BRect(60, 70, 259, 179)); },
			[](const BMessage& reply) {
				BRect frame;
				ASSERT_EQ(reply.FindRect("result", &frame), B_OK);
				EXPECT_EQ(frame, BRect(60, 70, 259, 179));
			} },
		{ "Workspaces", [](BMessage* message) { message->AddInt32("data", 3); },
			[](const BMessage& reply) {
				int32 workspaces = 0;
				ASSERT_EQ(reply.FindInt32("result", &workspaces), B_OK);
				EXPECT_EQ(workspaces, 3);
			} },
		{ "Hidden", [](BMessage* message) { message->AddBool("data", true); },
			[](const BMessage& reply) {
				bool hidden = false;
				ASSERT_EQ(reply.FindBool("result", &hidden), B_OK);
				EXPECT_TRUE(hidden);
			} },
		{ "Minimize", [](BMessage* message) { message->AddBool("data", true); },
			[](const BMessage& reply) {
				bool minimized = false;
				ASSERT_EQ(reply.FindBool("result", &minimized), B_OK);
				EXPECT_TRUE(minimized);
			} },
	};
	for (const Case& item : cases) {
		BMessage set(B_SET_PROPERTY);
		item.add(&set);
		set.AddSpecifier(item.property);
		BMessage setReply = Ask(set);
		EXPECT_EQ(setReply.what, uint32(B_REPLY)) << item.property;
		// The default of -1 makes a reply without an "error" field fail too.
		EXPECT_EQ(setReply.GetInt32("error", -1), B_OK) << item.property;

		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier(item.property);
		BMessage getReply = Ask(get);
		EXPECT_EQ(getReply.GetInt32("error", -1), B_OK) << item.property;
		// The failures inside check do not name the property, so the trace adds it. An ASSERT
		// there leaves only the lambda, and the next property is still tried.
		SCOPED_TRACE(item.property);
		item.check(getReply);
	}

	// A set without its data changes nothing and says why.
	BMessage bad(B_SET_PROPERTY);
	bad.AddSpecifier("Minimize");
	BMessage reply = Ask(bad);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	// Here the default is B_OK, so a missing "error" field fails the comparison.
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_BAD_VALUE);
}

TEST_F(WindowScriptingTest, ViewsAreFoundByIndexOrByNameAnywhereInTheWindow)
{
	struct Case {
		const char* what;
		void (*address)(BMessage* message);
		BRect frame;
	};

	const Case cases[] = {
		{ "by index", [](BMessage* message) { message->AddSpecifier("View", int32(0)); },
			BRect(0, 0, 199, 99) },
		{ "by reverse index",
			[](BMessage* message) {
				// Built by hand, as this form has to name its kind, property and index itself.
				// Counting from the end, 0 is the view added last, corner.
				BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
				specifier.AddString("property", "View");
				specifier.AddInt32("index", 0);
				message->AddSpecifier(&specifier);
			},
			BRect(150, 60, 190, 90) },
		{ "by name, two levels down",
			[](BMessage* message) { message->AddSpecifier("View", "inner"); },
			BRect(1, 2, 11, 12) },
		{ "by name inside a view found by index",
			[](BMessage* message) {
				// The specifier added last is resolved first: "View" 0 is the panel, then "group"
				// is looked up inside it.
				message->AddSpecifier("View", "group");
				message->AddSpecifier("View", int32(0));
			},
			BRect(10, 10, 109, 59) },
	};
	for (const Case& item : cases) {
		BMessage get(B_GET_PROPERTY);
		// Added before the views, so it is resolved last and asks the view that was found.
		get.AddSpecifier("Frame");
		item.address(&get);
		BMessage reply = Ask(get);
		BRect frame;
		EXPECT_EQ(reply.FindRect("result", &frame), B_OK) << item.what;
		// Frames are in the parent's coordinates, so inner answers (1, 2, 11, 12) however deep it
		// sits.
		EXPECT_EQ(frame, item.frame) << item.what;
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK) << item.what;
	}

	BMessage missing(B_GET_PROPERTY);
	missing.AddSpecifier("Frame");
	// A name found nowhere must give an error reply and not the window's own frame.
	missing.AddSpecifier("View", "nowhere");
	BMessage reply = Ask(missing);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_NAME_NOT_FOUND);
}

TEST_F(WindowScriptingTest, TheWindowNamesItsSuiteAndProperties)
{
	BMessage reply = Ask(BMessage(B_GET_SUPPORTED_SUITES));
	bool windowSuite = false;
	const char* suite = nullptr;
	// FindString fails at the first index past the end, which ends the loop.
	for (int32 i = 0; reply.FindString("suites", i, &suite) == B_OK; i++)
		windowSuite |= std::string(suite) == "suite/vnd.Be-window";
	EXPECT_TRUE(windowSuite);
	std::string properties;
	const char* property = nullptr;
	for (int32 i = 0; reply.FindString("property", i, &property) == B_OK; i++)
		properties += std::string(property) + " ";
	// The space added after each name makes the search match a name's end, so "View " would not be
	// found in "Views ".
	EXPECT_NE(properties.find("Minimize "), std::string::npos) << properties;
	EXPECT_NE(properties.find("View "), std::string::npos) << properties;
}
