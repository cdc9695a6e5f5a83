/*
 * Builds the search form and turns the fields of the selected mode into one request to the server.
 * The radio buttons and the Search button send messages to the window, where they set the mode or
 * start the search. Starting a search creates the results window first, because the server needs a
 * looper to reply to, then hands that window its identifier and closes this one. The window's
 * position is stored under "AU" and read back by the constructor.
 */
#include "VeskAUWindow.h"

#include "VeskCLWindow.h"
#include "VeskPreferences.h"
#include "VeskServer.h"

#include <Alert.h>
#include <Button.h>
#include <Message.h>
#include <RadioButton.h>
#include <Screen.h>
#include <TextControl.h>
#include <cstdlib>

namespace {

const uint32 kMsgByUIN = 'BAuU';
const uint32 kMsgByName = 'BAuN';
const uint32 kMsgByEmail = 'BAuE';
const uint32 kMsgSearch = 'BAuS';

const rgb_color kViewColour = { 219, 219, 219, 255 };

// Right edges are measured from the right edge W of the window's bounds.
const float kRightInset = 5;
const BRect kUINRadio(5, 20, 100, 40);
const float kUINFieldLeft = 110;
const BRect kNameRadio(5, 50, 110, 70);
const float kNameLeft = 20;
const float kNameDivider = 60;
const float kNickTop = 70, kNickBottom = 85;
const float kFirstTop = 90, kFirstBottom = 105;
const float kLastTop = 110, kLastBottom = 125;
const BRect kEmailRadio(5, 140, 100, 160);
const float kEmailFieldLeft = 110;
// Both edges of the button count from W: with W = 300 it runs from 230 to 295.
const float kSearchLeft = 70;
const float kSearchTop = 170, kSearchBottom = 190;

// The results window, placed from the screen's right edge R.
const float kResultsLeft = 525, kResultsRight = 125;
// On a screen whose right edge is 1023 the window spans 498 to 898 across and 100 to 250 down;
// VeskCLWindow passes this frame through its stored preferences before using it.
const float kResultsTop = 100, kResultsBottom = 250;

} // namespace

VeskAUWindow::VeskAUWindow(BRect frame, VeskServer* server) :
	BWindow(frame, "Search/Add Contact", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE),
	fServer(server),
	fMode(kByUIN)
{
	BRect bounds = Bounds();
	float right = bounds.right - kRightInset;
	fTopView = new BView(bounds, "AUView", B_FOLLOW_ALL, B_WILL_DRAW);
	fTopView->SetViewColor(kViewColour);
	AddChild(fTopView);

	BRadioButton* byUIN =
		new BRadioButton(kUINRadio, "UIN", "Search by UIN:", new BMessage(kMsgByUIN));
	fTopView->AddChild(byUIN);
	// SetValue() marks the button without sending its message, so the constructor calls _SetMode()
	// itself further down.
	byUIN->SetValue(B_CONTROL_ON);
	fUIN = new BTextControl(
		BRect(kUINFieldLeft, kUINRadio.top, right, kUINRadio.bottom), "UIN", nullptr, "", nullptr);
	fTopView->AddChild(fUIN);

	fTopView->AddChild(
		new BRadioButton(kNameRadio, "NAME", "Search by name:", new BMessage(kMsgByName)));

	// Each row holds the address of a member, so the loop both creates the control and stores it
	// where _SetMode() and _StartSearch() expect it.
	struct {
		BTextControl** field;
		const char* name;
		const char* label;
		float top;
		float bottom;
	} names[] = {
		{ &fNick, "NICK", "Nickname:", kNickTop, kNickBottom },
		{ &fFirst, "FIRST", "First name:", kFirstTop, kFirstBottom },
		{ &fLast, "LAST", "Last name:", kLastTop, kLastBottom },
	};

	for (auto& one : names) {
		*one.field = new BTextControl(
			BRect(kNameLeft, one.top, right, one.bottom), one.name, one.label, "", nullptr);
		(*one.field)->SetDivider(kNameDivider);
		fTopView->AddChild(*one.field);
	}

	fTopView->AddChild(
		new BRadioButton(kEmailRadio, "EMAIL", "Search by email:", new BMessage(kMsgByEmail)));
	fEmail = new BTextControl(BRect(kEmailFieldLeft, kEmailRadio.top, right, kEmailRadio.bottom),
		"EMAIL", nullptr, "", nullptr);
	fTopView->AddChild(fEmail);

	BButton* search =
		new BButton(BRect(bounds.right - kSearchLeft, kSearchTop, right, kSearchBottom), "search",
			"Search", new BMessage(kMsgSearch));
	fTopView->AddChild(search);
	SetDefaultButton(search);

	// _SetMode() touches all five text controls, so it has to come after the last of them is
	// created.
	_SetMode(kByUIN);
	Show();

	BRect stored;
	{
		VeskPreferences prefs(B_READ_ONLY);
		stored = prefs.winLoad("AU", Frame());
	}
	// Only the position is restored; the window is not resizable and keeps the size it was
	// constructed with.
	MoveTo(stored.left, stored.top);
}

