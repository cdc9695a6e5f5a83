#include "DeskbarWindow.h"

#include <Accessible.h>
#include <AppDefs.h>
#include <DeskbarHost.h>
#include <Message.h>
#include <ReplicantShelf.h>
#include <TrayIcon.h>
#include <TrayView.h>
#include <View.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace BPrivate {

namespace {

const BRect kFrame(0, 0, 399, 39);

// Marks the mouse-down a tray click became.
const char* kTrayClickField = "be:tray_click";
// The tray tells of a click once the button is up again. The replicant still sees it held while
// it handles the mouse-down, as after a real press; the release follows when it is done, or
// after this long, so that a replicant waiting for the release in its MouseDown gets it.
const bigtime_t kLongestPress = 100000;

// The release that ends a tray click, posted once: by the window as the mouse-down's handler
// returns, or by a timer if the handler takes longer.
struct Release {
	std::mutex lock;
	std::condition_variable done;
	bool posted = false;
	bool handled = false;
	BMessenger window;
	BMessage up;

	void
	Post()
	{
		if (posted)
			return;
		posted = true;
		window.SendMessage(&up);
	}
};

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
DeskbarWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	if (message->what != B_MOUSE_DOWN || !message->HasBool(kTrayClickField)) {
		BWindow::DispatchMessage(message, target);
		return;
	}
	auto release = std::make_shared<Release>();
	release->window = BMessenger(this);
	release->up = BMessage(B_MOUSE_UP);
	release->up.AddInt64("when", system_time());
	release->up.AddPoint("where", message->FindPoint("where"));
	release->up.AddPoint("screen_where", message->FindPoint("screen_where"));
	release->up.AddInt32("buttons", 0);
	release->up.AddInt32("modifiers", message->GetInt32("modifiers", 0));
	std::thread([release] {
		std::unique_lock<std::mutex> guard(release->lock);
		if (!release->done.wait_for(
				guard, std::chrono::microseconds(kLongestPress), [&] { return release->handled; }))
			release->Post();
	}).detach();
	BWindow::DispatchMessage(message, target);
	std::lock_guard<std::mutex> guard(release->lock);
	release->handled = true;
	release->Post();
	release->done.notify_all();
}

void
DeskbarWindow::MessageQueueEmptied()
{
	BWindow::MessageQueueEmptied();
	_UpdateTray();
}

std::string
DeskbarWindow::_AccessibleName(BView* view)
{
	BAccessibleTree tree;
	BAccessibleNode node;
	node.id = reinterpret_cast<uintptr_t>(view);
	node.view = node.id;
	tree.Add(-1, node);
	view->DescribeAccessible(&tree, 0);
	std::string name = tree.NodeAt(0).name;
	return !name.empty() ? name : std::string(view->Name() != nullptr ? view->Name() : "");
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
		// The replicant's own tip, or what a screen reader is told of it.
		const char* tip = view->ToolTipText();
		icon->SetToolTip(tip != nullptr && tip[0] != '\0' ? tip : _AccessibleName(view).c_str());
	}
}

// The icon's click as the replicant's mouse-down, and its mouse-up (see DispatchMessage). The
// window first moves (it is not on the desktop) so that the replicant lies where its icon is: what
// the replicant works out on the screen, a pop-up menu's place above all, is then the icon's place.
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

	BMessage down(B_MOUSE_DOWN);
	down.AddInt64("when", system_time());
	down.AddPoint("where", where);
	down.AddPoint("screen_where", ConvertToScreen(where));
	down.AddInt32("buttons", message->GetInt32("buttons", 0));
	down.AddInt32("modifiers", static_cast<int32>(modifiers()));
	down.AddInt32("clicks", message->GetInt32("clicks", 1));
	down.AddBool(kTrayClickField, true);
	PostMessage(&down);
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
