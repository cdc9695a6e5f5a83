/*
 * Builds the identity form, fills it from the stored settings and writes it back. Load brings the
 * stored UIN and password into fUIN and fPassword and from there into the fields. A save request
 * goes the other way: it checks the fields, copies them into the members, and Save then writes the
 * members, not the fields. Server announcements come from the browser as window messages, so once
 * the window runs its own thread changes the menu. The choice made there waits in fChosenServer,
 * which is empty while the current setting is marked.
 */
#include "VeskUserInfo.h"

#include "Messages.h"
#include "PassControl.h"
#include "VeskPreferences.h"
#include "VeskServerBrowser.h"

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <EscapeFilter.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TextControl.h>
#include <Trace.h>
#include <VeskLayout.h>
#include <View.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const BPrivate::TraceArea trace("UserInfo:\t");

const uint32 kMsgSave = 'Psav';
const uint32 kMsgCancel = 'Pcxl';
const uint32 kMsgText = 'txtM';
const uint32 kMsgServerChosen = 'Psrv';

// Only a starting frame: the constructor resizes the window to what the font needs and moves it to
// the stored place.
const BRect kWindowFrame(400, 300, 600, 445);
// The fallback handed to winLoad. Only its left, 280, and its top, 32, are used, as the size is
// computed.
const BRect kDefaultFrame(280, 32, 480, 177);

// Shown for a stored password whatever its length; the real text reaches the fields through
// SetActual.
const char* const kMasked = "********";

const rgb_color kViewColour = { 219, 219, 219, 255 };

} // namespace

