// The incoming events window through real input: the queue and "Read Next", the answers that go
// on to the application, and what closing keeps.

#include "VeskMRWindow.h"

#include "EventWindowFixture.h"
#include "Messages.h"

#include <Button.h>
#include <TextControl.h>
#include <TextView.h>
#include <regex>

namespace {

std::string
string_at(const BMessage& message, const char* name, int32 index)
{
	const char* text = nullptr;
	return message.FindString(name, index, &text) == B_OK ? text : "<missing>";
}

class VeskMRWindowTest : public EventWindowFixture {
protected:
	VeskMRWindow*
	Open(VeskEvent* first)
	{
		fWindow =
			new VeskMRWindow(BRect(120, 120, 440, 320), nullptr, B_CURRENT_WORKSPACE, false, first);
		Sync(fWindow);
		return fWindow;
	}

	std::string
	NextLabel()
	{
		return Locked(fWindow, [this] {
			BButton* next = dynamic_cast<BButton*>(fWindow->FindView("Next"));
			return next != nullptr ? std::string(next->Label()) : std::string("<none>");
		});
	}

	bool
	NextEnabled()
	{
		return Locked(fWindow, [this] {
			BButton* next = dynamic_cast<BButton*>(fWindow->FindView("Next"));
			return next != nullptr && next->IsEnabled();
		});
	}

	std::string
	ShownText()
	{
		return Locked(fWindow, [this] {
			BTextView* text = dynamic_cast<BTextView*>(fWindow->FindView("Text"));
			return text != nullptr ? std::string(text->Text()) : std::string("<none>");
		});
	}

	VeskMRWindow* fWindow = nullptr;
};

} // namespace

TEST_F(VeskMRWindowTest, EventsArrivingWhileOneIsShownWaitBehindItAndReadNextMovesOn)
{
	VeskEvent* first = ReceivedMessage(kAnn, "first message");
	std::string firstPath = EventPath(kAnn, first);
	Open(first);
	EXPECT_EQ(ShownText(), "first message");
	EXPECT_EQ(Status(firstPath), "Read");
	EXPECT_EQ(NextLabel(), "Read Next");
	EXPECT_FALSE(NextEnabled());
	EXPECT_EQ(Locked(fWindow, [this] { return std::string(fWindow->Title()); }),
		"Incoming Message - annie");

	// With nothing behind it, "Read Next" (posted, as the button is disabled) keeps the event.
	fWindow->PostMessage(MSG_MR_NEXT);
	EXPECT_EQ(ShownText(), "first message");
	EXPECT_EQ(fWindow->CountEvents(), 1);

	VeskEvent* second = ReceivedMessage(kStranger, "second message");
	std::string secondPath = EventPath(kStranger, second);
	fWindow->AddEvent(second);
	EXPECT_EQ(NextLabel(), "Read Next - 1");
	EXPECT_TRUE(NextEnabled());
	VeskEvent* third = ReceivedMessage(kAnn, "third message");
	std::string thirdPath = EventPath(kAnn, third);
	fWindow->AddEvent(third);
	EXPECT_EQ(NextLabel(), "Read Next - 2");
	// Waiting events are not read yet.
	EXPECT_EQ(Status(secondPath), "New");
	EXPECT_EQ(Status(thirdPath), "New");
	EXPECT_EQ(ShownText(), "first message");

	ClickOn(fWindow, "Next");
	Sync(fWindow);
	EXPECT_EQ(ShownText(), "second message");
	EXPECT_EQ(Status(secondPath), "Read");
	EXPECT_EQ(Status(thirdPath), "New");
	EXPECT_EQ(NextLabel(), "Read Next - 1");
	// The stranger is not a contact: the sender is "Unknown", the nickname the empty one sent.
	EXPECT_EQ(
		Locked(fWindow, [this] { return std::string(fWindow->Title()); }), "Incoming Message - ");

	ClickOn(fWindow, "Next");
	Sync(fWindow);
	EXPECT_EQ(ShownText(), "third message");
	EXPECT_EQ(Status(thirdPath), "Read");
	EXPECT_EQ(NextLabel(), "Read Next");
	EXPECT_FALSE(NextEnabled());
	// The file of an event moved past stays.
	EXPECT_TRUE(std::filesystem::exists(firstPath));
}

TEST_F(VeskMRWindowTest, ReplyAsksForASendWindowToTheSender)
{
	Open(ReceivedMessage(kAnn, "hi"));
	ClickOn(fWindow, "Reply");
	BMessage reply;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_REPLY, &reply));
	EXPECT_EQ(uint32(reply.FindInt32("uinto")), kAnn);
	EXPECT_EQ(reply.FindInt32("type"), ICQ_MSG_TEXT);

	// "Reply" is the default button: Enter answers the same way.
	char enter[] = { B_ENTER, 0 };
	Key(fWindow, enter);
	ASSERT_TRUE(fRecorder->WaitFor(MSG_REPLY, &reply));
	EXPECT_EQ(uint32(reply.FindInt32("uinto")), kAnn);
}

