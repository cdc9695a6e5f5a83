#include "DeskbarWindow.h"

#include <AppDefs.h>
#include <DeskbarHost.h>
#include <Message.h>
#include <ReplicantShelf.h>
#include <TrayIcon.h>
#include <TrayView.h>
#include <View.h>
#include <algorithm>
#include <cstring>
#include <set>

namespace BPrivate {

namespace {

const BRect kFrame(0, 0, 399, 39);

} // namespace

DeskbarWindow::DeskbarWindow(DeskbarHost* host) :
	BWindow(kFrame, "Deskbar", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
		B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_RESIZABLE,
		B_ALL_WORKSPACES),
	fHost(host)
{
	BView* bar = new BView(Bounds(), "BarView", B_FOLLOW_ALL, B_WILL_DRAW);
	AddChild(bar);
	fTray = new TrayView(BRect(0, 0, 21, 21));
	bar->AddChild(fTray);
}

DeskbarWindow::~DeskbarWindow()
{
	fIcons.clear();
	fHost->WindowGone(this);
}

void
DeskbarWindow::MessageReceived(BMessage* message)
{
	if (message->what == kMsgTrayClicked) {
		_DeliverClick(message);
		return;
	}
	BWindow::MessageReceived(message);
}

void
DeskbarWindow::MessageQueueEmptied()
{
	BWindow::MessageQueueEmptied();
	_UpdateTray();
}

BRect
DeskbarWindow::_FrameInWindow(BView* view) const
{
	return ConvertFromScreen(view->ConvertToScreen(view->Bounds()));
}

// One icon per replicant, made and dropped as replicants come and go, each showing its
// replicant's part of the window's picture. The tray's own colour is the icons' transparency.
void
DeskbarWindow::_UpdateTray()
{
	ReplicantShelf* shelf = fTray->Shelf();
	std::set<int32> live;
	for (int32 i = 0; i < shelf->CountReplicants(); i++)
		live.insert(shelf->ReplicantIDAt(i));
	for (auto icon = fIcons.begin(); icon != fIcons.end();) {
		if (live.count(icon->first) == 0)
			icon = fIcons.erase(icon);
		else
			icon++;
	}

	rgb_color key = fTray->ViewColor();
	uint32 transparent =
		0xff000000u | (uint32(key.red) << 16) | (uint32(key.green) << 8) | key.blue;
	for (int32 i = 0; i < shelf->CountReplicants(); i++) {
		BView* view = shelf->ReplicantViewAt(i);
		int32 id = shelf->ReplicantIDAt(i);
		std::unique_ptr<TrayIcon>& icon = fIcons[id];
		if (!icon)
			icon = std::make_unique<TrayIcon>(this, id, view->Name());
		BRect frame = _FrameInWindow(view);
		std::vector<uint32> pixels;
		_ReadPicture(frame, &pixels);
		for (uint32& pixel : pixels) {
			if (pixel == transparent)
				pixel = 0;
		}
		icon->Show(pixels, frame.IntegerWidth() + 1, frame.IntegerHeight() + 1);
	}
}

// The icon's click as the replicant's mouse-down and mouse-up. The window first moves (it is not
// on the desktop) so that the replicant lies where its icon is: what the replicant works out on
// the screen, a pop-up menu's place above all, is then the icon's place.
void
DeskbarWindow::_DeliverClick(BMessage* message)
{
	int32 id = message->GetInt32("replicant", -1);
	ReplicantShelf* shelf = fTray->Shelf();
	BView* view = nullptr;
	for (int32 i = 0; i < shelf->CountReplicants(); i++) {
		if (shelf->ReplicantIDAt(i) == id)
			view = shelf->ReplicantViewAt(i);
	}
	BRect iconFrame;
	BPoint pointer;
	if (view == nullptr || message->FindRect("icon_frame", &iconFrame) != B_OK
		|| message->FindPoint("where", &pointer) != B_OK)
		return;

	BRect frame = _FrameInWindow(view);
	MoveTo(iconFrame.left - frame.left, iconFrame.top - frame.top);
	// The tray may show the icon larger or smaller than the view: scale the pointer into it.
	float scaleX = (frame.Width() + 1) / std::max(1.0f, iconFrame.Width() + 1);
	float scaleY = (frame.Height() + 1) / std::max(1.0f, iconFrame.Height() + 1);
	BPoint local((pointer.x - iconFrame.left) * scaleX, (pointer.y - iconFrame.top) * scaleY);
	local.x = std::min(std::max(local.x, 0.0f), frame.Width());
	local.y = std::min(std::max(local.y, 0.0f), frame.Height());
	BPoint where = frame.LeftTop() + local;

	bigtime_t now = system_time();
	BMessage down(B_MOUSE_DOWN);
	down.AddInt64("when", now);
	down.AddPoint("where", where);
	down.AddPoint("screen_where", ConvertToScreen(where));
	down.AddInt32("buttons", message->GetInt32("buttons", 0));
	down.AddInt32("modifiers", static_cast<int32>(modifiers()));
	down.AddInt32("clicks", message->GetInt32("clicks", 1));
	// The tray reports a whole click. Its release is posted once the press has been handled:
	// a replicant that asks GetMouse in MouseDown finds the button down, as with a real press,
	// instead of the release already waiting in the queue.
	down.AddPoint("_tray:where", where);
	PostMessage(&down);
}

void
DeskbarWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	BPoint where;
	bool trayPress =
		message->what == B_MOUSE_DOWN && message->FindPoint("_tray:where", &where) == B_OK;
	BWindow::DispatchMessage(message, target);
	if (!trayPress)
		return;
	BMessage up(B_MOUSE_UP);
	up.AddInt64("when", system_time());
	up.AddPoint("where", where);
	up.AddPoint("screen_where", ConvertToScreen(where));
	up.AddInt32("buttons", 0);
	up.AddInt32("modifiers", static_cast<int32>(modifiers()));
	PostMessage(&up);
}

BHandler*
DeskbarWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	const char* name = nullptr;
	if (property != nullptr && std::strcmp(property, "View") == 0 && what == B_NAME_SPECIFIER
		&& specifier->FindString("name", &name) == B_OK) {
		BView* view = FindView(name);
		if (view != nullptr) {
			message->PopSpecifier();
			return view;
		}
	}
	return BWindow::ResolveSpecifier(message, index, specifier, what, property);
}

} // namespace BPrivate
