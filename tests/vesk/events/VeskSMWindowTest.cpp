// The send window through real input: the recipient rule, Enter-to-send, the byte counter, the
// splitting of long texts, and what a send hands to the session and stores.

#include "VeskSMWindow.h"

#include "EventWindowFixture.h"
#include "Messages.h"
#include "VeskServer.h"
#include "VeskTextConversion.h"

#include <Control.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <algorithm>

namespace {

const BRect kDefaultFrame(140, 140, 499, 379);

// A short wait between retransmissions, so a URL sent without a connection is given up quickly.
VeskServerTimings
quick_timings()
{
	VeskServerTimings timings;
	timings.ackWait = 50000;
	timings.transmissions = 2;
	return timings;
}

class VeskSMWindowTest : public EventWindowFixture {
protected:
	void
	SetUp() override
	{
		EventWindowFixture::SetUp();
		if (IsSkipped())
			return;
		// A session that is not connected: a direct message fails and says so with its text, a
		// URL goes unanswered; either way the call is seen at the recorder.
		fSession = new VeskServer(fRecorder, quick_timings());
		fSession->Run();
	}

	void
	TearDown() override
	{
		// The windows use the session, and the session's senders report to the recorder until
		// it has quit: windows first, then the session, then the recorder.
		CloseWindows();
		if (fSession != nullptr && fSession->Lock())
			fSession->Quit();
		EventWindowFixture::TearDown();
	}

	VeskSMWindow*
	Open(uint32 to, int32 type)
	{
		fWindow = new VeskSMWindow(kDefaultFrame, fSession, int32(to), fContacts, type);
		Sync(fWindow);
		return fWindow;
	}

	std::string
	Text(const char* name)
	{
		return Locked(fWindow, [this, name] {
			BView* view = fWindow->FindView(name);
			if (BTextView* text = dynamic_cast<BTextView*>(view))
				return std::string(text->Text());
			if (BTextControl* control = dynamic_cast<BTextControl*>(view))
				return std::string(control->Text());
			if (BStringView* label = dynamic_cast<BStringView*>(view))
				return std::string(label->Text());
			return std::string("<none>");
		});
	}

	std::string
	Label(const char* name)
	{
		return Locked(fWindow, [this, name] {
			BTextControl* control = dynamic_cast<BTextControl*>(fWindow->FindView(name));
			return std::string(control != nullptr ? control->Label() : "<none>");
		});
	}

	std::vector<std::string>
	EventFiles(uint32 contact)
	{
		std::vector<std::string> paths;
		std::error_code error;
		for (auto& entry :
			std::filesystem::directory_iterator(fUserDir + "/" + std::to_string(contact), error)) {
			if (entry.is_regular_file())
				paths.push_back(entry.path());
		}
		return paths;
	}

	// Waits for the window to be gone.
	bool
	WaitUntilClosed()
	{
		return wait_until([&] {
			for (int32 i = 0; i < BPrivate::count_windows(); i++) {
				if (BPrivate::window_at(i) == fWindow)
					return false;
			}
			return true;
		});
	}

	VeskServer* fSession = nullptr;
	VeskSMWindow* fWindow = nullptr;
};

} // namespace

TEST_F(VeskSMWindowTest, SendHandsTheTextToTheSessionStoresTheEventAsSentAndCloses)
{
	Open(kAnn, ICQ_MSG_TEXT);
	EXPECT_EQ(
		Locked(fWindow, [this] { return std::string(fWindow->Title()); }), "Send Message - annie");
	TypeText(fWindow, "see you at 8");
	fWindow->Lock();
	fWindow->MoveTo(160, 150);
	BRect frame = fWindow->Frame();
	fWindow->Unlock();
	ClickOn(fWindow, "Send", false);

	ASSERT_TRUE(fRecorder->WaitFor(MSG_SENDING_PROGRESS));
	ASSERT_TRUE(WaitUntilClosed());
	// Handed to the session for the direct path, which cannot reach anyone here.
	BMessage failed;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_TCP_MESSAGE_FAILED, &failed));
	EXPECT_EQ(uint32(failed.FindInt32("uinto")), kAnn);
	EXPECT_STREQ(failed.GetString("msg", ""), "see you at 8");
	// The send is counted before its outcome can arrive, so the count on the status line goes
	// back down to nothing.
	std::vector<uint32> order;
	for (const BMessage& each : fRecorder->All()) {
		if (each.what == MSG_SENDING_PROGRESS || each.what == MSG_TCP_MESSAGE_FAILED)
			order.push_back(each.what);
	}
	EXPECT_EQ(order, (std::vector<uint32> { MSG_SENDING_PROGRESS, MSG_TCP_MESSAGE_FAILED }));

	auto files = EventFiles(kAnn);
	ASSERT_EQ(files.size(), 1u);
	EXPECT_EQ(Status(files[0]), "Sent");
	auto subject = read_raw_attribute(files[0], "MAIL:subject");
	ASSERT_TRUE(subject);
	EXPECT_STREQ(subject->data.c_str(), "Sent ICQ message");
	std::ifstream body(files[0], std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(body)), std::istreambuf_iterator<char>());
	EXPECT_NE(bytes.find("\n\nsee you at 8"), std::string::npos);
	// The next send window opens where this one was.
	EXPECT_EQ(VeskPreferences(B_READ_ONLY).winLoad("SM", BRect()), frame);
}

