/*
 * Lays out a received request to be added to someone's contact list: who asks, their reason, a
 * field for a refusal's reason and two answer buttons. The constructor takes the values from the
 * event's file attributes, or from the message in memory when the file is not usable, and places
 * the controls from top to bottom with a running y. The height worked out beforehand for the base
 * class has to match that layout. Once the view is attached, it fits the window to its minimum
 * size and directs the buttons' messages there. Whether the request was answered is kept only in
 * the buttons' enabled state.
 */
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
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

const float kWidth = 280;
const float kHeight = 240;
const char* const kQuestion = "The user wishes to add you to their contact list.";

// The question, three rows of fields, the requester's reason (a label and three lines), the
// refusal's (a label and four lines), the answers and the buttons, as the font needs them.
BRect
view_frame()
{
	// The sum follows the constructor's steps from top to bottom, so a row added or resized there
	// must change here too. With a line of 16, a field of 24, a button of 30 and a spacing of 8 it
	// comes to 353, which replaces the 240 of kHeight.
	VeskViewBase::Metrics metrics = VeskViewBase::EventMetrics();
	float rows = metrics.field + 4;
	float height = 2 * metrics.inset + metrics.line + 3 + 3 * rows + 2
		+ (metrics.line + 3 + 3 * metrics.line + 4 + 6) + (metrics.line + 3) + 4 * metrics.line + 4
		+ 4 + metrics.button + metrics.spacing + metrics.button + 4;
	// The widest of the fixed minimum, the question and the two button rows wins, so a larger font
	// widens the view instead of cutting a label.
	float width =
		std::max({ kWidth, 2 * metrics.inset + ceilf(be_plain_font->StringWidth(kQuestion)) + 1,
			2 * metrics.inset + VeskViewBase::ButtonRowWidth({ "Authorize", "Deny" }),
			2 * metrics.inset + VeskViewBase::ButtonRowWidth({ "Close", "Read Next - 99" }) });
	return BRect(0, 0, ceilf(width), ceilf(std::max(kHeight, height)));
}

std::string
read_attribute(VeskEvent* event, const char* name)
{
	char buffer[128] = {};
	// At most 127 bytes are read, so the zeroed buffer keeps its terminator and a longer value is
	// cut. A missing or empty attribute and a failed read all give an empty string.
	ssize_t read = event->ReadAttr(name, B_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	return read > 0 ? display_text(buffer, size_t(read), true) : std::string();
}

BTextControl*
disabled_control(
	BRect frame, const char* name, const char* label, const std::string& text, float divider)
{
	// The new control has no parent yet; the caller must add it to the view.
	BTextControl* control = new BTextControl(
		frame, name, label, text.c_str(), nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	control->SetDivider(label_column(label, divider));
	control->SetEnabled(false);
	return control;
}

} // namespace

VeskViewAuth::VeskViewAuth(VeskEvent* event) :
	VeskViewBase(event, view_frame()),
	fUIN(event->GetUINFrom())
{
	std::string nick, name, email;
	// The reason the requester gave, as it arrived (the file keeps it in its text).
	std::string given = display_text(event->Message().GetString("reason", ""));
	// The attributes can be read only when the event's file is usable. The reason above comes from
	// the message in either case.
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

	Metrics metrics = EventMetrics();
	// One row's step: the field's height and a gap of 4, which the frames below take off again
	// with "line - 4".
	float line = metrics.field + 4;
	BRect inset = Bounds().InsetByCopy(4, 4);
	float middle = floorf((inset.left + inset.right) / 2);
	float y = inset.top;
	// The view is wide enough for the whole sentence.
	BStringView* question = new BStringView(BRect(inset.left, y, inset.right, y + metrics.line - 1),
		"sView", kQuestion, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	AddChild(question);
	y += metrics.line + 3;
	fNick =
		disabled_control(BRect(inset.left, y, middle - 2, y + line - 4), "Nick", "Nick:", nick, 28);
	AddChild(fNick);
	AddChild(
		disabled_control(BRect(middle + 2, y, inset.right, y + line - 4), "UIN", "UIN:", uin, 24));
	y += line;
	AddChild(disabled_control(
		BRect(inset.left, y, inset.right, y + line - 4), "fullname", "Full name:", name, 52));
	y += line;
	AddChild(disabled_control(
		BRect(inset.left, y, inset.right, y + line - 4), "email", "Email:", email, 52));
	y += line + 2;

	AddChild(new BStringView(BRect(inset.left, y, inset.right, y + metrics.line - 1), "givenlabel",
		"Their reason:", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
	y += metrics.line + 3;
	// The text rectangle of a BTextView is in the view's own coordinates, hence the frame moved to
	// 0, 0 before it is inset.
	BRect givenFrame(inset.left + 1, y, inset.right - 1, y + 3 * metrics.line + 4 - 1);
	BTextView* givenText =
		new BTextView(givenFrame, "given", givenFrame.OffsetToCopy(0, 0).InsetByCopy(2, 2),
			B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	givenText->SetWordWrap(true);
	givenText->SetText(given.c_str());
	givenText->MakeEditable(false);
	AddChild(new BScrollView(
		"scrollgiven", givenText, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false, false));
	y = givenFrame.bottom + 6;
	AddChild(new BStringView(BRect(inset.left, y, inset.right, y + metrics.line - 1), "reasonlabel",
		"Your reason, if you deny:", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
	y += metrics.line + 3;

	BRect reasonFrame(inset.left + 1, y, inset.right - 1, y + 4 * metrics.line + 4 - 1);
	BTextView* reason =
		new BTextView(reasonFrame, "reason", reasonFrame.OffsetToCopy(0, 0).InsetByCopy(2, 2),
			B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	reason->SetText("no reason");
	AddChild(new BScrollView(
		"scrollreason", reason, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false, false));
	y = reasonFrame.bottom + 4;

	// Each button owns the message it is given, so the two answers need separate ones and neither
	// is deleted here.
	BMessage* grant = new BMessage(MSG_AUTH_GRANT);
	grant->AddInt32("uin", int32(fUIN));
	BMessage* deny = new BMessage(MSG_AUTH_DENY);
	deny->AddInt32("uin", int32(fUIN));
	deny->AddString("reason", "Never given...");
	fAuthorize = new BButton(BRect(inset.left, y, inset.left + 63, y + 31), "authorize",
		"Authorize", grant, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	AddChild(fAuthorize);
	fAuthorize->ResizeToPreferred();
	// Deny starts where Authorize ends, so Authorize must have its preferred size before this. The
	// right edge given here is provisional: ResizeToPreferred replaces it.
	fDeny = new BButton(
		BRect(fAuthorize->Frame().right + 1 + metrics.spacing, y, inset.left + 200, y + 31), "deny",
		"Deny", deny, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	AddChild(fDeny);
	fDeny->ResizeToPreferred();
	// The window's row after the answer's buttons, for Tab as for the eye.
	_PlaceButtons({ fClose, fNext });
}

VeskViewAuth::~VeskViewAuth()
{
}

void
VeskViewAuth::Answered()
{
	// Both go together, which is why IsAnswered needs to look at only one of them.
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
	// The limits come first, so that those of the view shown before cannot stop the resize. The
	// window then takes exactly this view's minimum, even if it was larger, and the base class
	// fits the view to the result. Window() is used here because fWindow is not set until that
	// base call.
	_LimitWindow(Window());
	Window()->ResizeTo(fMinimum.x, fMinimum.y);
	VeskViewBase::AttachedToWindow();
	_TargetWindow(fAuthorize);
	_TargetWindow(fDeny);
}