VeskUserInfo::VeskUserInfo() :
	BWindow(kWindowFrame, "New/Change User Info", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE),
	fUINControl(nullptr),
	fPassword1(nullptr),
	fPassword2(nullptr),
	fServerField(nullptr),
	fServerMenu(nullptr),
	fCurrentServer(nullptr),
	fUIN(0)
{
	// Clears the ninth byte too, which stays the terminator behind a password of 8 characters.
	std::memset(fPassword, 0, sizeof(fPassword));
	// Held while the form is built and loaded; the Unlock before Show balances it.
	Lock();

	BRect bounds = Bounds();
	BView* view = new BView(bounds, "SMView", B_FOLLOW_ALL, B_WILL_DRAW);
	view->SetViewColor(kViewColour);
	AddChild(view);

	// A placeholder: the controls get their real frames from the layout below, once the font has
	// been measured.
	BRect none(0, 0, 0, 0);
	fUINControl = new BTextControl(none, "UIN", "ICQ UIN:", "", nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	view->AddChild(fUINControl);
	fPassword1 = new PassControl(none, "PW", "Password:", "", new BMessage(kMsgText));
	view->AddChild(fPassword1);
	fPassword2 = new PassControl(none, "CN", "Confirm password:", "", new BMessage(kMsgText));
	view->AddChild(fPassword2);

	fServerMenu = new BPopUpMenu("server");
	// Its message carries neither "name" nor "server". That is how _ServerChosen recognises a
	// return to the current setting, and why _ServerItem cannot take it for an announced server.
	// Load fills in the label.
	fCurrentServer = new BMenuItem("", new BMessage(kMsgServerChosen));
	fServerMenu->AddItem(fCurrentServer);
	fCurrentServer->SetMarked(true);
	fServerField = new BMenuField(none, "Server", "Server:", fServerMenu,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fServerField->SetViewColor(kViewColour);
	view->AddChild(fServerField);

	BButton* save = new BButton(none, "Save", "Save", new BMessage(kMsgSave),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	view->AddChild(save);
	save->SetTarget(this);
	SetDefaultButton(save);
	BButton* cancel = new BButton(none, "Cancel", "Cancel", new BMessage(kMsgCancel),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	view->AddChild(cancel);
	cancel->SetTarget(this);
	close_on_escape(this, kMsgCancel);

	// From the font: one label column, fields wide enough for an address and a port.
	VeskLayout layout(view);
	float inset = layout.Inset();
	float spacing = layout.Spacing();
	float divider = layout.LabelColumn({ "ICQ UIN:", "Password:", "Confirm password:", "Server:" });
	float serverWidth = layout.TextWidth("255.255.255.255:65535") + 2 * layout.LineHeight();
	std::vector<BButton*> buttons = { save, cancel };
	// The wider of the form and the button row decides. Frames include both edge pixels, hence the
	// - 1 here and in ResizeTo: with a width of 300 and an inset of 10 the column runs from 10 to
	// 309 and the window from 0 to 319, which leaves 10 pixels on either side.
	float width = std::max(divider + serverWidth, layout.ButtonsWidth(buttons));
	VeskColumn column(inset, inset + width - 1, inset, spacing);
	// The casts give the braced list one element type; it could not be deduced from a mix of
	// BTextControl and PassControl pointers.
	for (BTextControl* field : { fUINControl, static_cast<BTextControl*>(fPassword1),
			 static_cast<BTextControl*>(fPassword2) }) {
		field->SetDivider(divider);
		column.Add(field);
	}
	fServerField->SetDivider(divider);
	column.Add(fServerField);
	column.Skip(spacing);
	BRect row = column.Next(layout.ButtonsHeight(buttons));
	layout.PlaceButtons(buttons, row.right + 1, row.top);
	ResizeTo(width + 2 * inset - 1, column.Bottom() + inset);

	fUINControl->MakeFocus(true);

	{
		// The block ends this settings object before Load opens its own.
		VeskPreferences prefs(B_READ_ONLY);
		BRect frame = prefs.winLoad("UserInfo", kDefaultFrame);
		// Only the place is kept: the size is what the font needs.
		MoveTo(frame.left, frame.top);
	}

	// Needs the fields and fCurrentServer to exist. Although Load is virtual, a call from the
	// constructor runs this class's version, even for a derived object.
	Load();
	// Announced servers arrive as messages; without Avahi the menu keeps the current setting.
	fBrowser = std::make_unique<VeskServerBrowser>(BMessenger(this));
	// A server announced before Show is not lost: its message waits in the queue until the
	// window's thread starts.
	fBrowser->Start();
	Unlock();
	Show();
}

VeskUserInfo::~VeskUserInfo()
{
	// Before the window goes: the browser's thread sends to it.
	fBrowser.reset();
	std::memset(fPassword, 0, sizeof(fPassword));
}

void
VeskUserInfo::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgSave:
			_SaveRequested();
			break;
		case kMsgCancel:
			_Cancel();
			break;
		case VeskServerBrowser::kMsgServerFound:
			_ServerFound(message);
			break;
		case VeskServerBrowser::kMsgServerLost:
			_ServerLost(message);
			break;
		case kMsgServerChosen:
			_ServerChosen(message);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

void
VeskUserInfo::Save()
{
	VeskPreferences prefs(B_WRITE_ONLY);
	prefs.uidSave(fUIN, fPassword);
	// With no announced server chosen the stored setting is left alone, so the default address
	// that Load may show is not written as if the user had picked it.
	if (!fChosenServer.empty())
		prefs.SaveString("server", fChosenServer.c_str());
}

void
VeskUserInfo::Load()
{
	{
		VeskPreferences prefs(B_READ_ONLY);
		prefs.uidLoad(&fUIN, fPassword);
		// The setting as it is, or the address used when there is none.
		char server[B_PATH_NAME_LENGTH] = {};
		// A stored but empty string counts as no setting.
		if (prefs.LoadString("server", server, sizeof(server)) <= 0 || server[0] == '\0') {
			std::snprintf(server, sizeof(server), "%s:%u", kVeskDefaultServer,
				static_cast<unsigned>(kVeskDefaultServerPort));
		}
		fCurrentServer->SetLabel(server);
	}
	// Nothing stored yet: empty fields to fill in, not a UIN 0 and a password of asterisks.
	bool stored = fUIN != 0;
	// Room enough: the largest uint32, 4294967295, has 10 digits.
	char text[16] = "";
	if (stored)
		std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(fUIN));
	fUINControl->SetText(text);
	// The real password goes in beside the asterisks, so a save with untouched fields compares and
	// stores the loaded password, not the mask.
	fPassword1->SetActual(fPassword);
	fPassword2->SetActual(fPassword);
	fPassword1->SetText(stored ? kMasked : "");
	fPassword2->SetText(stored ? kMasked : "");
}

// The checks come before any change, so a refused entry leaves the members and the settings as
// they were. When either directory cannot be written, the old UIN and password return to the
// members and the window stays open.
void
VeskUserInfo::_SaveRequested()
{
	const char* password = fPassword1->actualText();
	if (std::strcmp(password, fPassword2->actualText()) != 0) {
		_Alert("nomatch", "Password and confirmation fields must match.\nPlease re-enter.");
		return;
	}
	// The settings and the login keep 8 characters; a longer entry would quietly become a
	// different password.
	if (std::strlen(password) > kMaxPassword) {
		_Alert("toolong",
			"The password is longer than 8 characters.\nICQ passwords have at "
			"most 8; please enter a shorter one.");
		return;
	}

	uint32 oldUIN = fUIN;
	uint32 newUIN = static_cast<uint32>(std::strtol(fUINControl->Text(), nullptr, 10));
	uint32 savedUIN = fUIN;
	char savedPassword[sizeof(fPassword)];
	std::memcpy(savedPassword, fPassword, sizeof(fPassword));
	fUIN = newUIN;
	// strncpy writes no terminator after a full 8 characters; the zeroed ninth byte supplies it.
	std::memset(fPassword, 0, sizeof(fPassword));
	std::strncpy(fPassword, password, kMaxPassword);

	char directory[B_PATH_NAME_LENGTH];
	// UIN 12345 gives the directory "Vesk-12345" under the settings root.
	std::snprintf(
		directory, sizeof(directory), "%s/Vesk-%lu", kVeskSettingsRoot, (unsigned long)newUIN);
	// The order matters: _SaveIn leaves Vesk_uin_dir at the directory it was given last, which has
	// to be the UIN's own. If the root fails, the second call is not made.
	if (!_SaveIn(kVeskSettingsRoot) || !_SaveIn(directory)) {
		fUIN = savedUIN;
		std::memcpy(fPassword, savedPassword, sizeof(fPassword));
		std::memset(savedPassword, 0, sizeof(savedPassword));
		return;
	}
	std::memset(savedPassword, 0, sizeof(savedPassword));

	// oldUIN was taken before fUIN was overwritten. A change of password or server alone asks for
	// no new list.
	if (newUIN != oldUIN) {
		BMessage list(MSG_NEW_CONTACT_LIST);
		// A UIN above 2147483647 travels as a negative number; a cast back to uint32 restores it.
		list.AddInt32("uin", static_cast<int32>(newUIN));
		be_app->PostMessage(&list);
	}
	// Called in the window's own thread, this deletes the window and does not return, so nothing
	// may follow it. _SaveIn has already stored the frame.
	Quit();
}

bool
VeskUserInfo::_SaveIn(const char* directory)
{
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", directory);
	trace("Saving prefs in Vesk directory --> '%s'\n", Vesk_uin_dir);
	status_t status;
	{
		VeskPreferences prefs(B_WRITE_ONLY);
		status = prefs.InitCheck();
		// Storing the frame doubles as the test that the settings can be written: Save reports no
		// result, so it runs only after this has succeeded.
		if (status == B_OK)
			status = prefs.winSave("UserInfo", Frame());
	}
	if (status != B_OK) {
		// The extra 128 bytes hold the fixed words around a path of full length.
		char text[B_PATH_NAME_LENGTH + 128];
		std::snprintf(text, sizeof(text),
			"Could not save the user information in\n'%s'.\nNothing was changed there.", directory);
		_Alert("Error", text);
		return false;
	}
	Save();
	return true;
}

// Drops the edits but keeps the window's place. The posted request is handled after this method
// returns and takes the normal way through QuitRequested, unlike the direct Quit after a save.
void
VeskUserInfo::_Cancel()
{
	{
		VeskPreferences prefs(B_WRITE_ONLY);
		prefs.winSave("UserInfo", Frame());
	}
	PostMessage(B_QUIT_REQUESTED);
}

void
VeskUserInfo::_Alert(const char* title, const char* text)
{
	// Go without an invoker waits for the button, so callers continue only after the user has
	// answered. The alert deletes itself.
	BAlert* alert = new BAlert(title, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}

// The item of the announced server of that name; nullptr when there is none.
BMenuItem*
VeskUserInfo::_ServerItem(const char* name)
{
	for (int32 i = 0; i < fServerMenu->CountItems(); i++) {
		BMenuItem* item = fServerMenu->ItemAt(i);
		BMessage* message = item->Message();
		const char* itemName = nullptr;
		if (item != fCurrentServer && message != nullptr
			&& message->FindString("name", &itemName) == B_OK && std::strcmp(itemName, name) == 0)
			return item;
	}
	return nullptr;
}

void
VeskUserInfo::_ServerFound(BMessage* message)
{
	const char* name = nullptr;
	const char* host = nullptr;
	int32 port = 0;
	// An incomplete announcement, or a port outside 1 to 65535, is dropped before anything is
	// allocated.
	if (message->FindString("name", &name) != B_OK || message->FindString("host", &host) != B_OK
		|| message->FindInt32("port", &port) != B_OK || port <= 0 || port > 65535)
		return;
	// Name "den", host "box" and port 4000 give the server "box:4000" and the label "den
	// (box:4000)".
	std::string server = std::string(host) + ":" + std::to_string(port);
	std::string label = std::string(name) + " (" + server + ")";

	// The item owns this message in both branches below; SetMessage also deletes the one it
	// replaces.
	BMessage* chosen = new BMessage(kMsgServerChosen);
	chosen->AddString("name", name);
	chosen->AddString("server", server.c_str());
	BMenuItem* item = _ServerItem(name);
	if (item == nullptr) {
		// In the order of their names, after the current setting.
		int32 index = 1;
		// Index 0 is the current setting and keeps its place. strcmp goes by bytes, so capitals
		// sort before small letters.
		while (index < fServerMenu->CountItems()
			&& std::strcmp(fServerMenu->ItemAt(index)->Label(), label.c_str()) < 0)
			index++;
		item = new BMenuItem(label.c_str(), chosen);
		fServerMenu->AddItem(item, index);
	} else {
		// Moved to another address: a choice of it follows.
		item->SetLabel(label.c_str());
		item->SetMessage(chosen);
		if (item->IsMarked())
			fChosenServer = server;
	}
	fServerField->Invalidate();
}

void
VeskUserInfo::_ServerLost(BMessage* message)
{
	const char* name = nullptr;
	if (message->FindString("name", &name) != B_OK)
		return;
	BMenuItem* item = _ServerItem(name);
	if (item == nullptr)
		return;
	// A server that went cannot be kept as the choice: back to the current setting.
	if (item->IsMarked()) {
		// The pop-up menu is in radio mode, so this takes the mark off the lost item. Marking
		// sends no message, hence the choice is cleared by hand.
		fCurrentServer->SetMarked(true);
		fChosenServer.clear();
	}
	fServerMenu->RemoveItem(item);
	// RemoveItem only detaches the item and leaves it to the caller; deleting it frees its message
	// too.
	delete item;
	fServerField->Invalidate();
}

void
VeskUserInfo::_ServerChosen(BMessage* message)
{
	const char* server = nullptr;
	// Only remembered here: Save stores it, and Cancel lets it go with the window.
	if (message->FindString("server", &server) == B_OK)
		fChosenServer = server;
	else
		fChosenServer.clear();
}
