/*
 * A form whose radio buttons pick one of three kinds of search, with only the picked kind's fields
 * open for typing. The constructor attaches the controls, measures them in the current font,
 * places them and sizes the window to fit. Button messages come to MessageReceived, which stores
 * the frame before it changes mode or searches. _StartSearch has to make the results window before
 * it asks the server, because the answers go there; the search's identifier is handed over
 * afterwards.
 */
#include "VeskAUWindow.h"

#include "VeskCLWindow.h"
#include "VeskPreferences.h"
#include "VeskServer.h"

#include <Alert.h>
#include <Button.h>
#include <EscapeFilter.h>
#include <Message.h>
#include <RadioButton.h>
#include <Screen.h>
#include <TextControl.h>
#include <VeskLayout.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const uint32 kMsgByUIN = 'BAuU';
const uint32 kMsgByName = 'BAuN';
const uint32 kMsgByEmail = 'BAuE';
const uint32 kMsgSearch = 'BAuS';

const rgb_color kViewColour = { 219, 219, 219, 255 };

// The results window, placed from the screen's right edge R.
const float kResultsLeft = 525, kResultsRight = 125;
const float kResultsTop = 100, kResultsBottom = 250;

} // namespace

VeskAUWindow::VeskAUWindow(BRect frame, VeskServer* server) :
	BWindow(frame, "Search/Add Contact", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE),
	fServer(server),
	fMode(kByUIN)
{
	fTopView = new BView(Bounds(), "AUView", B_FOLLOW_ALL, B_WILL_DRAW);
	fTopView->SetViewColor(kViewColour);
	AddChild(fTopView);

	// Empty frames will do here: sizes and places come from the layout below, once the controls
	// are attached and can be measured.
	BRect none(0, 0, 0, 0);
	BRadioButton* byUIN = new BRadioButton(none, "UIN", "Search by UIN:", new BMessage(kMsgByUIN));
	fTopView->AddChild(byUIN);
	// Must agree with _SetMode(kByUIN) further down. The three radio buttons share one parent,
	// which is what makes them switch each other off.
	byUIN->SetValue(B_CONTROL_ON);
	fUIN = new BTextControl(none, "UIN", nullptr, "", nullptr);
	fTopView->AddChild(fUIN);

	BRadioButton* byName =
		new BRadioButton(none, "NAME", "Search by name:", new BMessage(kMsgByName));
	fTopView->AddChild(byName);

	// Serves both the creation of the name fields and their layout; the pointers to the members
	// let the first loop fill them in.
	struct {
		BTextControl** field;
		const char* name;
		const char* label;
	} names[] = {
		{ &fNick, "NICK", "Nickname:" },
		{ &fFirst, "FIRST", "First name:" },
		{ &fLast, "LAST", "Last name:" },
	};

	for (auto& one : names) {
		*one.field = new BTextControl(none, one.name, one.label, "", nullptr);
		fTopView->AddChild(*one.field);
	}

	BRadioButton* byEmail =
		new BRadioButton(none, "EMAIL", "Search by email:", new BMessage(kMsgByEmail));
	fTopView->AddChild(byEmail);
	fEmail = new BTextControl(none, "EMAIL", nullptr, "", nullptr);
	fTopView->AddChild(fEmail);

	BButton* search = new BButton(none, "search", "Search", new BMessage(kMsgSearch));
	fTopView->AddChild(search);
	SetDefaultButton(search);
	close_on_escape(this, B_QUIT_REQUESTED);

	// Laid out from the font: the radio buttons' column, the names indented under theirs.
	VeskLayout layout(fTopView);
	float inset = layout.Inset();
	float spacing = layout.Spacing();
	// Only these two share a row with a text field; byName has a row to itself and counts just
	// towards the total width.
	float radioColumn =
		std::max(VeskLayout::PreferredWidth(byUIN), VeskLayout::PreferredWidth(byEmail)) + spacing;
	float indent = layout.LineHeight();
	float divider = layout.LabelColumn({ "Nickname:", "First name:", "Last name:" });
	float field = layout.TextWidth("someone@example.org");
	float width = std::max({ radioColumn + field, VeskLayout::PreferredWidth(byName),
		indent + divider + field, layout.ButtonsWidth({ search }) });
	float fieldHeight = VeskLayout::PreferredHeight(fUIN);
	float rowHeight = std::max(VeskLayout::PreferredHeight(byUIN), fieldHeight);

	VeskColumn column(inset, inset + width - 1, inset, spacing);

	// Centres a button and its field in one row: a button 18 high in a row of 25 starts floor(3.5)
	// = 3 down. The field's right edge lands on row.right.
	auto placeMode = [&](BRadioButton* radio, BTextControl* text) {
		BRect row = column.Next(rowHeight);
		float radioHeight = VeskLayout::PreferredHeight(radio);
		radio->MoveTo(row.left, row.top + floorf((rowHeight - radioHeight) / 2));
		radio->ResizeTo(radioColumn - spacing - 1, radioHeight - 1);
		text->MoveTo(row.left + radioColumn, row.top + floorf((rowHeight - fieldHeight) / 2));
		text->ResizeTo(row.right - row.left - radioColumn, fieldHeight - 1);
	};
	placeMode(byUIN, fUIN);
	column.Add(byName);
	for (auto& one : names) {
		(*one.field)->SetDivider(divider);
		column.Add(*one.field, indent);
	}
	placeMode(byEmail, fEmail);
	column.Skip(spacing);
	BRect buttons = column.Next(layout.ButtonsHeight({ search }));
	layout.PlaceButtons({ search }, buttons.right + 1, buttons.top);
	// ResizeTo takes one less than the pixel count: a content width of 300 with insets of 10 gives
	// 319, a window 320 pixels wide.
	ResizeTo(width + 2 * inset - 1, column.Bottom() + inset);

	// Comes after the fields are attached, since it enables or disables all five and gives one the
	// focus.
	_SetMode(kByUIN);
	Show();

	BRect stored;
	{
		VeskPreferences prefs(B_READ_ONLY);
		stored = prefs.winLoad("AU", Frame());
	}
	// Only the position is restored; the size stays what the layout worked out.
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
	// On a screen 1024 wide, right is 1023 and the window is proposed from 498 to 898. The results
	// window prefers its own stored frame and widens to what its layout needs.
	VeskCLWindow* results = new VeskCLWindow(BRect(screen.right - kResultsLeft, kResultsTop,
												 screen.right - kResultsRight, kResultsBottom),
		fServer, 0);

	int32 id;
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
	// The identifier is held as int32 so that a refusal stays apart from the 16-bit identifiers:
	// narrowed first, -1 would read as 65535. Quit() is called on the results window directly,
	// because a quit request would make it ask about closing without adding contacts.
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
	results->SetSearchID(static_cast<uint16>(id));
	// Last, because Quit() deletes this window and does not return. It also skips QuitRequested(),
	// which is why the search message saves the frame itself.
	Quit();
}

void
VeskAUWindow::_SaveFrame()
{
	VeskPreferences prefs(B_WRITE_ONLY);
	prefs.winSave("AU", Frame());
}
