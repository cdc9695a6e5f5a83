/*
 * Hits arrive as messages and become list rows; the user then adds one of them or closes the
 * window. The search stays open at the server while the window shows hits, and _EndSearch gives it
 * back when there were none, when a contact is added or when closing is confirmed. That call uses
 * fSearchID, so whoever starts the search must hand over its identifier with SetSearchID. The
 * closing paths inside the class call Quit() directly, which does not pass through QuitRequested
 * and so asks nothing more.
 */
#include "VeskCLWindow.h"

#include "Messages.h"
#include "VeskContactItem.h"
#include "VeskContactStore.h"
#include "VeskPreferences.h"
#include "VeskServer.h"

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <EscapeFilter.h>
#include <ListView.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <VeskLayout.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const uint32 kMsgAdd = 'Aadd';
const uint32 kMsgCancel = 'Acxl';

const rgb_color kViewColour = { 219, 219, 219, 255 };

// Go() without an invoker waits for the answer, so the calling window's thread stands still and
// its further messages queue up until the alert is dismissed.
void
show_alert(const char* title, const char* text, const char* button)
{
	BAlert* alert =
		new BAlert(title, text, button, nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}

} // namespace

VeskCLWindow::VeskCLWindow(BRect frame, VeskServer* server, uint16 searchID) :
	BWindow(frame, "Search Results", B_TITLED_WINDOW, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fTopView(nullptr),
	fAddButton(nullptr),
	fCancelButton(nullptr),
	fServer(server),
	fReason(nullptr),
	fResults(nullptr),
	fSearchID(searchID),
	fHits(0)
{
	{
		VeskPreferences prefs(B_READ_ONLY);
		frame = prefs.winLoad("CL", frame);
	}
	// Only the position for now: the stored size is applied at the end, once the smallest workable
	// size is known.
	MoveTo(frame.left, frame.top);

	BRect none(0, 0, 0, 0);
	fTopView = new BView(Bounds(), "SMView", B_FOLLOW_ALL, B_WILL_DRAW);
	fTopView->SetViewColor(kViewColour);
	AddChild(fTopView);
	fReason = new BTextControl(
		none, "Reason", "Reason:", "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	fAddButton =
		new BButton(none, "Add", "Add", new BMessage(kMsgAdd), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	fCancelButton = new BButton(
		none, "Cancel", "Cancel", new BMessage(kMsgCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);

	// From the font: the list at least one full row wide and a few rows high, the reason and the
	// buttons under it. Laid out at the smallest size, then grown to the stored one.
	VeskLayout layout(fTopView);
	float inset = layout.Inset();
	float spacing = layout.Spacing();
	std::vector<BButton*> buttons = { fAddButton, fCancelButton };
	float listWidth = VeskContactItem::RowWidth(fTopView) + B_V_SCROLL_BAR_WIDTH + 4;
	float width = std::max(listWidth, layout.ButtonsWidth(buttons)) + 2 * inset;
	fReason->SetDivider(layout.LabelColumn({ "Reason:" }));
	float reasonHeight = VeskLayout::PreferredHeight(fReason);
	float buttonHeight = layout.ButtonsHeight(buttons);
	// Four lines of text plus the scroll view's border, 2 above and 2 below. With a line height of
	// 15 that is 64, and with an inset of 10 the list below runs from 12 to 71, which is 60 pixels
	// or four lines.
	float listHeight = 4 * layout.LineHeight() + 4;
	float height = inset + listHeight + spacing + reasonHeight + spacing + buttonHeight + inset;
	ResizeTo(width - 1, height - 1);

	// The scroll view fits the list into its frame as it is made.
	fResults = new BListView(BRect(inset + 2, inset + 2, width - inset - B_V_SCROLL_BAR_WIDTH - 4,
								 inset + listHeight - 3),
		"matches", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
	fTopView->AddChild(
		new BScrollView("clScroll", fResults, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
	// Attached first: the field lays its text view out as it is resized.
	fTopView->AddChild(fReason);
	fReason->MoveTo(inset, inset + listHeight + spacing);
	fReason->ResizeTo(width - 2 * inset - 1, reasonHeight - 1);
	layout.PlaceButtons(buttons, width - inset, height - inset - buttonHeight);
	fTopView->AddChild(fAddButton);
	fAddButton->SetTarget(this);
	SetDefaultButton(fAddButton);
	fTopView->AddChild(fCancelButton);
	fCancelButton->SetTarget(this);
	// Passes kMsgCancel and not B_QUIT_REQUESTED, so that this takes the Cancel button's path,
	// which stores the frame before it asks.
	close_on_escape(this, kMsgCancel);
	SetSizeLimits(width - 1, 10240, height - 1, 10240);

	// A stored frame smaller than the current font needs is raised to the minimum. The follow
	// flags spread the growth: the list takes up both directions, the reason field widens, and the
	// buttons keep to the bottom right corner.
	ResizeTo(std::max(frame.Width(), width - 1), std::max(frame.Height(), height - 1));
	Show();
}

// Rows are taken from the last down, so the indexes still to be visited do not shift.
VeskCLWindow::~VeskCLWindow()
{
	// The list does not own its rows.
	for (int32 i = fResults->CountItems() - 1; i >= 0; i--)
		delete fResults->RemoveItem(i);
}

void
VeskCLWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_SEARCH_USER_FOUND:
			_UserFound(message);
			break;
		case MSG_SEARCH_END:
			_SearchEnd(message);
			break;
		case kMsgAdd:
			_Add();
			break;
		case kMsgCancel:
			_Cancel();
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool
VeskCLWindow::QuitRequested()
{
	return _ConfirmClose();
}

void
VeskCLWindow::SetSearchID(uint16 id)
{
	// Called from the search window's thread while hits may already be arriving here.
	if (Lock()) {
		fSearchID = id;
		Unlock();
	}
}

void
VeskCLWindow::_UserFound(BMessage* message)
{
	fHits++;
	fResults->AddItem(new VeskContactItem(message->FindInt32("uin"), message->FindString("nick"),
		message->FindString("first"), message->FindString("last"), message->FindString("email"),
		message->FindBool("allow")));
	// The fortieth hit is the first to warn. Its row is already in the list by then.
	if (fHits >= kTooManyHits) {
		show_alert("Warning!",
			"The search has generated too many hits (displaying 40), try to be more specific "
			"next time.",
			"OK");
	}
}

void
VeskCLWindow::_SearchEnd(BMessage* message)
{
	// With hits listed the window stays open for a choice, and so does the search; _Add or
	// _ConfirmClose ends it later.
	if (fHits > 0)
		return;
	// The end names its search: an end that comes before the search window has handed over the
	// identifier still frees the right slot.
	int16 id;
	if (message->FindInt16("search", &id) == B_OK)
		fSearchID = static_cast<uint16>(id);
	show_alert("Search", "No users found!", "OK");
	_EndSearch();
	Quit();
}

// The checks come first and return with the window and its search untouched, so the user can
// correct the choice or the reason and press Add again. Only after the last check is the search
// ended and the server asked.
void
VeskCLWindow::_Add()
{
	_SaveFrame();
	// With no row selected the index is negative and ItemAt answers null, which the cast passes
	// on.
	VeskContactItem* item =
		dynamic_cast<VeskContactItem*>(fResults->ItemAt(fResults->CurrentSelection()));
	if (item == nullptr) {
		show_alert("Add", "Choose a user from the list first.", "OK");
		return;
	}
	// Read from the contact files, as the list itself was: a second file of one UIN would
	// show the contact twice.
	VeskContactStore contacts;
	contacts.Load();
	if (contacts.IndexOfContact(static_cast<uint32>(item->uin)) >= 0) {
		char text[512];
		std::snprintf(text, sizeof(text), "%s (%ld) is already in your contact list.",
			item->nick[0] != '\0' ? item->nick : item->first, static_cast<long>(item->uin));
		show_alert("Already listed", text, "OK");
		return;
	}

	// Large enough for both names: each holds at most 49 bytes and a NUL, so with the space
	// between them the longest result takes 100 of the 101 bytes.
	char name[2 * kContactTextSize + 1];
	std::snprintf(name, sizeof(name), "%s %s", item->first, item->last);
	const char* reason = fReason->Text();
	if (!item->allow && (reason == nullptr || reason[0] == '\0')) {
		show_alert("ok", "Please enter a reason to add this user to your contact list.", "OK");
		fReason->MakeFocus(true);
		return;
	}

	_EndSearch();
	if (item->allow) {
		fServer->AddContact(static_cast<uint32>(item->uin));
		show_alert("ok", "User Added to Contact List", "OK");
	} else
		fServer->RequestToAdd(static_cast<uint32>(item->uin), reason);

	// The application is told in both cases; "auth" is false while the user's authorisation is
	// still awaited. The message copies the strings, which matters because Quit() leads to the
	// destructor that deletes item.
	BMessage add(MSG_ADD_TO_CONTACT_LIST);
	add.AddString("name", name);
	add.AddInt32("uin", item->uin);
	add.AddString("email", item->email);
	add.AddString("nick", item->nick);
	add.AddBool("auth", item->allow);
	be_app->PostMessage(&add);
	Quit();
}

void
VeskCLWindow::_Cancel()
{
	_SaveFrame();
	if (_ConfirmClose())
		Quit();
}

bool
VeskCLWindow::_ConfirmClose()
{
	BAlert* alert = new BAlert("Warning!", "Quit without adding any contacts?", "Yes", "No",
		nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Go() answers the index of the button, and "Yes" is 0. Another answer leaves the search open.
	if (alert->Go() != 0)
		return false;
	_EndSearch();
	return true;
}

void
VeskCLWindow::_SaveFrame()
{
	VeskPreferences prefs(B_WRITE_ONLY);
	prefs.winSave("CL", Frame());
}

// Not called when the search window discards a results window whose request was refused: fSearchID
// is then still the 0 it was made with and names no search of its own.
void
VeskCLWindow::_EndSearch()
{
	fServer->EndSearch(fSearchID);
}