TEST_F(VeskMRWindowTest, WithReplyClosesAReplyMovesOnAndTheLastOneClosesTheWindow)
{
	ASSERT_EQ(VeskPreferences(B_READ_WRITE).SaveBool("replyclose", true), B_OK);
	Open(ReceivedMessage(kAnn, "first"));
	fWindow->AddEvent(ReceivedMessage(kStranger, "second"));
	ClickOn(fWindow, "Reply");
	Sync(fWindow);
	EXPECT_EQ(ShownText(), "second");
	EXPECT_EQ(fWindow->CountEvents(), 1);
	ClickOn(fWindow, "Reply", false);
	ASSERT_TRUE(fRecorder->WaitFor(MSG_INCOMING_WINDOW_CLOSED));
	EXPECT_EQ(fRecorder->Count(MSG_REPLY), 2u);
}

TEST_F(VeskMRWindowTest, ARequestShowsItsReasonAndIsAnsweredOnceThenTheWindowMovesOn)
{
	auto request = [this](const char* nick, const char* reason) {
		BMessage message = Received(ICQ_MSG_AUTH_REQUEST, kStranger, nick);
		message.AddString("first", "Bob");
		message.AddString("last", "Builder");
		message.AddString("email", "bob@example.org");
		message.AddString("reason", reason);
		message.AddBool("allow", false);
		return new VeskEvent(&message);
	};
	auto text = [this](const char* name) {
		return Locked(fWindow, [this, name] {
			BTextView* view = dynamic_cast<BTextView*>(fWindow->FindView(name));
			return view != nullptr ? std::string(view->Text()) + (view->IsEditable() ? "" : " (ro)")
								   : std::string("<none>");
		});
	};
	auto enabled = [this](const char* name) {
		return Locked(fWindow, [this, name] {
			BButton* button = dynamic_cast<BButton*>(fWindow->FindView(name));
			return button != nullptr && button->IsEnabled();
		});
	};

	Open(request("bob", "Hi, it's Bob \xF0\x9F\x91\xB7"));
	fWindow->AddEvent(request("bob2", "second"));
	EXPECT_EQ(Locked(fWindow, [this] { return std::string(fWindow->Title()); }),
		"Authorisation Request - bob");
	// The requester's reason, read-only; the refusal reason to edit.
	EXPECT_EQ(text("given"), "Hi, it's Bob \xF0\x9F\x91\xB7 (ro)");
	EXPECT_EQ(text("reason"), "no reason");

	// Deny with a typed reason: one answer, and the next request is shown.
	ClickOn(fWindow, "reason");
	char end[] = { B_END, 0 };
	Key(fWindow, end);
	char backspace[] = { B_BACKSPACE, 0 };
	for (int i = 0; i < 9; i++)
		Key(fWindow, backspace);
	TypeText(fWindow, "too busy");
	ClickOn(fWindow, "deny");
	BMessage deny;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_AUTH_DENY, &deny));
	EXPECT_EQ(uint32(deny.FindInt32("uin")), kStranger);
	EXPECT_EQ(string_at(deny, "reason", 0), "Never given...");
	EXPECT_EQ(string_at(deny, "reason", 1), "too busy");
	Sync(fWindow);
	EXPECT_EQ(text("given"), "second (ro)");
	EXPECT_EQ(fWindow->CountEvents(), 1);
	EXPECT_TRUE(enabled("authorize"));

	// The last request: a grant, and a second one queued behind it, answer once, and the window
	// closes.
	BMessenger window(fWindow);
	ClickOn(fWindow, "authorize", false);
	window.SendMessage(MSG_AUTH_GRANT);
	ASSERT_TRUE(fRecorder->WaitFor(MSG_INCOMING_WINDOW_CLOSED));
	EXPECT_EQ(fRecorder->Count(MSG_AUTH_GRANT), 1u);
	EXPECT_EQ(fRecorder->Count(MSG_AUTH_DENY), 1u);
}

TEST_F(VeskMRWindowTest, AURLIsAskedToOpenOnlyWhenShowIsClicked)
{
	BMessage url = Received(ICQ_MSG_URL, kAnn);
	url.AddString("url", "http://example.org/page");
	url.AddString("desc", "a page");
	Open(new VeskEvent(&url));
	EXPECT_EQ(Locked(fWindow,
				  [this] {
					  BTextView* view = dynamic_cast<BTextView*>(fWindow->FindView("URL"));
					  return std::string(view != nullptr ? view->Text() : "");
				  }),
		"http://example.org/page");
	EXPECT_EQ(ShownText(), "a page");
	fRecorder->PostMessage('rsyn');
	ASSERT_TRUE(fRecorder->WaitFor('rsyn'));
	EXPECT_EQ(fRecorder->Count(MSG_OPEN_URL), 0u);

	ClickOn(fWindow, "Show");
	BMessage open;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_OPEN_URL, &open));
	EXPECT_STREQ(open.GetString("url", ""), "http://example.org/page");
}

