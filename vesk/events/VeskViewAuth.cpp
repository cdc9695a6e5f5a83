#include "VeskViewAuth.h"

#include "DisplayText.h"
#include "LabelColumn.h"
#include "Messages.h"
#include "VeskEvent.h"

#include <Button.h>
#include <Font.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

const BRect kFrame(0, 0, 280, 330);
const float kWidth = 280;
const float kHeight = 330;
const float kLine = 24;

std::string
read_attribute(VeskEvent* event, const char* name)
{
	char buffer[128] = {};
	ssize_t read = event->ReadAttr(name, B_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	return read > 0 ? display_text(buffer, size_t(read), true) : std::string();
}

BTextControl*
disabled_control(
	BRect frame, const char* name, const char* label, const std::string& text, float divider)
{
	BTextControl* control = new BTextControl(
		frame, name, label, text.c_str(), nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	control->SetDivider(label_column(label, divider));
	control->SetEnabled(false);
	return control;
}

} // namespace

VeskViewAuth::VeskViewAuth(VeskEvent* event) :
	VeskViewBase(event, kFrame),
	fUIN(event->GetUINFrom())
{
	std::string nick, name, email;
	// The reason the requester gave, as it arrived (the file keeps it in its text).
	std::string given = display_text(event->Message().GetString("reason", ""));
	if (event->InitCheck() == B_OK) {
		nick = read_attribute(event, "META:nickname");
		name = read_attribute(event, "META:name");
		email = read_attribute(event, "META:email");
	} else {
		// The file could not be written: what the event keeps in memory.
		const BMessage& message = event->Message();
		nick = display_text(event->Nickname());
		name = display_text(
			(std::string(message.GetString("first", "")) + " " + message.GetString("last", ""))
				.c_str());
		email = display_text(message.GetString("email", ""));
	}
	char uin[16];
	snprintf(uin, sizeof(uin), "%ld", long(int32(fUIN)));

	BRect inset = Bounds().InsetByCopy(4, 4);
	float middle = floorf((inset.left + inset.right) / 2);
	float y = inset.top;
	BStringView* question = new BStringView(BRect(inset.left, y, inset.right, y + 15), "sView",
		"The user wishes to add you to their contact list.", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	// The sentence is shown whole: a smaller size where the plain one is too wide for the view.
	BFont font(be_plain_font);
	float width = font.StringWidth(question->Text());
	if (width > inset.Width())
		font.SetSize(floorf(font.Size() * inset.Width() / width));
	question->SetFont(&font);
	AddChild(question);
	y += 18;
	fNick = disabled_control(
		BRect(inset.left, y, middle - 2, y + kLine - 4), "Nick", "Nick:", nick, 28);
	AddChild(fNick);
	AddChild(
		disabled_control(BRect(middle + 2, y, inset.right, y + kLine - 4), "UIN", "UIN:", uin, 24));
	y += kLine;
	AddChild(disabled_control(
		BRect(inset.left, y, inset.right, y + kLine - 4), "fullname", "Full name:", name, 52));
	y += kLine;
	AddChild(disabled_control(
		BRect(inset.left, y, inset.right, y + kLine - 4), "email", "Email:", email, 52));
	y += kLine + 2;

	AddChild(new BStringView(BRect(inset.left, y, inset.right, y + 15), "givenlabel",
		"Their reason:", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
	y += 18;
	BRect givenFrame(inset.left + 1, y, inset.right - 1, y + 48 - 1);
	BTextView* givenText =
		new BTextView(givenFrame, "given", givenFrame.OffsetToCopy(0, 0).InsetByCopy(2, 2),
			B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	givenText->SetWordWrap(true);
	givenText->SetText(given.c_str());
	givenText->MakeEditable(false);
	AddChild(new BScrollView(
		"scrollgiven", givenText, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false, false));
	y = givenFrame.bottom + 6;
	AddChild(new BStringView(BRect(inset.left, y, inset.right, y + 15), "reasonlabel",
		"Your reason, if you deny:", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
	y += 18;

	BRect reasonFrame(inset.left + 1, y, inset.right - 1, y + 48 - 1);
	BTextView* reason =
		new BTextView(reasonFrame, "reason", reasonFrame.OffsetToCopy(0, 0).InsetByCopy(2, 2),
			B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	reason->SetText("no reason");
	AddChild(new BScrollView(
		"scrollreason", reason, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false, false));
	y = reasonFrame.bottom + 4;

	BMessage* grant = new BMessage(MSG_AUTH_GRANT);
	grant->AddInt32("uin", int32(fUIN));
	BMessage* deny = new BMessage(MSG_AUTH_DENY);
	deny->AddInt32("uin", int32(fUIN));
	deny->AddString("reason", "Never given...");
	fAuthorize = new BButton(BRect(inset.left, y, inset.left + 63, y + 31), "authorize",
		"Authorize", grant, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	AddChild(fAuthorize);
	fDeny = new BButton(BRect(inset.left + 64 + 16, y, inset.left + 64 + 16 + 63, y + 31), "deny",
		"Deny", deny, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	AddChild(fDeny);
}

VeskViewAuth::~VeskViewAuth()
{
}

void
VeskViewAuth::Answered()
{
	fAuthorize->SetEnabled(false);
	fDeny->SetEnabled(false);
}

bool
VeskViewAuth::IsAnswered() const
{
	return !fAuthorize->IsEnabled();
}

void
VeskViewAuth::AttachedToWindow()
{
	char title[256];
	snprintf(title, sizeof(title), "Authorisation Request - %s", fNick->Text());
	Window()->SetTitle(title);
	float minWidth, maxWidth, minHeight, maxHeight;
	Window()->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	Window()->SetSizeLimits(kWidth, maxWidth, kHeight, maxHeight);
	Window()->ResizeTo(kWidth, kHeight);
	VeskViewBase::AttachedToWindow();
	_TargetWindow(fAuthorize);
	_TargetWindow(fDeny);
}
