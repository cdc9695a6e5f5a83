/*
 * Drives BAlert with posted mouse and key messages and checks what Go() returns or sends. The
 * blocking form of Go() holds the calling thread until a button answers, so input is queued before
 * the call, or posted from the test thread while another window's thread waits. Answers that arise
 * in another thread reach the test as messages to the fixture's recorder.
 */
#include "ControlFixture.h"

#include <Alert.h>
#include <Button.h>
#include <Invoker.h>
#include <TextView.h>

namespace {

const uint32 kAnswer = 'answ';
const uint32 kAsk = 'ask?';
const uint32 kAlertShown = 'shwn';
const uint32 kAsked = 'askd';

// A window that asks in its own thread, as the client's windows do, and reports the answer.
class AskingWindow : public BWindow {
public:
	AskingWindow(BLooper* reportTo) :
		BWindow(BRect(50, 50, 249, 149), "asking", B_TITLED_WINDOW, 0),
		fReportTo(reportTo)
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what != kAsk) {
			BWindow::MessageReceived(message);
			return;
		}
		BAlert* alert = new BAlert("question", "Really?", "No", "Yes");
		BMessage shown(kAlertShown);
		shown.AddPointer("alert", alert);
		shown.AddPoint("yes", alert->ButtonAt(1)->Frame().LeftTop() + BPoint(5, 5));
		// Reported before Go(), which blocks this thread until a button is clicked: the test needs
		// the alert's address and the point to click while that wait is on.
		fReportTo->PostMessage(&shown);
		BMessage asked(kAsked);
		asked.AddInt32("which", alert->Go());
		fReportTo->PostMessage(&asked);
	}

private:
	BLooper* fReportTo;
};

// Gives a point just inside the button's left top corner: a frame starting at (200, 60) gives
// (205, 65). The index must name an existing button.
BPoint
button_point(BAlert* alert, int32 index)
{
	// The buttons sit on the alert's panel, which fills the window: frames are window points.
	BRect frame = alert->ButtonAt(index)->Frame();
	return BPoint(frame.left + 5, frame.top + 5);
}

} // namespace

typedef ControlFixture AlertTest;

TEST_F(AlertTest, GoReturnsTheIndexOfTheButtonClicked)
{
	// Go() destroys the alert as it returns, so each round makes its own.
	for (int32 index = 0; index < 3; index++) {
		BAlert* alert = new BAlert("title", "Pick one of three buttons.", "Zero", "One", "Two",
			B_WIDTH_AS_USUAL, B_WARNING_ALERT);
		ASSERT_EQ(alert->CountButtons(), 3);
		// Queued before Go shows the alert, handled once its loop runs.
		BPoint where = button_point(alert, index);
		PostMouse(alert, B_MOUSE_DOWN, where);
		PostMouse(alert, B_MOUSE_UP, where);
		EXPECT_EQ(alert->Go(), index);
	}
}

TEST_F(AlertTest, ShortcutsAndEnterAnswerFromTheKeyboard)
{
	BAlert* alert = new BAlert("", "Escape cancels.", "Cancel", "OK");
	alert->SetShortcut(0, B_ESCAPE);
	EXPECT_EQ(alert->Shortcut(0), B_ESCAPE);
	// Type() measures the bytes with strlen, so the key needs a closing zero.
	char escape[] = { B_ESCAPE, 0 };
	Type(alert, escape);
	EXPECT_EQ(alert->Go(), 0);

	alert = new BAlert("", "Enter takes the last button.", "Cancel", "OK");
	EXPECT_TRUE(alert->ButtonAt(1)->IsDefault());
	Type(alert, "\n");
	EXPECT_EQ(alert->Go(), 1);
}