TEST_F(VeskMRWindowTest, TextThatIsNotUTF8IsShownWithReplacementCharacters)
{
	Open(ReceivedMessage(kAnn, "caf\xE9 ok \xC3"));
	EXPECT_EQ(ShownText(), "caf\xEF\xBF\xBD ok \xEF\xBF\xBD");
}

TEST_F(VeskMRWindowTest, ClosingTellsTheApplicationKeepsTheFilesAndRemembersTheFrame)
{
	VeskEvent* first = ReceivedMessage(kAnn, "one");
	VeskEvent* waiting = ReceivedMessage(kAnn, "two");
	std::string waitingPath = EventPath(kAnn, waiting);
	Open(first);
	fWindow->AddEvent(waiting);
	Sync(fWindow);
	fWindow->Lock();
	fWindow->MoveTo(150, 160);
	fWindow->ResizeTo(400, 260);
	BRect frame = fWindow->Frame();
	fWindow->Unlock();

	ClickOn(fWindow, "Close", false);
	ASSERT_TRUE(fRecorder->WaitFor(MSG_INCOMING_WINDOW_CLOSED));
	fWindow = nullptr;
	EXPECT_EQ(Status(waitingPath), "New");
	BRect stored = VeskPreferences(B_READ_ONLY).winLoad("MR", BRect(0, 0, 1, 1));
	EXPECT_EQ(stored, frame);

	// The next event opens a new window, with a new queue, where the last one was.
	Open(ReceivedMessage(kAnn, "three"));
	EXPECT_EQ(fWindow->CountEvents(), 1);
	EXPECT_EQ(Locked(fWindow, [this] { return fWindow->Frame(); }), frame);
}

TEST_F(VeskMRWindowTest, AWindowThatHasAgreedToCloseRefusesEventsAndNamesItselfClosed)
{
	Open(ReceivedMessage(kAnn, "one"));
	// As the close control asks it, without letting it go yet: the application may still hand
	// it an event before it hears that the window closed.
	fWindow->Lock();
	EXPECT_TRUE(fWindow->QuitRequested());
	fWindow->Unlock();
	BMessage closed;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_INCOMING_WINDOW_CLOSED, &closed));
	void* window = nullptr;
	EXPECT_EQ(closed.FindPointer("window", &window), B_OK);
	EXPECT_EQ(window, fWindow);
	VeskEvent* late = ReceivedMessage(kAnn, "late");
	EXPECT_FALSE(fWindow->AddEvent(late));
	EXPECT_EQ(fWindow->CountEvents(), 0);

	// The late event opens a new window with a queue of its own.
	VeskMRWindow* closing = fWindow;
	Open(late);
	EXPECT_EQ(fWindow->CountEvents(), 1);
	EXPECT_EQ(ShownText(), "late");
	closing->Lock();
	closing->Quit();
	EXPECT_EQ(fWindow->CountEvents(), 1);
	EXPECT_EQ(ShownText(), "late");
}

TEST_F(VeskMRWindowTest, DatesFollowTheSettingForMessagesAndTheFileForURLs)
{
	// A message's date is the 12-hour line of its body, shown only with "dateshow" on.
	Open(ReceivedMessage(kAnn, "dated"));
	std::string date = Locked(fWindow, [this] {
		BTextControl* control = dynamic_cast<BTextControl*>(fWindow->FindView("RecDate"));
		return std::string(control != nullptr ? control->Text() : "<none>");
	});
	EXPECT_TRUE(std::regex_match(
		date, std::regex("[A-Za-z]+ \\d\\d [A-Za-z]+, \\d{4}  \\d\\d:\\d\\d [AP]M")))
		<< date;
	fWindow->Lock();
	fWindow->Quit();

	ASSERT_EQ(VeskPreferences(B_READ_WRITE).SaveBool("dateshow", false), B_OK);
	Open(ReceivedMessage(kAnn, "undated"));
	EXPECT_EQ(Locked(fWindow, [this] { return fWindow->FindView("Date"); }), nullptr);
	// The text starts right under the sender's box.
	float gap = Locked(fWindow, [this] {
		return fWindow->FindView("scroll")->Frame().top
			- fWindow->FindView("Sender")->Frame().bottom;
	});
	EXPECT_LT(gap, 8);
	fWindow->Lock();
	fWindow->Quit();

	// A URL's is the file's change time on the 24-hour clock, whatever the setting.
	BMessage url = Received(ICQ_MSG_URL, kAnn);
	url.AddString("url", "http://example.org/");
	Open(new VeskEvent(&url));
	date = Locked(fWindow, [this] {
		BTextControl* control = dynamic_cast<BTextControl*>(fWindow->FindView("RecDate"));
		return std::string(control != nullptr ? control->Text() : "<none>");
	});
	EXPECT_TRUE(
		std::regex_match(date, std::regex("[A-Za-z]+ \\d\\d [A-Za-z]+, \\d{4}  \\d\\d:\\d\\d")))
		<< date;
}
