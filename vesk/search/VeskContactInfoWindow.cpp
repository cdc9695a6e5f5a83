/*
 * The constructor builds the fields, sends the request and only then shows the window; the answer
 * comes back through MessageReceived. fSearchID holds the open search, or -1 when there is none. A
 * hit, the end of the search and closing the window all go through _End, which gives the search
 * back once however many of them happen.
 */
#include "VeskContactInfoWindow.h"

#include "Messages.h"
#include "VeskServer.h"

#include <Button.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <cstdio>

namespace {

const uint32 kMsgClose = 'CIcl';
const rgb_color kViewColour = { 219, 219, 219, 255 };
const float kFieldHeight = 20;
const float kFieldGap = 6;

const char* const kWaiting = "Asking the server\xE2\x80\xA6";
const char* const kFound = "Details from the server.";
const char* const kNotFound = "The server has no details for this user.";
const char* const kBusy = "The server is busy with other searches; try again later.";

} // namespace

VeskContactInfoWindow::VeskContactInfoWindow(
	BRect frame, VeskServer* server, uint32 uin, const char* name) :
	BWindow(frame, "Contact Info", B_TITLED_WINDOW, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fServer(server),
	fSearchID(-1),
	fFound(false),
	fStatus(nullptr)
{
	// A longer title is cut to fit, and a null name leaves the part after the dash empty.
	char title[256];
	snprintf(title, sizeof(title), "Contact Info - %s", name != nullptr ? name : "");
	SetTitle(title);

	BView* background = new BView(Bounds(), "background", B_FOLLOW_ALL, B_WILL_DRAW);
	background->SetViewColor(kViewColour);
	AddChild(background);

	// The first string is the view's name, by which _Found and FieldText look the field up.
	// "nick", "first", "last" and "email" are also the names of the strings in the server's
	// message, so a change here has to be made there too.
	const char* const fields[][2] = {
		{ "uin", "UIN:" },
		{ "nick", "Nickname:" },
		{ "first", "First name:" },
		{ "last", "Last name:" },
		{ "email", "E-mail:" },
		{ "auth", "Authorisation:" },
	};
	// Rows are 26 apart: the six fields start at 10, 36 and so on to 140, which leaves the status
	// line at 166.
	float top = 10;
	for (const auto& field : fields) {
		_AddField(background, top, field[0], field[1]);
		top += kFieldHeight + kFieldGap;
	}
	char number[16];
	snprintf(number, sizeof(number), "%lu", static_cast<unsigned long>(uin));
	static_cast<BTextControl*>(FindView("uin"))->SetText(number);

	BRect bounds = background->Bounds();
	fStatus = new BStringView(BRect(10, top, bounds.right - 10, top + 16), "status", kWaiting,
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	background->AddChild(fStatus);

	BButton* close = new BButton(BRect(0, 0, 79, 23), "Close", "Close", new BMessage(kMsgClose),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	// Resized before it is moved, since the position is reckoned back from the button's final
	// size.
	close->ResizeToPreferred();
	close->MoveTo(
		bounds.right - 10 - close->Bounds().Width(), bounds.bottom - 10 - close->Bounds().Height());
	background->AddChild(close);
	SetDefaultButton(close);

	// Asked before Show(), which starts the window's message loop: an early answer waits in the
	// queue until fSearchID is set.
	if (fServer != nullptr)
		fSearchID = fServer->SearchUIN(uin, this);
	if (fSearchID < 0)
		fStatus->SetText(fServer != nullptr ? kBusy : kNotFound);
	Show();
}

BTextControl*
VeskContactInfoWindow::_AddField(BView* parent, float top, const char* name, const char* label)
{
	BRect bounds = parent->Bounds();
	BTextControl* field = new BTextControl(BRect(10, top, bounds.right - 10, top + kFieldHeight),
		name, label, "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	// The same label is measured for each field, so that all the texts start at one x.
	field->SetDivider(field->StringWidth("Authorisation:") + 10);
	parent->AddChild(field);
	// Read-only, but the text can still be selected and copied; after attaching, which makes
	// an enabled field editable.
	field->TextView()->MakeEditable(false);
	return field;
}

void
VeskContactInfoWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_SEARCH_USER_FOUND:
			_Found(message);
			break;
		case MSG_SEARCH_END:
			// An end that follows a hit must not replace the "found" line.
			if (!fFound)
				fStatus->SetText(kNotFound);
			_End();
			break;
		case kMsgClose:
			// Goes through QuitRequested(), as the close box does, so that the search is ended; a
			// direct Quit() would leave it open.
			PostMessage(B_QUIT_REQUESTED);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

void
VeskContactInfoWindow::_Found(BMessage* message)
{
	fFound = true;
	for (const char* name : { "nick", "first", "last", "email" })
		static_cast<BTextControl*>(FindView(name))->SetText(message->GetString(name, ""));
	// A message without the flag counts as "Required".
	static_cast<BTextControl*>(FindView("auth"))
		->SetText(message->GetBool("allow", false) ? "Not required" : "Required");
	fStatus->SetText(kFound);
	// One user per UIN: the search is done.
	_End();
}

// Resetting to -1 makes a second call do nothing. Without it, closing the window after a hit would
// end a search under an identifier this window no longer holds.
void
VeskContactInfoWindow::_End()
{
	if (fSearchID >= 0 && fServer != nullptr)
		fServer->EndSearch(static_cast<uint16>(fSearchID));
	fSearchID = -1;
}

bool
VeskContactInfoWindow::QuitRequested()
{
	_End();
	return true;
}

// Null for an unknown name and also for a view that is no text control, such as "status". The text
// belongs to the field and holds only until the field changes.
const char*
VeskContactInfoWindow::FieldText(const char* name) const
{
	BTextControl* field = dynamic_cast<BTextControl*>(FindView(name));
	return field != nullptr ? field->Text() : nullptr;
}

const char*
VeskContactInfoWindow::StatusText() const
{
	return fStatus->Text();
}
