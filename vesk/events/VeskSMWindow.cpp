#include "VeskSMWindow.h"

#include "LabelColumn.h"
#include "MessageTypes.h"
#include "Messages.h"
#include "VeskEvent.h"
#include "VeskList.h"
#include "VeskPreferences.h"
#include "VeskServer.h"
#include "VeskTextConversion.h"
#include "VeskViewBase.h"

#include <Alert.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <EscapeFilter.h>
#include <Invoker.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const rgb_color kViewColour = { 219, 219, 219, 255 };

// Calls back on every change, in the window's thread, so the counter follows typing, pasting and
// undoing alike before anything else the window does.
class CountedTextView : public BTextView {
public:
	CountedTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
		uint32 flags, std::function<void()> changed) :
		BTextView(frame, name, textRect, resizingMode, flags),
		fChanged(std::move(changed))
	{
	}

protected:
	void
	InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs) override
	{
		BTextView::InsertText(text, length, offset, runs);
		fChanged();
	}

	void
	DeleteText(int32 start, int32 end) override
	{
		BTextView::DeleteText(start, end);
		fChanged();
	}

private:
	std::function<void()> fChanged;
};

// Around the receiver's fields: 5 px above them, 5 below.
float
box_height()
{
	return VeskViewBase::EventMetrics().field + 10;
}

bool
is_blank(const char* text)
{
	for (; *text != '\0'; text++) {
		if (!isspace(static_cast<unsigned char>(*text)))
			return false;
	}
	return true;
}

} // namespace

