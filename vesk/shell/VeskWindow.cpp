#include "VeskWindow.h"

#include "ContactList.h"
#include "Messages.h"
#include "VeskPreferences.h"
#include "VeskView.h"

#include <Application.h>
#include <Message.h>
#include <Screen.h>
#include <ScrollView.h>
#include <StringView.h>
#include <cstdio>

namespace {

// The codes the menus produce that belong to the application. The status values as codes
// (0, 1, 5, ...) and the Deskbar's codes are passed on too: nothing here knows what they mean.
bool
is_for_application(uint32 what)
{
	switch (what) {
		case 0:
		case 1:
		case 5:
		case 17:
		case 19:
		case 32:
		case 256:
		case MSG_SEND_MESSAGE:
		case 97:
		case MSG_SEND_URL:
		case 100:
		case MSG_USER_INFO:
		case MSG_PREFERENCES:
		case MSG_LOGIN:
		case MSG_CONNECT:
		case MSG_SEARCH_ADD:
		case MSG_INCOMING_WINDOW_CLOSED:
		case 'BmLo':
		case 'BmQu':
		case 'BmSm':
		case MSG_TEST:
			return true;
		default:
			return what >= MSG_STATUS_OFFLINE && what <= MSG_STATUS_INVISIBLE;
	}
}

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
	fStatusView(nullptr),
	fMarkedStatus(MSG_STATUS_OFFLINE)
{
	{
		VeskPreferences prefs(B_READ_ONLY);
		frame = prefs.winLoad("main", frame);
	}
	MoveTo(frame.left, frame.top);
	ResizeTo(frame.Width(), frame.Height());

	// PLACEHOLDER: the menu bar ("Vesk v.45": Search/Add Contact, User Info, Preferences, Quit)
	// and the Status menu field come with the menus; their places in the layout are kept.
	std::printf("Window:\tthe menu bar and the Status menu are not there yet\n");
	BRect bounds = Bounds();
	float menuBarHeight = 15;

	float h = font_line_height(*be_plain_font);
	std::printf("Window:\tfontheight = %g\n", h);
	std::fflush(stdout);

	fStatusView = new BStringView(
		BRect(bounds.left, bounds.bottom - (2 * h + 12), bounds.right, bounds.bottom), "statustext",
		"The status bar..", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	AddChild(fStatusView);

	fMainView = new VeskView(
		BRect(bounds.left, menuBarHeight + 1, bounds.right, bounds.bottom - (2 * h + 12)),
		"VeskView");
	AddChild(fMainView);
}

void
VeskWindow::MessageReceived(BMessage* message)
{
	if (is_for_application(message->what)) {
		BMessage* detached = DetachCurrentMessage();
		be_app->PostMessage(detached);
		delete detached;
	} else if (message->what == MSG_SWAP_LIST_VIEW)
		_SwapListView(message);
	else
		BWindow::MessageReceived(message);
	UpdateIfNeeded();
}

bool
VeskWindow::QuitRequested()
{
	std::printf("Window:\tquit requested\n");
	std::fflush(stdout);
	{
		VeskPreferences prefs(B_READ_WRITE);
		prefs.winSave("main", Frame());
	}
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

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
	BPoint offset = KeepOnScreenOffset(Frame(), BScreen(B_MAIN_SCREEN_ID).Frame());
	MoveBy(offset.x, offset.y);
	std::printf("Window:\tmovex = %f\n", offset.x);
	std::fflush(stdout);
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
	if (!Lock())
		return;
	fStatusView->SetText(text);
	Unlock();
}

void
VeskWindow::MarkStatusItem(uint32 command)
{
	// PLACEHOLDER until the Status menu exists: the marked item is remembered, not shown.
	fMarkedStatus = command;
	std::printf("Window:\tStatus menu not there yet: would mark the item of %lu\n",
		static_cast<unsigned long>(command));
	std::fflush(stdout);
}

void
VeskWindow::_SwapListView(BMessage* message)
{
	BView* old = nullptr;
	if (message->FindPointer("old_scroll_view", reinterpret_cast<void**>(&old)) == B_OK
		&& old != nullptr) {
		std::printf("Window:\tremoving scrollview = %p\n", static_cast<void*>(old));
		std::fflush(stdout);
		old->RemoveSelf();
		delete old;
	}

	BView* added = nullptr;
	if (message->FindPointer("new_scroll_view", reinterpret_cast<void**>(&added)) != B_OK
		|| added == nullptr)
		return;
	std::printf("Window:\tadding scrollview = %p\n", static_cast<void*>(added));
	std::fflush(stdout);
	fMainView->AddChild(added);

	BFont font;
	added->GetFont(&font);
	float h = font_line_height(font);
	float w = font.StringWidth("########") + 64;
	int32 rows = 0;
	if (ContactList* list = dynamic_cast<ContactList*>(added->FindView("Contacts")))
		rows = list->CountRows();
	SetZoomLimits(w, h * (rows + 3) + 36);
	SetSizeLimits(w / 4, 10240, 8 * h, 10240);
}
