#include "VeskSMWindow.h"

#include "LabelColumn.h"
#include "MessageTypes.h"
#include "Messages.h"
#include "VeskEvent.h"
#include "VeskList.h"
#include "VeskPreferences.h"
#include "VeskServer.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <cmath>
#include <cstdio>

namespace {

const rgb_color kViewColour = { 219, 219, 219, 255 };
const float kBoxHeight = 30;

} // namespace

VeskSMWindow::VeskSMWindow(
	BRect frame, VeskServer* server, int32 uinto, VeskList* contacts, int32 type) :
	BWindow(frame, "Send", B_TITLED_WINDOW, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fText(nullptr),
	fURL(nullptr),
	fServer(nullptr),
	fSent(false)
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
	SetSizeLimits(300, 4096, 200, 4096);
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
		new BBox(BRect(4, 4, bounds.right - 12 - fSend->Bounds().Width(), 4 + kBoxHeight - 1),
			"Receiver", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fBackground->AddChild(receiver);
	_AddReceiver(uinto, contacts);

	float top = receiver->Frame().bottom + 6;
	if (urlMode) {
		fURL = new BTextControl(BRect(4, top, bounds.right - 4, top + 19), "url", "URL:", "http://",
			nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		fURL->SetDivider(label_column("URL:", 32));
		fBackground->AddChild(fURL);
		top = fURL->Frame().bottom + 6;
		fBackground->AddChild(
			new BStringView(BRect(4, top, bounds.right - 4, top + 15), "desc", "Description:"));
		top += 19;
	}

	BRect textFrame(5, top + 1, bounds.right - 5 - B_V_SCROLL_BAR_WIDTH, bounds.bottom - 5);
	BRect textRect = textFrame.OffsetToCopy(0, 0);
	textRect.right -= 4;
	fText = new BTextView(textFrame, "TV", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
	fText->SetWordWrap(true);
	fScroll = new BScrollView("scroll", fText, B_FOLLOW_ALL, 0, false, true);
	fBackground->AddChild(fScroll);
	fBackground->AddChild(fSend);
	// Enter sends only when the user chose so; otherwise it breaks the line.
	if (enterToSend)
		SetDefaultButton(fSend);
	fSend->SetTarget(this);

	BTextControl* shown = dynamic_cast<BTextControl*>(FindView("Sender Nick"));
	char title[256];
	if (urlMode) {
		fText->SetMaxBytes(kMaxDescriptionBytes);
		fURL->MakeFocus(true);
		// The caret after "http://", so that what the user types completes it.
		int32 end = fURL->TextView()->TextLength();
		fURL->TextView()->Select(end, end);
		snprintf(title, sizeof(title), "Send URL - %s", shown->Text());
	} else {
		fText->SetMaxBytes(kMaxMessageBytes);
		fText->MakeFocus(true);
		snprintf(title, sizeof(title), "Send Message - %s", shown->Text());
	}
	SetTitle(title);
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
	BTextControl* to = new BTextControl(BRect(4, 5, split - 2, kBoxHeight - 6), "Recipient UIN",
		"To:", uin, nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	to->SetDivider(label_column("To:", 24));
	to->SetEnabled(false);
	receiver->AddChild(to);
	BTextControl* shown = new BTextControl(BRect(split + 2, 5, width - 4, kBoxHeight - 6),
		"Sender Nick", byNick ? "Nick:" : "Name:", byNick ? nick : name, nullptr,
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	shown->SetDivider(label_column(shown->Label(), 32));
	shown->SetEnabled(false);
	receiver->AddChild(shown);
}

void
VeskSMWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_SM_SEND:
			_Send(message);
			break;

		default:
			BWindow::MessageReceived(message);
	}
}

void
VeskSMWindow::_Send(BMessage* message)
{
	// A window sends once, whatever else was queued behind the first press.
	if (fSent)
		return;
	fSent = true;

	int32 type = message->FindInt32("type");
	uint32 to = uint32(message->FindInt32("uinto"));
	// Counted before it goes: a direct send can be confirmed before a count posted after it,
	// which left the status line at "Sending Messages (0 left)...".
	be_app_messenger.SendMessage(MSG_SENDING_PROGRESS);
	if (type == ICQ_MSG_URL) {
		message->AddString("url", fURL->Text());
		message->AddString("desc", fText->Text());
		if (fServer != nullptr)
			fServer->SendUrl(to, fURL->Text(), fText->Text());
	} else if (type == ICQ_MSG_TEXT) {
		message->AddString("msg", fText->Text());
		if (fServer != nullptr)
			fServer->SendMessage(to, fText->Text(), true);
	}

	// The sent event, in the recipient's history.
	delete new VeskEvent(message);

	VeskPreferences(B_READ_WRITE).winSave("SM", Frame());
	Quit();
}

bool
VeskSMWindow::QuitRequested()
{
	return true;
}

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
