/*
 * Lays out the main window from the menu font, then handles list swaps, moves, status marks and
 * quitting. The menu bar is at the top, the status view with its menu field at the bottom, and
 * fMainView takes the space between. The contact list is not created here: its scroll view arrives
 * as a pointer in MSG_SWAP_LIST_VIEW and replaces the one before. The constructor works out
 * fMinWidth and fMinHeight, and each swap that brings a list uses them as the floor for its new
 * size limits.
 */
#include "VeskWindow.h"

#include "Messages.h"
#include "VeskList.h"
#include "VeskPreferences.h"
#include "VeskView.h"

#include <Application.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>
#include <ScrollView.h>
#include <StringView.h>
#include <Trace.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const BPrivate::TraceArea trace("Window:\t");

// The longest lines the status line is given (a lost server with the longest wait before the
// next login): the window is never narrower than they are.
const char* const kLongestStatusTexts[] = {
	"Server ended the session! Logging in again in 300 s...",
	"Server not responding! Logging in again in 300 s...",
	"Sending Messages (999 left)...",
};

// One text line in whole: an ascent of 11, a descent of 3 and a leading of 1 give 16.
float
font_line_height(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	return height.ascent + height.descent + height.leading + 1;
}

} // namespace

VeskWindow::VeskWindow(BRect frame, uint32 workspaces) :
	BWindow(frame, "MyVesk ß.45", B_DOCUMENT_WINDOW, 0, workspaces),
	fMainView(nullptr),
	fStatusMenu(nullptr),
	fStatusView(nullptr),
	fOnlineItem(nullptr),
	fOfflineItem(nullptr),
	fMenuBar(nullptr)
{
	{
		VeskPreferences prefs(B_READ_ONLY);
		frame = prefs.winLoad("main", frame);
	}
	// Done before any view exists, so the Bounds taken next already have the restored size and the
	// views are laid out for it.
	MoveTo(frame.left, frame.top);
	ResizeTo(frame.Width(), frame.Height());

	BRect bounds = Bounds();
	// The height of 15 is provisional: the bar resizes itself to fit its items, so the code
	// further down reads its Frame instead.
	fMenuBar = new BMenuBar(BRect(bounds.left, 0, bounds.right, 15), "VeskMenuBar",
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
	BMenu* menu = new BMenu("Vesk v.45", B_ITEMS_IN_COLUMN);
	menu->AddItem(new BMenuItem("Search/Add Contact", new BMessage(MSG_SEARCH_ADD), 'F'));
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("User Info", new BMessage(MSG_USER_INFO)));
	menu->AddItem(new BMenuItem("Preferences", new BMessage(MSG_PREFERENCES), ','));
	menu->AddSeparatorItem();
	BMenuItem* quit = new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q');
	menu->AddItem(quit);
	// The application acts on the commands; Quit closes this window first, which saves its frame.
	menu->SetTargetForItems(be_app);
	// Has to follow SetTargetForItems, which would point this item at the application as well.
	quit->SetTarget(this);
	fMenuBar->AddItem(menu);
	AddChild(fMenuBar);

	fStatusMenu = new BMenu("Status", B_ITEMS_IN_COLUMN);
	fOfflineItem = new BMenuItem("Offline", new BMessage(MSG_STATUS_OFFLINE));
	fOnlineItem = new BMenuItem("Online/Available", new BMessage(MSG_STATUS_ONLINE));
	fStatusMenu->AddItem(fOfflineItem);
	fStatusMenu->AddItem(fOnlineItem);
	fStatusMenu->AddItem(new BMenuItem("Free For Chat", new BMessage(MSG_STATUS_FREE_FOR_CHAT)));
	fStatusMenu->AddItem(new BMenuItem("Away", new BMessage(MSG_STATUS_AWAY)));
	fStatusMenu->AddItem(new BMenuItem("Extended Away", new BMessage(MSG_STATUS_EXTENDED_AWAY)));
	fStatusMenu->AddItem(new BMenuItem("Occupied", new BMessage(MSG_STATUS_OCCUPIED)));
	fStatusMenu->AddItem(new BMenuItem("Do Not Disturb", new BMessage(MSG_STATUS_DND)));
	fStatusMenu->AddItem(new BMenuItem("Invisible", new BMessage(MSG_STATUS_INVISIBLE)));
	fStatusMenu->AddItem(new BMenuItem("Test IT...", new BMessage(MSG_TEST)));
	// Reaches only the items already in the menu, so it comes after the last AddItem.
	fStatusMenu->SetTargetForItems(be_app);
	// Offline is the starting state. With the two modes set below, marking an item unmarks the
	// others and puts its name in the field, which MarkStatusItem relies on.
	fOfflineItem->SetMarked(true);
	fStatusMenu->SetLabelFromMarked(true);
	fStatusMenu->SetRadioMode(true);

	BFont menuFont;
	fMenuBar->GetFont(&menuFont);
	float h = font_line_height(menuFont);
	trace("fontheight = %g\n", h);

	// Two lines and 12 more: with h at 16 the view is 44 high, of which the menu field takes 28
	// and leaves 16 for the text.
	fStatusView = new BStringView(
		BRect(bounds.left, bounds.bottom - (2 * h + 12), bounds.right, bounds.bottom), "statustext",
		"The status bar..", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	AddChild(fStatusView);

	// The Status field spans the window, above the status text.
	BRect statusBounds = fStatusView->Bounds();
	BMenuField* field =
		new BMenuField(BRect(statusBounds.left, 0, statusBounds.right, h + 12), "VeskStatus", "",
			fStatusMenu, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	// The field has no label, so its menu starts at the left edge.
	field->SetDivider(0);
	fStatusView->AddChild(field);

	fMinWidth = 0;
	for (const char* text : kLongestStatusTexts)
		fMinWidth = std::max(fMinWidth, ceilf(fStatusView->StringWidth(text)) + 1);
	// Menu bar, status view and four lines of list. With h at 16 and a bar height of 20 that is 21
	// + 44 + 64 = 129. The limit is set one lower because a frame's height is one less than its
	// count of pixel rows.
	fMinHeight = fMenuBar->Frame().Height() + 1 + 2 * h + 12 + 4 * h;

	BRect bar = fMenuBar->Frame();
	fMainView = new VeskView(
		BRect(bounds.left, bar.bottom - bar.top + 1, bounds.right, bounds.bottom - (2 * h + 12)),
		"VeskView");
	AddChild(fMainView);
	// Last, so that every view follows the window to its smallest size.
	SetSizeLimits(fMinWidth - 1, 10240, fMinHeight - 1, 10240);
}

void
VeskWindow::MessageReceived(BMessage* message)
{
	if (message->what == MSG_SWAP_LIST_VIEW)
		_SwapListView(message);
	else
		BWindow::MessageReceived(message);
	// Draws what the message has made invalid at once, instead of waiting for the update's turn in
	// the queue.
	UpdateIfNeeded();
}

bool
VeskWindow::QuitRequested()
{
	trace("quit requested\n");
	{
		VeskPreferences prefs(B_READ_WRITE);
		prefs.winSave("main", Frame());
	}
	// Closing this window asks the whole application to quit. The request is posted, so this
	// thread does not wait for it and can go on to close the window.
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// Returns 0, 0 for a frame that fits. A frame from 700, 100 to 900, 400 on a screen from 0, 0 to
// 799, 599 has its outer right edge at 905, so the result is -106, 0 and the window's left moves
// to 594.
BPoint
VeskWindow::KeepOnScreenOffset(BRect frame, BRect screen)
{
	// The border and the title tab lie outside the frame.
	BRect outer(frame.left - 5, frame.top - 24, frame.right + 5, frame.bottom + 5);
	float dx = 0;
	float dy = 0;
	if (screen.right < outer.right)
		dx = screen.right - outer.right;
	if (screen.bottom < outer.bottom)
		dy = screen.bottom - outer.bottom;
	// Second, so that a window larger than the screen keeps its left and top on it.
	if (screen.left > outer.left)
		dx = screen.left - outer.left;
	if (screen.top > outer.top)
		dy = screen.top - outer.top;
	return BPoint(dx, dy);
}

void
VeskWindow::FrameMoved(BPoint position)
{
	BWindow::FrameMoved(position);
	// The screen is asked anew at each move, so a changed resolution counts from the next one.
	BPoint offset = KeepOnScreenOffset(Frame(), BScreen(B_MAIN_SCREEN_ID).Frame());
	// A move by nothing is left out: it would only report another move that corrects nothing.
	if (offset.x != 0 || offset.y != 0)
		MoveBy(offset.x, offset.y);
	trace("movex = %f\n", offset.x);
}

void
VeskWindow::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
}

void
VeskWindow::Minimize(bool minimize)
{
	BWindow::Minimize(minimize);
}

void
VeskWindow::Print(const char* text)
{
	// Locks nest, so a caller that already holds the window's lock may call this too.
	if (!Lock())
		return;
	fStatusView->SetText(text);
	Unlock();
}

void
VeskWindow::MarkStatusItem(uint32 command)
{
	// FindItem goes by the command in the item's message; an unknown one leaves the marks as they
	// are. Marking sends nothing to the application, unlike a pick by the user.
	if (BMenuItem* item = fStatusMenu->FindItem(command))
		item->SetMarked(true);
}

uint32
VeskWindow::MarkedStatusItem()
{
	BMenuItem* marked = fStatusMenu->FindMarked();
	return marked != nullptr && marked->Message() != nullptr ? marked->Message()->what : 0;
}

// Either pointer may be missing: the old view is then not removed, or no new one is added. The old
// view is deleted here, so the sender must not use it afterwards; the new one belongs to fMainView
// once added.
void
VeskWindow::_SwapListView(BMessage* message)
{
	BView* old = nullptr;
	if (message->FindPointer("old_scroll_view", reinterpret_cast<void**>(&old)) == B_OK
		&& old != nullptr) {
		trace("removing scrollview = %p\n", static_cast<void*>(old));
		// A view has to leave its parent before it is deleted.
		old->RemoveSelf();
		delete old;
	}

	BView* added = nullptr;
	// Without a new view the size limits stay as they were.
	if (message->FindPointer("new_scroll_view", reinterpret_cast<void**>(&added)) != B_OK
		|| added == nullptr)
		return;
	trace("adding scrollview = %p\n", static_cast<void*>(added));
	fMainView->AddChild(added);

	BFont font;
	added->GetFont(&font);
	float h = font_line_height(font);
	float w = font.StringWidth("########") + 64;
	int32 rows = 0;
	// If there is no VeskList called "Contacts" inside, rows stays 0 and the limits are those of
	// an empty list.
	if (VeskList* list = dynamic_cast<VeskList*>(added->FindView("Contacts"))) {
		rows = list->FullListCountItems();
		// The keys go to the list from the start, unless the user has put them elsewhere.
		if (CurrentFocus() == nullptr)
			list->MakeFocus(true);
	}
	// Zooming stops at the height of the rows and three more lines, plus 36: 10 rows with h at 16
	// give 244.
	SetZoomLimits(std::max(w, fMinWidth), h * (rows + 3) + 36);
	// A larger list font can raise the smallest size, but a small one cannot push it below what
	// the constructor found. With h at 16 eight lines ask for 128, so an fMinHeight of 150 would
	// win with 149.
	SetSizeLimits(std::max(w / 4, fMinWidth - 1), 10240, std::max(8 * h, fMinHeight - 1), 10240);
}