TEST_F(VeskSMWindowTest, SendIsEnabledOnlyWhileThereIsSomethingToSend)
{
	auto enabled = [this] {
		return Locked(fWindow, [this] {
			return fWindow->FindView("Send") != nullptr
				&& static_cast<BControl*>(fWindow->FindView("Send"))->IsEnabled();
		});
	};
	char backspace[] = { B_BACKSPACE, 0 };

	Open(kAnn, ICQ_MSG_TEXT);
	EXPECT_FALSE(enabled()) << "an empty message";
	// A click on the disabled button, and Enter with Enter-to-send on, send nothing.
	ClickOn(fWindow, "Send");
	TypeText(fWindow, " \n ");
	EXPECT_FALSE(enabled()) << "only spaces and a line break";
	TypeText(fWindow, "x");
	EXPECT_TRUE(enabled());
	Key(fWindow, backspace);
	EXPECT_FALSE(enabled()) << "the text deleted again";
	fWindow->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntilClosed());

	ASSERT_EQ(VeskPreferences(B_READ_WRITE).SaveBool("entertosend", true), B_OK);
	Open(kAnn, ICQ_MSG_URL);
	EXPECT_FALSE(enabled()) << "only \"http://\"";
	ClickOn(fWindow, "TV");
	TypeText(fWindow, "a page");
	EXPECT_FALSE(enabled()) << "a description without a URL";
	char enter[] = { B_ENTER, 0 };
	Key(fWindow, enter);
	ClickOn(fWindow, "url");
	TypeText(fWindow, "e");
	EXPECT_TRUE(enabled());
	Key(fWindow, backspace);
	EXPECT_FALSE(enabled());
	fWindow->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntilClosed());

	EXPECT_EQ(fRecorder->Count(MSG_SENDING_PROGRESS), 0u);
	EXPECT_TRUE(EventFiles(kAnn).empty());
}

TEST_F(VeskSMWindowTest, TheRecipientIsShownByNicknameOnlyWhenItHasOneAndAsksForIt)
{
	char carl[] = "Carl Empty";
	fContacts->AddContact(carl, 1002, "carl@example.org", "", true);

	struct Case {
		uint32 uin;
		bool shownick;
		const char* label;
		const char* text;
		const char* why;
	} const kCases[] = {
		{ kAnn, true, "Nick:", "annie", "a nickname, shown by choice" },
		{ kAnn, false, "Name:", "Ann Example", "a nickname the user chose not to see" },
		{ 1002, true, "Name:", "Carl Empty", "no nickname to show" },
		{ kStranger, true, "Name:", "NONE", "not a contact" },
	};

	for (const Case& entry : kCases) {
		SCOPED_TRACE(entry.why);
		int32 index = fContacts->IndexOfContact(entry.uin);
		if (index >= 0)
			fContacts->SaveNick(index, entry.shownick);
		Open(entry.uin, ICQ_MSG_TEXT);
		EXPECT_EQ(Label("Sender Nick"), entry.label);
		EXPECT_EQ(Text("Sender Nick"), entry.text);
		EXPECT_EQ(Text("Recipient UIN"), std::to_string(entry.uin));
		EXPECT_EQ(Locked(fWindow, [this] { return std::string(fWindow->Title()); }),
			std::string("Send Message - ") + entry.text);
		fWindow->PostMessage(B_QUIT_REQUESTED);
		ASSERT_TRUE(WaitUntilClosed());
	}
}

TEST_F(VeskSMWindowTest, EnterSendsOnlyWithEnterToSendOn)
{
	char enter[] = { B_ENTER, 0 };
	Open(kAnn, ICQ_MSG_TEXT);
	TypeText(fWindow, "line");
	Key(fWindow, enter);
	TypeText(fWindow, "two");
	EXPECT_EQ(Text("TV"), "line\ntwo");
	fWindow->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntilClosed());
	// Closed without sending: nothing stored, no frame remembered.
	EXPECT_TRUE(EventFiles(kAnn).empty());
	EXPECT_EQ(VeskPreferences(B_READ_ONLY).winLoad("SM", BRect(1, 2, 3, 4)), BRect(1, 2, 3, 4));

	ASSERT_EQ(VeskPreferences(B_READ_WRITE).SaveBool("entertosend", true), B_OK);
	Open(kAnn, ICQ_MSG_TEXT);
	TypeText(fWindow, "quick");
	ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Key(enter));
	ASSERT_TRUE(fRecorder->WaitFor(MSG_SENDING_PROGRESS));
	ASSERT_TRUE(WaitUntilClosed());
	ASSERT_EQ(EventFiles(kAnn).size(), 1u);
}