void
VeskAUWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgByUIN:
			_SaveFrame();
			_SetMode(kByUIN);
			break;
		case kMsgByName:
			_SaveFrame();
			_SetMode(kByName);
			break;
		case kMsgByEmail:
			_SaveFrame();
			_SetMode(kByEmail);
			break;
		// The frame is saved here because a successful search ends in a direct Quit(), which does
		// not pass through QuitRequested().
		case kMsgSearch:
			_SaveFrame();
			_StartSearch();
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool
VeskAUWindow::QuitRequested()
{
	_SaveFrame();
	return true;
}

// Enables the fields of one mode and disables the rest. The field is enabled before it gets the
// focus, so that typing goes straight into it.
void
VeskAUWindow::_SetMode(int32 mode)
{
	fMode = mode;
	fUIN->SetEnabled(mode == kByUIN);
	fNick->SetEnabled(mode == kByName);
	fFirst->SetEnabled(mode == kByName);
	fLast->SetEnabled(mode == kByName);
	fEmail->SetEnabled(mode == kByEmail);
	switch (mode) {
		case kByUIN:
			fUIN->MakeFocus(true);
			break;
		case kByName:
			fNick->MakeFocus(true);
			break;
		case kByEmail:
			fEmail->MakeFocus(true);
			break;
	}
}

void
VeskAUWindow::_StartSearch()
{
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	VeskCLWindow* results = new VeskCLWindow(BRect(screen.right - kResultsLeft, kResultsTop,
												 screen.right - kResultsRight, kResultsBottom),
		fServer, 0);

	int32 id;
	// Only the active mode's fields are read: a nickname typed before switching to e-mail stays in
	// its disabled field and is not sent.
	switch (fMode) {
		case kByUIN:
			// Not a number: UIN 0, which finds nobody.
			id = fServer->SearchUIN(
				static_cast<uint32>(std::strtoul(fUIN->Text(), nullptr, 10)), results);
			break;
		case kByName:
			id = fServer->SearchUser(fNick->Text(), fFirst->Text(), fLast->Text(), "", results);
			break;
		default:
			id = fServer->SearchUser("", "", "", fEmail->Text(), results);
			break;
	}
	if (id < 0) {
		// Every slot is taken by searches still open: nothing was asked, so nothing will
		// arrive; the user may try again once one of them is closed.
		if (results->Lock())
			results->Quit();
		BAlert* alert = new BAlert("Search",
			"Too many searches are open.\nClose a search results window and try again.", "OK",
			nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
		alert->Go();
		return;
	}
	// The cast comes after the check for a negative result, since -1 would turn into 65535, the
	// value of kNoSearch.
	results->SetSearchID(static_cast<uint16>(id));
	// Called from the window's own thread, Quit() destroys the window and does not return, so
	// nothing may follow it.
	Quit();
}

void
VeskAUWindow::_SaveFrame()
{
	VeskPreferences prefs(B_WRITE_ONLY);
	prefs.winSave("AU", Frame());
}