TEST_F(AlertTest, ButtonWidthsFollowTheChosenRule)
{
	struct Case {
		button_width width;
		bool sameWidths;
		bool atLeastUsual;
	} cases[] = {
		{ B_WIDTH_AS_USUAL, false, true },
		{ B_WIDTH_FROM_WIDEST, true, true },
		{ B_WIDTH_FROM_LABEL, false, false },
	};

	for (const Case& test : cases) {
		BAlert* alert =
			new BAlert("", "Widths.", "A", "A much longer label", "B", test.width, B_EMPTY_ALERT);
		float first = alert->ButtonAt(0)->Frame().Width();
		float second = alert->ButtonAt(1)->Frame().Width();
		EXPECT_EQ(first == second, test.sameWidths) << test.width;
		// A one-letter label reaches 74 under the usual and widest rules, and stays below it when
		// the label alone sets the width.
		EXPECT_EQ(first >= 74, test.atLeastUsual) << test.width;
		EXPECT_GT(second, 74) << test.width;
		// Left to right in the order given, inside the window.
		EXPECT_LT(alert->ButtonAt(0)->Frame().right, alert->ButtonAt(1)->Frame().left);
		EXPECT_LE(alert->ButtonAt(2)->Frame().right, alert->Bounds().right);
		// Never shown, the alert is still locked by the thread that made it, and Quit() requires
		// that lock.
		alert->Quit();
	}
}

TEST_F(AlertTest, AnAlertAskedFromAWindowThreadLeavesOtherWindowsLive)
{
	AskingWindow* asking = new AskingWindow(fRecorder);
	asking->Show();
	Show();
	asking->PostMessage(kAsk);

	BMessage shown;
	ASSERT_TRUE(fRecorder->WaitFor(kAlertShown, &shown));
	// While the asking window waits, this one still handles its messages.
	Sync(fWindow);

	BAlert* alert = nullptr;
	BPoint yes;
	ASSERT_EQ(shown.FindPointer("alert", (void**)&alert), B_OK);
	ASSERT_EQ(shown.FindPoint("yes", &yes), B_OK);
	PostMouse(alert, B_MOUSE_DOWN, yes);
	PostMouse(alert, B_MOUSE_UP, yes);

	BMessage asked;
	ASSERT_TRUE(fRecorder->WaitFor(kAsked, &asked));
	// "Yes" is button 1; the fallback -2 is no button's index, so a missing field fails.
	EXPECT_EQ(asked.GetInt32("which", -2), 1);
	Sync(asking);
	if (asking->Lock())
		asking->Quit();
}

TEST_F(AlertTest, AnAsynchronousAlertSendsTheIndexToTheInvoker)
{
	BAlert* alert = new BAlert("", "Later.", "First", "Second");
	// Taken before the alert runs: this form of Go() returns at once and the alert carries on in
	// its own thread.
	BPoint where = button_point(alert, 0);
	ASSERT_EQ(alert->Go(new BInvoker(new BMessage(kAnswer), fRecorder)), B_OK);
	PostMouse(alert, B_MOUSE_DOWN, where);
	PostMouse(alert, B_MOUSE_UP, where);
	BMessage answer;
	ASSERT_TRUE(fRecorder->WaitFor(kAnswer, &answer));
	EXPECT_EQ(answer.GetInt32("which", -1), 0);
}

TEST_F(AlertTest, AShortOrLongTextIsShownWhole)
{
	const char* texts[] = { "Done.",
		"Could not connect to the login server. Check the server "
		"setting and your network, then try again." };
	for (const char* text : texts) {
		BAlert* alert = new BAlert("", text, "OK");
		alert->Show();
		alert->Lock();
		BTextView* view = alert->TextView();
		float textHeight = view->TextHeight(0, view->CountLines() - 1);
		BRect frame = view->Frame();
		// DarkPixels() below waits for the alert's thread to answer a message, which it could not
		// do while this thread held the lock.
		alert->Unlock();
		// A BRect's height is one less than the pixel rows it covers: a frame from 10 to 39 has
		// height 29 and holds 30 rows.
		EXPECT_GE(frame.Height() + 1, textHeight) << text;
		EXPECT_LE(frame.bottom, alert->ButtonAt(0)->Frame().top) << text;
		// Every line carries ink: the words are there to read.
		float lineHeight = textHeight / view->CountLines();
		for (int32 line = 0; line < view->CountLines(); line++) {
			float top = frame.top + line * lineHeight;
			EXPECT_GT(
				DarkPixels(alert, BRect(frame.left, top, frame.right, top + lineHeight - 1)), 20)
				<< text << ", line " << line;
		}
		alert->Lock();
		alert->Quit();
	}
}