TEST_F(VeskSMWindowTest, TheCounterShowsTheBytesLeftOnTheNetwork)
{
	Open(kAnn, ICQ_MSG_TEXT);
	EXPECT_EQ(Text("counter"), "450 left");

	const struct {
		const char* typed;
		const char* shown;
	} steps[] = {
		{ "caf\xC3\xA9", "446 left" }, // one byte a character in the code page
		{ "\n", "444 left" }, // CR LF
		{ "\xD0\x9F", "438 left" }, // Cyrillic: the mark and UTF-8 for the whole text
	};

	for (const auto& step : steps) {
		SCOPED_TRACE(step.shown);
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).InputMethod(step.typed));
		Sync(fWindow);
		EXPECT_EQ(Text("counter"), step.shown);
	}
}

TEST_F(VeskSMWindowTest, ALongPasteIsSentWholeAsSeveralMessagesInOrder)
{
	// 2,000 characters in three scripts with emoji, as one paste: nothing is cut.
	std::string text;
	for (int i = 0; text.size() < 4000; i++)
		text +=
			"word" + std::to_string(i) + " \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xBD\xA0 \xF0\x9F\x91\x8D ";
	Open(kAnn, ICQ_MSG_TEXT);
	ASSERT_TRUE(BPrivate::DesktopInput(fWindow).InputMethod(text.c_str()));
	Sync(fWindow);
	EXPECT_EQ(Text("TV"), text);
	std::vector<std::string> pieces = splitForNetwork(text.c_str(), kMaxMessageBytes);
	ASSERT_GT(pieces.size(), 2u);
	EXPECT_EQ(Text("counter").rfind(std::to_string(pieces.size()) + " messages, ", 0), 0u)
		<< Text("counter");
	ClickOn(fWindow, "Send", false);
	ASSERT_TRUE(WaitUntilClosed());

	// Nobody answers directly: the first piece fails, and it and every later one come back in
	// one failure, in order, to go through the server in that order.
	BMessage failed;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_TCP_MESSAGE_FAILED, &failed));
	std::string again;
	const char* piece = nullptr;
	for (int32 i = 0; failed.FindString("msg", i, &piece) == B_OK; i++) {
		EXPECT_EQ(piece, pieces[size_t(i)]);
		again += piece;
	}
	EXPECT_EQ(again, text);
	EXPECT_EQ(fRecorder->Count(MSG_SENDING_PROGRESS), pieces.size()) << "each piece is counted";

	// Each piece is a sent event of its own, and the history's order is the sending order.
	auto files = EventFiles(kAnn);
	ASSERT_EQ(files.size(), pieces.size());
	std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
		return a.size() != b.size() ? a.size() < b.size() : a < b;
	});
	for (size_t i = 0; i < files.size(); i++) {
		std::ifstream body(files[i], std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(body)), std::istreambuf_iterator<char>());
		EXPECT_NE(bytes.find("\n\n" + pieces[i]), std::string::npos) << i;
	}
}

TEST_F(VeskSMWindowTest, ALongDescriptionGoesAsSeveralUrls)
{
	// URL mode: the URL field starts with "http://" and has the focus; a description of more
	// than 100 bytes goes in several URL messages, each with the URL.
	Open(kAnn, ICQ_MSG_URL);
	EXPECT_EQ(
		Locked(fWindow, [this] { return std::string(fWindow->Title()); }), "Send URL - annie");
	EXPECT_EQ(Text("url"), "http://");
	TypeText(fWindow, "example.org");
	EXPECT_EQ(Text("url"), "http://example.org");
	ClickOn(fWindow, "TV");
	std::string description(99, 'd');
	ASSERT_TRUE(
		BPrivate::DesktopInput(fWindow).InputMethod((description + "\xE2\x82\xAC").c_str()));
	Sync(fWindow);
	EXPECT_EQ(Text("counter"), "0 left") << "the euro sign is one byte of the code page";
	ASSERT_TRUE(BPrivate::DesktopInput(fWindow).InputMethod(" more"));
	EXPECT_EQ(Text("TV"), description + "\xE2\x82\xAC more");
	ClickOn(fWindow, "Send", false);
	ASSERT_TRUE(WaitUntilClosed());
	// The session was asked to send them: with nobody answering it gives up and says so.
	EXPECT_TRUE(fRecorder->WaitFor(MSG_SERVER_NOT_RESPONDING));
	auto files = EventFiles(kAnn);
	ASSERT_EQ(files.size(), 2u);
	std::string titles;
	for (const std::string& file : files) {
		auto url = read_raw_attribute(file, "META:url");
		ASSERT_TRUE(url);
		EXPECT_STREQ(url->data.c_str(), "http://example.org");
		auto title = read_raw_attribute(file, "META:title");
		ASSERT_TRUE(title);
		titles += std::string(title->data.c_str()) + "|";
	}
	EXPECT_TRUE(titles == description + "\xE2\x82\xAC|" + " more|"
		|| titles == " more|" + description + "\xE2\x82\xAC|")
		<< titles;
}