VeskSMWindow::VeskSMWindow(
	BRect frame, VeskServer* server, int32 uinto, VeskList* contacts, int32 type) :
	BWindow(frame, "Send", B_TITLED_WINDOW, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fText(nullptr),
	fURL(nullptr),
	fCounter(nullptr),
	fLimit(type == ICQ_MSG_URL ? kMaxDescriptionBytes : kMaxMessageBytes),
	fServer(nullptr),
	fSent(false),
	fAskingToDiscard(false)
{
	BMessage* send = _SendMessage(uinto, contacts, type, server);
	bool urlMode = type == ICQ_MSG_URL;

	Lock();
	bool enterToSend;
	{
		VeskPreferences preferences(B_READ_ONLY);
		frame = preferences.winLoad("SM", frame);
		enterToSend = preferences.LoadBool("entertosend");
	}
	// The smallest size that keeps every control whole in the font.
	VeskViewBase::Metrics metrics = VeskViewBase::EventMetrics();
	float minWidth = std::max(300.0f,
		8 + label_column("To:", 24) + label_column("Name:", 32) + 6 * metrics.line + 12
			+ VeskViewBase::ButtonRowWidth({ "Send" }));
	float minHeight = std::max(200.0f,
		4 + box_height() + 6 + (urlMode ? metrics.field + 6 + metrics.line + 4 : 0)
			+ 5 * metrics.line + 13);
	SetSizeLimits(minWidth, 4096, minHeight, 4096);
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());

	fBackground = new BView(Bounds(), "SMView", B_FOLLOW_ALL, B_WILL_DRAW);
	fBackground->SetViewColor(kViewColour);
	AddChild(fBackground);

	fSend = new BButton(BRect(0, 0, 71, 23), "Send", "Send", send, B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	fSend->ResizeToPreferred();
	BRect bounds = fBackground->Bounds();
	fSend->MoveTo(bounds.right - 4 - fSend->Bounds().Width(), 6);

	BBox* receiver =
		new BBox(BRect(4, 4, bounds.right - 12 - fSend->Bounds().Width(), 4 + box_height() - 1),
			"Receiver", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fBackground->AddChild(receiver);
	_AddReceiver(uinto, contacts);
	// The window may have grown to show the receiver's name.
	bounds = fBackground->Bounds();
	fSend->MoveTo(bounds.right - 4 - fSend->Bounds().Width(), 6);

	float top = receiver->Frame().bottom + 6;
	if (urlMode) {
		fURL = new BTextControl(BRect(4, top, bounds.right - 4, top + metrics.field - 1), "url",
			"URL:", "http://", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		fURL->SetDivider(label_column("URL:", 32));
		fURL->SetModificationMessage(new BMessage(MSG_SM_TEXT_CHANGED));
		fBackground->AddChild(fURL);
		top = fURL->Frame().bottom + 6;
		fBackground->AddChild(
			new BStringView(BRect(4, top, bounds.right - 4, top + metrics.line - 1), "desc",
				"Description:", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
		top += metrics.line + 4;
	}

	// What is left of the message on the network, under the text.
	fCounter = new BStringView(
		BRect(4, bounds.bottom - 4 - metrics.line, bounds.right - 4, bounds.bottom - 4), "counter",
		"", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	fCounter->SetAlignment(B_ALIGN_RIGHT);
	fBackground->AddChild(fCounter);

	BRect textFrame(5, top + 1, bounds.right - 5 - B_V_SCROLL_BAR_WIDTH, fCounter->Frame().top - 3);
	BRect textRect = textFrame.OffsetToCopy(0, 0);
	textRect.right -= 4;
	fText = new CountedTextView(
		textFrame, "TV", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE, [this] {
			_UpdateCounter();
			_UpdateSendButton();
		});
	fText->SetWordWrap(true);
	fScroll = new BScrollView("scroll", fText, B_FOLLOW_ALL, 0, false, true);
	fBackground->AddChild(fScroll);
	fBackground->AddChild(fSend);
	// Enter sends only when the user chose so; otherwise it breaks the line.
	if (enterToSend)
		SetDefaultButton(fSend);
	// Ctrl+Enter sends whatever Enter does.
	AddShortcut(B_ENTER, 0, new BMessage(*send), this);
	close_on_escape(this, MSG_SM_CANCEL);
	fSend->SetTarget(this);
	if (fURL != nullptr)
		fURL->SetTarget(this);

	BTextControl* shown = dynamic_cast<BTextControl*>(FindView("Sender Nick"));
	char title[256];
	if (urlMode) {
		fURL->MakeFocus(true);
		// The caret after "http://", so that what the user types completes it.
		int32 end = fURL->TextView()->TextLength();
		fURL->TextView()->Select(end, end);
		snprintf(title, sizeof(title), "Send URL - %s", shown->Text());
	} else {
		fText->MakeFocus(true);
		snprintf(title, sizeof(title), "Send Message - %s", shown->Text());
	}
	SetTitle(title);
	_UpdateCounter();
	_UpdateSendButton();
	FrameResized(Bounds().Width(), Bounds().Height());
	Unlock();

	Show();
	fServer = server;
}

VeskSMWindow::~VeskSMWindow()
{
}

BMessage*
VeskSMWindow::_SendMessage(int32 uinto, VeskList* contacts, int32 type, VeskServer* server)
{
	BMessage* send = new BMessage(MSG_SM_SEND);
	send->AddBool("incoming", false);
	send->AddInt32("uinfrom", server != nullptr ? int32(server->GetUIN()) : 0);
	send->AddInt32("uinto", uinto);
	send->AddString("nickfrom", server != nullptr ? server->GetNick() : "");
	// Copied now: the list belongs to the main window and may be gone by the time of sending.
	if (contacts != nullptr)
		VeskEvent::AddContactNames(send, &contacts->Store());
	send->AddInt32("type", type);
	return send;
}

void
VeskSMWindow::_AddReceiver(int32 uinto, VeskList* contacts)
{
	BView* receiver = FindView("Receiver");
	const Person* person = nullptr;
	if (contacts != nullptr)
		person = contacts->Store().ContactAt(contacts->IndexOfContact(uint32(uinto)));
	const char* name = person != nullptr ? person->name : "NONE";
	const char* nick = person != nullptr ? person->nickname : "";
	bool byNick = person != nullptr && person->shownick && nick[0] != '\0';

	char uin[16];
	snprintf(uin, sizeof(uin), "%ld", long(uinto));
	float width = receiver->Bounds().Width();
	float split = floorf(width * 0.4f);
	float fieldBottom = box_height() - 6;
	BTextControl* to = new BTextControl(BRect(4, 5, split - 2, fieldBottom), "Recipient UIN",
		"To:", uin, nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	to->SetDivider(label_column("To:", 24));
	to->SetEnabled(false);
	receiver->AddChild(to);
	BTextControl* shown = new BTextControl(BRect(split + 2, 5, width - 4, fieldBottom),
		"Sender Nick", byNick ? "Nick:" : "Name:", byNick ? nick : name, nullptr,
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	shown->SetDivider(label_column(shown->Label(), 32));
	shown->SetEnabled(false);
	receiver->AddChild(shown);

	// The name whole: the window grows by what its field lacks, and keeps that as its minimum.
	float missing = shown->Divider() + ceilf(shown->StringWidth(shown->Text())) + 12
		- (shown->Bounds().Width() + 1);
	if (missing > 0) {
		float minWidth, maxWidth, minHeight, maxHeight;
		GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
		SetSizeLimits(
			std::max(minWidth, Bounds().Width() + missing), maxWidth, minHeight, maxHeight);
	}
}

void
VeskSMWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_SM_SEND:
			_Send(message);
			break;
		case MSG_SM_TEXT_CHANGED:
			_UpdateSendButton();
			break;
		case MSG_SM_CANCEL:
			_Cancel();
			break;
		case MSG_SM_DISCARD_ANSWER:
			fAskingToDiscard = false;
			// Only the Discard button throws the text away; Keep, Escape or the alert closed
			// otherwise keep it.
			if (message->GetInt32("which", -1) == 0)
				Quit();
			break;

		default:
			BWindow::MessageReceived(message);
	}
}

void
VeskSMWindow::_Send(BMessage* message)
{
	// A window sends once, whatever else was queued behind the first press.
	if (fSent || !_HasSomethingToSend())
		return;
	fSent = true;

	int32 type = message->FindInt32("type");
	uint32 to = uint32(message->FindInt32("uinto"));
	// A text longer than one message goes as several, in order, each stored as it was sent.
	std::vector<std::string> pieces = splitForNetwork(fText->Text(), size_t(fLimit));
	if (type != ICQ_MSG_URL && type != ICQ_MSG_TEXT) {
		// Nothing to send; the event is stored as it stands.
		pieces = { std::string() };
	}
	for (const std::string& piece : pieces) {
		// Counted before it goes: a direct send can be confirmed before a count posted after
		// it, which left the status line at "Sending Messages (0 left)...".
		be_app_messenger.SendMessage(MSG_SENDING_PROGRESS);
		BMessage sent(*message);
		if (type == ICQ_MSG_URL) {
			sent.AddString("url", fURL->Text());
			sent.AddString("desc", piece.c_str());
			if (fServer != nullptr)
				fServer->SendUrl(to, fURL->Text(), piece.c_str());
		} else if (type == ICQ_MSG_TEXT)
			sent.AddString("msg", piece.c_str());
		// The sent event, in the recipient's history.
		delete new VeskEvent(&sent);
	}
	if (type == ICQ_MSG_TEXT && fServer != nullptr)
		fServer->SendMessages(to, pieces, true);

	VeskPreferences(B_READ_WRITE).winSave("SM", Frame());
	Quit();
}

void
VeskSMWindow::_UpdateCounter()
{
	std::vector<std::string> pieces = splitForNetwork(fText->Text(), size_t(fLimit));
	long left = long(fLimit) - long(networkLength(pieces.back().c_str()));
	char text[64];
	if (pieces.size() == 1)
		snprintf(text, sizeof(text), "%ld left", left);
	else
		snprintf(text, sizeof(text), "%zu messages, %ld left", pieces.size(), left);
	fCounter->SetText(text);
}

bool
VeskSMWindow::_HasSomethingToSend() const
{
	if (fURL == nullptr)
		return !is_blank(fText->Text());
	const char* url = fURL->Text();
	while (isspace(static_cast<unsigned char>(*url)))
		url++;
	return !is_blank(url) && strcmp(url, "http://") != 0;
}

bool
VeskSMWindow::_HasTyped() const
{
	if (fText->TextLength() > 0)
		return true;
	return fURL != nullptr && strcmp(fURL->Text(), "http://") != 0 && fURL->Text()[0] != '\0';
}

void
VeskSMWindow::_Cancel()
{
	if (!_HasTyped()) {
		Quit();
		return;
	}
	if (fAskingToDiscard)
		return;
	fAskingToDiscard = true;
	// Asked without blocking the window: it keeps drawing, and the answer comes back to it.
	// Keep is the default, for Enter, and Escape keeps as well.
	BAlert* alert = new BAlert("Discard?",
		fURL != nullptr ? "Discard this URL? What you have typed will be lost."
						: "Discard this message? What you have typed will be lost.",
		"Discard", "Keep", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	alert->Go(new BInvoker(new BMessage(MSG_SM_DISCARD_ANSWER), this));
}

void
VeskSMWindow::_UpdateSendButton()
{
	bool enabled = _HasSomethingToSend();
	if (fSend->IsEnabled() != enabled)
		fSend->SetEnabled(enabled);
}

bool
VeskSMWindow::QuitRequested()
{
	return true;
}

// BTextView wraps at its text rectangle, which has to be set again for each new width. The scroll
// view's bounds include the scroll bar, so the right edge is pulled in by 18: a right edge of 290
// wraps the text at 272. The constructor calls this once to set the first wrap, so fScroll and
// fText must exist by then.
void
VeskSMWindow::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
	BRect rect = fScroll->Bounds();
	rect.right -= 18;
	fText->SetTextRect(rect);
	fBackground->Invalidate();
	UpdateIfNeeded();
}
