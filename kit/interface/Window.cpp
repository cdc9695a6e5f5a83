#include "Window.h"

#include <Application.h>
#include <Button.h>
#include <Display.h>
#include <List.h>
#include <MainThreadHost.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <Region.h>
#include <Screen.h>
#include <View.h>
#include <WindowList.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Private to the window: "draw what is invalid now".
const uint32 kMsgUpdate = '_UPD';
// More rects than this in the dirty region are merged into their frame: drawing a little more
// is cheaper than clipping to a confetti of rects.
const int32 kMaxDirtyRects = 24;

const rgb_color kTopViewColor = { 255, 255, 255, 255 };

// The modifier keys as the last input from the desktop had them.
std::atomic<uint32> sModifiers { 0 };


// Every window of the process, for closing them all when the application quits.
std::mutex sWindowsLock;
std::vector<BWindow*> sWindows;
// Those of sWindows that are the desktop's, not the application's.
std::vector<BWindow*> sDesktopWindows;

// With sWindowsLock held.
std::vector<BWindow*>
application_windows()
{
	std::vector<BWindow*> windows;
	for (BWindow* window : sWindows) {
		if (std::find(sDesktopWindows.begin(), sDesktopWindows.end(), window)
			== sDesktopWindows.end())
			windows.push_back(window);
	}
	return windows;
}

// Window threads still alive. Each one counts itself out from a thread-specific value's
// destructor, made after the display's own, so the count drops only once the thread is done
// with Qt too: the main thread waits for that before the application's globals go away.
std::mutex sThreadsLock;
std::condition_variable sThreadsGone;
int32 sLiveWindowThreads = 0;
pthread_key_t sThreadKey;
std::once_flag sThreadKeyOnce;
thread_local bool tCounted = false;

void
window_thread_ended(void*)
{
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sLiveWindowThreads--;
	sThreadsGone.notify_all();
}

void
count_window_thread()
{
	if (tCounted)
		return;
	tCounted = true;
	std::call_once(sThreadKeyOnce, [] { pthread_key_create(&sThreadKey, window_thread_ended); });
	{
		std::lock_guard<std::mutex> guard(sThreadsLock);
		sLiveWindowThreads++;
	}
	pthread_setspecific(sThreadKey, &sThreadKey);
}

class DisplayHost : public BPrivate::MainThreadHost {
public:
	void
	Run() override
	{
		BPrivate::display_run();
		// The application has ended: no window may outlive it, and none may still be
		// finishing on its thread while main() returns and the process tears down.
		BPrivate::quit_all_windows(true);
		std::unique_lock<std::mutex> guard(sThreadsLock);
		sThreadsGone.wait_for(
			guard, std::chrono::seconds(5), [] { return sLiveWindowThreads <= 0; });
	}

	void
	Stop() override
	{
		BPrivate::display_stop();
	}

	// Asks every window to quit and quits those that agree; false as soon as one refuses.
	// With force, every window quits without being asked (the application is ending and a
	// window thread must not outlive it).
	bool
	QuitWindows(bool force) override
	{
		return BPrivate::quit_all_windows(force);
	}

	int32
	CountWindows() override
	{
		return BPrivate::count_windows();
	}

	BMessenger
	WindowAt(int32 index) override
	{
		return BPrivate::window_messenger_at(index);
	}
};

DisplayHost sDisplayHost;

// Whoever uses windows gets the display on the main thread when BApplication::Run runs.
struct RegisterHost {
	RegisterHost()
	{
		if (BPrivate::main_thread_host() == nullptr)
			BPrivate::set_main_thread_host(&sDisplayHost);
	}
} sRegisterHost;

// BApplication::Run starts the application's thread and then gives the main thread to the
// display; a window made on another thread in between waits for the main thread to get there,
// so the display does not end up on a thread of its own.
void
ensure_display()
{
	if (BPrivate::display_started())
		return;
	if (be_app != nullptr && be_app->Thread() >= 0 && !BPrivate::display_on_main_thread()
		&& BPrivate::main_thread_host() == &sDisplayHost && BPrivate::display_wait_started(5000000))
		return;
	BPrivate::display_start();
}

BPrivate::DisplayWindowLook
display_look(window_look look, window_feel feel, uint32 flags, uint32 workspaces)
{
	BPrivate::DisplayWindowLook result;
	result.bordered = look != B_NO_BORDER_WINDOW_LOOK;
	result.titled = look != B_BORDERED_WINDOW_LOOK && look != B_NO_BORDER_WINDOW_LOOK;
	result.resizable = (flags & B_NOT_RESIZABLE) == 0
		&& (flags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE))
			!= (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE);
	result.zoomable = (flags & B_NOT_ZOOMABLE) == 0;
	result.closable = (flags & B_NOT_CLOSABLE) == 0;
	result.minimizable = (flags & B_NOT_MINIMIZABLE) == 0;
	result.modal = feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL
		|| feel == B_MODAL_SUBSET_WINDOW_FEEL;
	result.floating = feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_ALL_WINDOW_FEEL
		|| feel == B_FLOATING_SUBSET_WINDOW_FEEL;
	result.allWorkspaces = workspaces == B_ALL_WORKSPACES;
	return result;
}

void
look_and_feel(window_type type, window_look* look, window_feel* feel)
{
	*feel = B_NORMAL_WINDOW_FEEL;
	switch (type) {
		case B_DOCUMENT_WINDOW:
			*look = B_DOCUMENT_WINDOW_LOOK;
			break;
		case B_MODAL_WINDOW:
			*look = B_MODAL_WINDOW_LOOK;
			*feel = B_MODAL_APP_WINDOW_FEEL;
			break;
		case B_BORDERED_WINDOW:
			*look = B_BORDERED_WINDOW_LOOK;
			break;
		case B_NO_BORDER_WINDOW:
			*look = B_NO_BORDER_WINDOW_LOOK;
			break;
		case B_FLOATING_WINDOW:
			*look = B_FLOATING_WINDOW_LOOK;
			*feel = B_FLOATING_APP_WINDOW_FEEL;
			break;
		default:
			*look = B_TITLED_WINDOW_LOOK;
			break;
	}
}

BRect
integral(BRect rect)
{
	return BRect(std::round(rect.left), std::round(rect.top), std::round(rect.right),
		std::round(rect.bottom));
}

void
set_point(BMessage* message, const char* name, BPoint point)
{
	if (message->ReplacePoint(name, point) != B_OK)
		message->AddPoint(name, point);
}

void
for_each_view(BView* view, void (*function)(BView*, void*), void* data)
{
	function(view, data);
	for (int32 i = 0; i < view->CountChildren(); i++)
		for_each_view(view->ChildAt(i), function, data);
}

} // namespace

namespace BPrivate {

// What the display knows of a window: a way to queue messages for it. The window forgets
// itself here before it goes, so the display never reaches a deleted window.
class WindowLink : public DisplayListener {
public:
	explicit WindowLink(BWindow* window) :
		fWindow(window)
	{
	}

	void
	Forget()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fWindow = nullptr;
	}

	void
	Post(BMessage* message)
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fWindow != nullptr)
			fWindow->PostMessage(message);
	}

	void
	DisplayMouse(MouseKind kind, BPoint where, BPoint screenWhere, uint32 buttons, uint32 modifiers,
		int32 clicks) override
	{
		uint32 what = B_MOUSE_MOVED;
		if (kind == kMouseDown)
			what = B_MOUSE_DOWN;
		else if (kind == kMouseUp)
			what = B_MOUSE_UP;
		sModifiers = modifiers;
		BMessage message(what);
		message.AddInt64("when", system_time());
		message.AddPoint("where", where);
		message.AddPoint("screen_where", screenWhere);
		message.AddInt32("buttons", static_cast<int32>(buttons));
		message.AddInt32("modifiers", static_cast<int32>(modifiers));
		if (kind == kMouseDown)
			message.AddInt32("clicks", clicks);
		if (kind == kMouseExited)
			message.AddBool("be:exited", true);
		Post(&message);
	}

	void
	DisplayWheel(float deltaX, float deltaY, uint32 modifiers) override
	{
		BMessage message(B_MOUSE_WHEEL_CHANGED);
		message.AddInt64("when", system_time());
		message.AddFloat("be:wheel_delta_x", deltaX);
		message.AddFloat("be:wheel_delta_y", deltaY);
		message.AddInt32("modifiers", static_cast<int32>(modifiers));
		Post(&message);
	}

	void
	DisplayKey(bool down, const std::string& bytes, int32 key, int32 rawChar, uint32 modifiers,
		int32 repeat) override
	{
		sModifiers = modifiers;
		BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
		message.AddInt64("when", system_time());
		message.AddString("bytes", bytes.c_str());
		for (char byte : bytes)
			message.AddInt8("byte", static_cast<int8>(byte));
		message.AddInt32("key", key);
		message.AddInt32("raw_char", rawChar);
		message.AddInt32("modifiers", static_cast<int32>(modifiers));
		if (repeat > 0)
			message.AddInt32("be:key_repeat", repeat);
		Post(&message);
	}

	void
	DisplayMoved(BPoint screenLeftTop) override
	{
		BMessage message(B_WINDOW_MOVED);
		message.AddInt64("when", system_time());
		message.AddPoint("where", screenLeftTop);
		Post(&message);
	}

	void
	DisplayResized(int32 width, int32 height) override
	{
		BMessage message(B_WINDOW_RESIZED);
		message.AddInt64("when", system_time());
		message.AddInt32("width", width - 1);
		message.AddInt32("height", height - 1);
		Post(&message);
	}

	void
	DisplayCloseRequested() override
	{
		BMessage message(B_QUIT_REQUESTED);
		Post(&message);
	}

	void
	DisplayActivated(bool active) override
	{
		BMessage message(B_WINDOW_ACTIVATED);
		message.AddInt64("when", system_time());
		message.AddBool("active", active);
		Post(&message);
	}

	void
	DisplayMinimized(bool minimized) override
	{
		BMessage message(B_MINIMIZE);
		message.AddInt64("when", system_time());
		message.AddBool("minimize", minimized);
		message.AddBool("be:from_display", true);
		Post(&message);
	}

private:
	std::mutex fLock;
	BWindow* fWindow;
};

} // namespace BPrivate

uint32
modifiers()
{
	return sModifiers;
}

namespace BPrivate {

bool
quit_all_windows(bool force)
{
	std::vector<BMessenger> windows;
	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		for (BWindow* window : force ? sWindows : application_windows())
			windows.push_back(BMessenger(nullptr, window));
	}
	for (const BMessenger& messenger : windows) {
		// A window busy for this long is stuck; it is left alone rather than waited for forever.
		if (messenger.LockTargetWithTimeout(2000000) != B_OK)
			continue;
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window == nullptr) {
			if (looper != nullptr)
				looper->Unlock();
			continue;
		}
		if (!force && !window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
	}
	return true;
}

int32
count_windows()
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	return static_cast<int32>(application_windows().size());
}

BWindow*
window_at(int32 index)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	std::vector<BWindow*> windows = application_windows();
	if (index < 0 || index >= static_cast<int32>(windows.size()))
		return nullptr;
	return windows[index];
}

BMessenger
window_messenger_at(int32 index)
{
	// Made under the list's lock: a window leaves the list first thing as it is deleted.
	std::lock_guard<std::mutex> guard(sWindowsLock);
	std::vector<BWindow*> windows = application_windows();
	if (index < 0 || index >= static_cast<int32>(windows.size()))
		return BMessenger();
	return BMessenger(nullptr, windows[index]);
}

void
set_desktop_window(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	if (std::find(sWindows.begin(), sWindows.end(), window) != sWindows.end())
		sDesktopWindows.push_back(window);
}

} // namespace BPrivate

struct BWindow::PulseThread {
	std::thread thread;
	std::mutex lock;
	std::condition_variable changed;
	bool stop = false;
	bigtime_t rate = 500000;
};

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace) :
	BLooper(title, B_DISPLAY_PRIORITY)
{
	window_look look;
	window_feel feel;
	look_and_feel(type, &look, &feel);
	_Init(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace) :
	BLooper(title, B_DISPLAY_PRIORITY)
{
	_Init(frame, title, look, feel, flags, workspace);
}

void
BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspaces)
{
	fTitle = title != nullptr ? title : "";
	fFrame = integral(frame);
	if (fFrame.Width() < 0)
		fFrame.right = fFrame.left;
	if (fFrame.Height() < 0)
		fFrame.bottom = fFrame.top;
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	fWorkspaces = workspaces == B_CURRENT_WORKSPACE ? 1 : workspaces;
	fFocus = nullptr;
	fMouseView = nullptr;
	fLastMouseMovedView = nullptr;
	fDefaultButton = nullptr;
	fShowLevel = 1;
	fEverShown = false;
	fMinimized = false;
	fActive = false;
	fUpdatesDisabled = 0;
	fMinWidth = 0;
	fMaxWidth = 32768;
	fMinHeight = 0;
	fMaxHeight = 32768;
	fMaxZoomWidth = 32768;
	fMaxZoomHeight = 32768;
	fMouseButtons = 0;
	fPulseRate = 500000;
	fDirty = std::make_unique<BRegion>();
	fTouched = std::make_unique<BRegion>();
	fUpdateQueued = false;
	fDispatchTarget = nullptr;

	fSurface =
		std::make_unique<BPrivate::Surface>(fFrame.IntegerWidth() + 1, fFrame.IntegerHeight() + 1);

	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	fTopView->SetViewColor(kTopViewColor);
	fTopView->_Attach(this);

	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		sWindows.push_back(this);
	}

	ensure_display();
	fLink = std::make_shared<BPrivate::WindowLink>(this);
	fDisplay = std::make_unique<BPrivate::DisplayWindow>(
		fLink, display_look(fLook, fFeel, fFlags, fWorkspaces), fTitle.c_str(), fFrame);
}

BWindow::~BWindow()
{
	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		sWindows.erase(std::find(sWindows.begin(), sWindows.end(), this));
		auto desktop = std::find(sDesktopWindows.begin(), sDesktopWindows.end(), this);
		if (desktop != sDesktopWindows.end())
			sDesktopWindows.erase(desktop);
	}
	fLink->Forget();
	_StopPulse();

	fTopView->_CallAllDetached();
	fTopView->_Detach();
	delete fTopView;
	fTopView = nullptr;

	for (Shortcut& shortcut : fShortcuts)
		delete shortcut.message;
	fShortcuts.clear();
	fDisplay.reset();
}

// #pragma mark - hooks


void
BWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	if (find_thread(NULL) == Thread())
		count_window_thread();
	BView* addressed = _IsOwnView(target) ? static_cast<BView*>(target) : nullptr;
	bool forWindow = target == this || target == nullptr;

	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
		case B_MOUSE_WHEEL_CHANGED:
			if (addressed != nullptr || forWindow) {
				_HandleMouse(message, addressed);
				return;
			}
			break;

		case B_KEY_DOWN:
		case B_KEY_UP:
		case B_UNMAPPED_KEY_DOWN:
		case B_UNMAPPED_KEY_UP:
		case B_MODIFIERS_CHANGED:
			if (addressed != nullptr || forWindow) {
				_HandleKey(message, addressed);
				return;
			}
			break;

		case kMsgUpdate:
			fUpdateQueued = false;
			_Redraw();
			_Present();
			return;

		case B_PULSE:
			if (forWindow) {
				for_each_view(
					fTopView,
					[](BView* view, void*) {
						if ((view->Flags() & B_PULSE_NEEDED) != 0 && !view->IsHidden())
							view->Pulse();
					},
					nullptr);
				return;
			}
			break;

		case B_WINDOW_RESIZED:
			if (forWindow) {
				int32 width;
				int32 height;
				if (message->FindInt32("width", &width) == B_OK
					&& message->FindInt32("height", &height) == B_OK
					&& (width != fFrame.IntegerWidth() || height != fFrame.IntegerHeight()))
					_ApplyResize(width, height);
				FrameResized(fFrame.Width(), fFrame.Height());
				return;
			}
			break;

		case B_WINDOW_MOVED:
			if (forWindow) {
				BPoint where;
				if (message->FindPoint("where", &where) == B_OK && where != fFrame.LeftTop())
					fFrame.OffsetTo(where);
				FrameMoved(fFrame.LeftTop());
				return;
			}
			break;

		case B_WINDOW_ACTIVATED:
			if (forWindow) {
				bool active;
				if (message->FindBool("active", &active) != B_OK)
					return;
				if (active == fActive)
					return;
				fActive = active;
				WindowActivated(active);
				for_each_view(
					fTopView, [](BView* view, void* data) { view->WindowActivated(*(bool*)data); },
					&active);
				return;
			}
			break;

		case B_MINIMIZE:
			if (forWindow) {
				bool minimize;
				if (message->FindBool("minimize", &minimize) == B_OK) {
					if (message->HasBool("be:from_display")) {
						if (!fMinimizeEchoes.empty() && fMinimizeEchoes.front() == minimize) {
							// Our own request coming back: the hook heard of it when asked.
							fMinimizeEchoes.pop_front();
							return;
						}
						// The desktop did it on its own; the hook still hears of it.
						fMinimizeEchoes.clear();
						fMinimized = minimize;
					}
					Minimize(minimize);
				}
				return;
			}
			break;

		case B_ZOOM:
			if (forWindow) {
				Zoom();
				return;
			}
			break;

		default:
			break;
	}
	BHandler* outer = fDispatchTarget;
	fDispatchTarget = target;
	BLooper::DispatchMessage(message, target);
	fDispatchTarget = outer;
}

void
BWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_GET_PROPERTY:
		case B_SET_PROPERTY:
			// Only a request for the window itself, not one a view passed up unanswered.
			if ((fDispatchTarget == this || fDispatchTarget == nullptr)
				&& _HandleScripting(message))
				return;
			break;
		// Editing commands sent to the window are the focus view's business.
		case B_CUT:
		case B_COPY:
		case B_PASTE:
		case B_SELECT_ALL:
		case B_UNDO:
		case B_REDO:
			// Only when sent to the window: one that comes up from a view was not wanted there.
			if (fFocus != nullptr && (fDispatchTarget == this || fDispatchTarget == nullptr)) {
				fDispatchTarget = fFocus;
				fFocus->MessageReceived(message);
				fDispatchTarget = this;
				return;
			}
			break;
		default:
			break;
	}
	BLooper::MessageReceived(message);
}

void
BWindow::FrameMoved(BPoint)
{
}

void
BWindow::FrameResized(float, float)
{
}

void
BWindow::WorkspacesChanged(uint32, uint32)
{
}

void
BWindow::WindowActivated(bool)
{
}

void
BWindow::Zoom(BPoint origin, float width, float height)
{
	MoveTo(origin);
	ResizeTo(width, height);
}

void
BWindow::Zoom()
{
	BRect screen = BScreen(this).Frame();
	float width = std::min(fMaxZoomWidth, std::min(fMaxWidth, screen.Width() - 10));
	float height = std::min(fMaxZoomHeight, std::min(fMaxHeight, screen.Height() - 30));
	Zoom(BPoint(screen.left + 5, screen.top + 25), width, height);
}

void
BWindow::ScreenChanged(BRect, color_space)
{
}

bool
BWindow::QuitRequested()
{
	return true;
}

void
BWindow::Quit()
{
	if (!IsLocked())
		Lock();
	if (fDisplay != nullptr)
		fDisplay->Hide();
	BLooper::Quit();
}

// #pragma mark - showing


void
BWindow::Show()
{
	// Before the first Show the maker holds the lock; later callers may not, so take it.
	bool locked = fEverShown && Lock();
	bool wasHidden = IsHidden();
	fShowLevel--;
	if (wasHidden && !IsHidden()) {
		fDisplay->SetFrame(fFrame);
		fDisplay->Show();
		if (fMinimized)
			_AskDisplayToMinimize(true);
		_Invalidate(Bounds());
	}
	if (locked)
		Unlock();
	if (!fEverShown) {
		fEverShown = true;
		Run();
	}
}

void
BWindow::Hide()
{
	bool locked = fEverShown && Lock();
	if (fShowLevel++ == 0)
		fDisplay->Hide();
	if (locked)
		Unlock();
}

bool
BWindow::IsHidden() const
{
	return fShowLevel > 0;
}

void
BWindow::Minimize(bool minimize)
{
	if (minimize == fMinimized)
		return;
	fMinimized = minimize;
	if (!IsHidden())
		_AskDisplayToMinimize(minimize);
}

void
BWindow::_AskDisplayToMinimize(bool minimize)
{
	// A request the desktop finds already done is never reported; keep the record short.
	if (fMinimizeEchoes.size() >= 8)
		fMinimizeEchoes.pop_front();
	fMinimizeEchoes.push_back(minimize);
	fDisplay->Minimize(minimize);
}

bool
BWindow::IsMinimized() const
{
	return fMinimized;
}

void
BWindow::Activate(bool active)
{
	if (!active || IsHidden())
		return;
	if (fMinimized)
		Minimize(false);
	fDisplay->Activate();
}

bool
BWindow::IsActive() const
{
	return fActive;
}

// #pragma mark - views


void
BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool
BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32
BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView*
BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView*
BWindow::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		if (BView* found = fTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

BView*
BWindow::FindView(BPoint point) const
{
	BView* view = fTopView->_ViewAt(point);
	return view == fTopView ? nullptr : view;
}

BView*
BWindow::CurrentFocus() const
{
	return fFocus;
}

BView*
BWindow::LastMouseMovedView() const
{
	return fLastMouseMovedView;
}

void
BWindow::SetDefaultButton(BButton* button)
{
	if (button == fDefaultButton)
		return;
	BButton* old = fDefaultButton;
	fDefaultButton = button;
	// The buttons find the window's answer already changed and only redraw themselves.
	if (old != nullptr)
		old->MakeDefault(false);
	if (button != nullptr)
		button->MakeDefault(true);
}

BButton*
BWindow::DefaultButton() const
{
	return fDefaultButton;
}

BView*
BWindow::_DefaultButtonView() const
{
	if (fDefaultButton == nullptr || !fDefaultButton->IsEnabled() || fDefaultButton->IsHidden())
		return nullptr;
	return fDefaultButton;
}

void
BWindow::_SetFocus(BView* view)
{
	fFocus = view;
}

void
BWindow::_ViewDetached(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fMouseView == view)
		fMouseView = nullptr;
	if (fLastMouseMovedView == view)
		fLastMouseMovedView = nullptr;
	if (fDefaultButton != nullptr && static_cast<BView*>(fDefaultButton) == view)
		fDefaultButton = nullptr;
}

bool
BWindow::_IsOwnView(BHandler* handler) const
{
	BView* view = dynamic_cast<BView*>(handler);
	return view != nullptr && view->fWindow == this && view != fTopView;
}

// #pragma mark - drawing


void
BWindow::_Invalidate(BRect windowRect)
{
	BRect area = integral(windowRect) & Bounds();
	if (!area.IsValid())
		return;
	fDirty->Include(area);
	if (fDirty->CountRects() > kMaxDirtyRects)
		fDirty->Set(fDirty->Frame());
	_RequestUpdate();
}

void
BWindow::_Touched(BRect windowRect)
{
	BRect area = integral(windowRect) & Bounds();
	if (!area.IsValid())
		return;
	fTouched->Include(area);
	if (fTouched->CountRects() > kMaxDirtyRects)
		fTouched->Set(fTouched->Frame());
	_RequestUpdate();
}

// Another thread may have invalidated with the lock held while the loop slept: wake it up.
void
BWindow::_RequestUpdate()
{
	if (fUpdateQueued)
		return;
	fUpdateQueued = true;
	PostMessage(kMsgUpdate);
}

void
BWindow::_Redraw()
{
	if (fUpdatesDisabled > 0 || IsHidden() || fDirty->IsEmpty())
		return;
	BRegion dirty(*fDirty);
	fDirty->MakeEmpty();
	dirty.IntersectWith(Bounds());
	if (dirty.IsEmpty())
		return;
	{
		BPrivate::Painter painter(fSurface.get());
		fTopView->_Draw(painter, dirty, Bounds());
	}
	fTouched->Include(&dirty);
	if (fTouched->CountRects() > kMaxDirtyRects)
		fTouched->Set(fTouched->Frame());
}

void
BWindow::_Present()
{
	if (fUpdatesDisabled > 0 || IsHidden() || fTouched->IsEmpty())
		return;
	fDisplay->Present(*fSurface, fTouched->Rects(), fTouched->CountRects());
	fTouched->MakeEmpty();
}

void
BWindow::MessageQueueEmptied()
{
	_Redraw();
	_Present();
}

void
BWindow::UpdateIfNeeded()
{
	_Redraw();
	_Present();
}

bool
BWindow::NeedsUpdate() const
{
	return !fDirty->IsEmpty();
}

void
BWindow::DisableUpdates()
{
	fUpdatesDisabled++;
}

void
BWindow::EnableUpdates()
{
	if (fUpdatesDisabled > 0 && --fUpdatesDisabled == 0)
		_RequestUpdate();
}

status_t
BWindow::WriteImage(const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (!Lock())
		return B_ERROR;
	bool hidden = IsHidden();
	// A hidden window is drawn too, so a test can look at it without a desktop.
	if (hidden) {
		fShowLevel = 0;
		_Invalidate(Bounds());
	}
	_Redraw();
	if (hidden)
		fShowLevel = 1;
	status_t status = fSurface->WritePNG(path);
	Unlock();
	return status;
}

rgb_color
BWindow::PixelAt(BPoint point)
{
	rgb_color color = { 0, 0, 0, 0 };
	if (!Lock())
		return color;
	_Redraw();
	uint32 pixel = fSurface->PixelAt(static_cast<int32>(point.x), static_cast<int32>(point.y));
	Unlock();
	color.red = (pixel >> 16) & 0xff;
	color.green = (pixel >> 8) & 0xff;
	color.blue = pixel & 0xff;
	color.alpha = (pixel >> 24) & 0xff;
	return color;
}

// #pragma mark - geometry


BRect
BWindow::Frame() const
{
	return fFrame;
}

BRect
BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void
BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void
BWindow::MoveTo(BPoint point)
{
	MoveTo(point.x, point.y);
}

void
BWindow::MoveTo(float x, float y)
{
	x = std::round(x);
	y = std::round(y);
	if (x == fFrame.left && y == fFrame.top)
		return;
	fFrame.OffsetTo(x, y);
	fDisplay->SetFrame(fFrame);
	BMessage moved(B_WINDOW_MOVED);
	moved.AddInt64("when", system_time());
	moved.AddPoint("where", fFrame.LeftTop());
	PostMessage(&moved);
}

void
BWindow::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void
BWindow::ResizeTo(float width, float height)
{
	width = std::round(std::min(fMaxWidth, std::max(fMinWidth, width)));
	height = std::round(std::min(fMaxHeight, std::max(fMinHeight, height)));
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	_ApplyResize(width, height);
	fDisplay->SetFrame(fFrame);
	BMessage resized(B_WINDOW_RESIZED);
	resized.AddInt64("when", system_time());
	resized.AddInt32("width", static_cast<int32>(width));
	resized.AddInt32("height", static_cast<int32>(height));
	PostMessage(&resized);
}

void
BWindow::_ApplyResize(float width, float height)
{
	fFrame.right = fFrame.left + std::max(0.0f, width);
	fFrame.bottom = fFrame.top + std::max(0.0f, height);
	fSurface->Resize(fFrame.IntegerWidth() + 1, fFrame.IntegerHeight() + 1);
	fTopView->ResizeTo(fFrame.Width(), fFrame.Height());
	_Invalidate(Bounds());
}

void
BWindow::CenterOnScreen()
{
	BRect screen = BScreen(this).Frame();
	MoveTo(screen.left + std::round((screen.Width() - fFrame.Width()) / 2),
		screen.top + std::round((screen.Height() - fFrame.Height()) / 2));
}

void
BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	if (maxWidth < minWidth || maxHeight < minHeight)
		return;
	fMinWidth = std::max(0.0f, minWidth);
	fMaxWidth = maxWidth;
	fMinHeight = std::max(0.0f, minHeight);
	fMaxHeight = maxHeight;
	fDisplay->SetSizeLimits(fMinWidth, fMaxWidth, fMinHeight, fMaxHeight);
	float width = std::min(fMaxWidth, std::max(fMinWidth, fFrame.Width()));
	float height = std::min(fMaxHeight, std::max(fMinHeight, fFrame.Height()));
	ResizeTo(width, height);
}

void
BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight)
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

void
BWindow::SetZoomLimits(float maxWidth, float maxHeight)
{
	fMaxZoomWidth = maxWidth;
	fMaxZoomHeight = maxHeight;
}

void
BWindow::ConvertToScreen(BPoint* point) const
{
	point->x += fFrame.left;
	point->y += fFrame.top;
}

BPoint
BWindow::ConvertToScreen(BPoint point) const
{
	ConvertToScreen(&point);
	return point;
}

void
BWindow::ConvertToScreen(BRect* rect) const
{
	rect->OffsetBy(fFrame.left, fFrame.top);
}

BRect
BWindow::ConvertToScreen(BRect rect) const
{
	ConvertToScreen(&rect);
	return rect;
}

void
BWindow::ConvertFromScreen(BPoint* point) const
{
	point->x -= fFrame.left;
	point->y -= fFrame.top;
}

BPoint
BWindow::ConvertFromScreen(BPoint point) const
{
	ConvertFromScreen(&point);
	return point;
}

void
BWindow::ConvertFromScreen(BRect* rect) const
{
	rect->OffsetBy(-fFrame.left, -fFrame.top);
}

BRect
BWindow::ConvertFromScreen(BRect rect) const
{
	ConvertFromScreen(&rect);
	return rect;
}

// #pragma mark - appearance


void
BWindow::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
	SetName(fTitle.c_str());
	fDisplay->SetTitle(fTitle.c_str());
}

const char*
BWindow::Title() const
{
	return fTitle.c_str();
}

window_type
BWindow::Type() const
{
	switch (fLook) {
		case B_DOCUMENT_WINDOW_LOOK:
			return B_DOCUMENT_WINDOW;
		case B_MODAL_WINDOW_LOOK:
			return B_MODAL_WINDOW;
		case B_BORDERED_WINDOW_LOOK:
			return B_BORDERED_WINDOW;
		case B_NO_BORDER_WINDOW_LOOK:
			return B_NO_BORDER_WINDOW;
		case B_FLOATING_WINDOW_LOOK:
			return B_FLOATING_WINDOW;
		case B_TITLED_WINDOW_LOOK:
			return B_TITLED_WINDOW;
		default:
			return B_UNTYPED_WINDOW;
	}
}

status_t
BWindow::SetType(window_type type)
{
	look_and_feel(type, &fLook, &fFeel);
	_ApplyLook();
	return B_OK;
}

window_look
BWindow::Look() const
{
	return fLook;
}

status_t
BWindow::SetLook(window_look look)
{
	fLook = look;
	_ApplyLook();
	return B_OK;
}

window_feel
BWindow::Feel() const
{
	return fFeel;
}

status_t
BWindow::SetFeel(window_feel feel)
{
	fFeel = feel;
	_ApplyLook();
	return B_OK;
}

uint32
BWindow::Flags() const
{
	return fFlags;
}

status_t
BWindow::SetFlags(uint32 flags)
{
	fFlags = flags;
	_ApplyLook();
	return B_OK;
}

bool
BWindow::IsModal() const
{
	return fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_ALL_WINDOW_FEEL
		|| fFeel == B_MODAL_SUBSET_WINDOW_FEEL;
}

bool
BWindow::IsFloating() const
{
	return fFeel == B_FLOATING_APP_WINDOW_FEEL || fFeel == B_FLOATING_ALL_WINDOW_FEEL
		|| fFeel == B_FLOATING_SUBSET_WINDOW_FEEL;
}

uint32
BWindow::Workspaces() const
{
	return fWorkspaces;
}

void
BWindow::SetWorkspaces(uint32 workspaces)
{
	if (workspaces == B_CURRENT_WORKSPACE)
		workspaces = 1;
	if (workspaces == fWorkspaces)
		return;
	uint32 old = fWorkspaces;
	fWorkspaces = workspaces;
	_ApplyLook();
	WorkspacesChanged(old, workspaces);
}

void
BWindow::_ApplyLook()
{
	fDisplay->SetLook(display_look(fLook, fFeel, fFlags, fWorkspaces));
}

// #pragma mark - pulse


void
BWindow::SetPulseRate(bigtime_t rate)
{
	if (rate < 0)
		return;
	fPulseRate = rate;
	if (fPulse != nullptr) {
		std::lock_guard<std::mutex> guard(fPulse->lock);
		fPulse->rate = rate;
		fPulse->changed.notify_all();
	}
	if (rate > 0)
		_StartPulse();
}

bigtime_t
BWindow::PulseRate() const
{
	return fPulseRate;
}

void
BWindow::_StartPulse()
{
	if (fPulse != nullptr || fPulseRate <= 0)
		return;
	fPulse = std::make_unique<PulseThread>();
	fPulse->rate = fPulseRate;
	PulseThread* pulse = fPulse.get();
	std::shared_ptr<BPrivate::WindowLink> link = fLink;
	pulse->thread = std::thread([pulse, link] {
		std::unique_lock<std::mutex> guard(pulse->lock);
		while (!pulse->stop) {
			// A stop or a new rate wakes the wait early.
			bigtime_t rate = pulse->rate;
			if (pulse->changed.wait_for(guard, std::chrono::microseconds(rate),
					[&] { return pulse->stop || pulse->rate != rate; }))
				continue;
			BMessage message(B_PULSE);
			link->Post(&message);
		}
	});
}

void
BWindow::_StopPulse()
{
	if (fPulse == nullptr)
		return;
	{
		std::lock_guard<std::mutex> guard(fPulse->lock);
		fPulse->stop = true;
	}
	fPulse->changed.notify_all();
	fPulse->thread.join();
	fPulse.reset();
}

// #pragma mark - shortcuts


void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, this);
}

void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	RemoveShortcut(key, modifiers);
	key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
	fShortcuts.push_back(Shortcut { key, modifiers | B_COMMAND_KEY, message, target });
}

void
BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
	modifiers |= B_COMMAND_KEY;
	for (auto shortcut = fShortcuts.begin(); shortcut != fShortcuts.end(); ++shortcut) {
		if (shortcut->key == key && shortcut->modifiers == modifiers) {
			delete shortcut->message;
			fShortcuts.erase(shortcut);
			return;
		}
	}
}

bool
BWindow::HasShortcut(uint32 key, uint32 modifiers)
{
	key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
	modifiers |= B_COMMAND_KEY;
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == key && shortcut.modifiers == modifiers)
			return true;
	}
	return false;
}

bool
BWindow::_HandleShortcut(BMessage* message, BView* target)
{
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);
	if ((modifiers & B_COMMAND_KEY) == 0)
		return false;
	int32 raw = 0;
	const char* bytes = nullptr;
	if (message->FindInt32("raw_char", &raw) != B_OK || raw == 0) {
		if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0)
			return false;
		raw = static_cast<uint8>(bytes[0]);
	}
	uint32 key = static_cast<uint32>(std::tolower(raw));
	const uint32 kRelevant = B_COMMAND_KEY | B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY;
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == key && (shortcut.modifiers & kRelevant) == (modifiers & kRelevant)) {
			BMessage copy(*shortcut.message);
			copy.AddInt64("when", system_time());
			BHandler* handler = shortcut.target != nullptr ? shortcut.target : this;
			PostMessage(&copy, handler->Looper() == this ? handler : this);
			return true;
		}
	}

	// The platform's own: editing commands for the focus view, closing, quitting.
	uint32 command = 0;
	switch (key) {
		case 'x':
			command = B_CUT;
			break;
		case 'c':
			command = B_COPY;
			break;
		case 'v':
			command = B_PASTE;
			break;
		case 'a':
			command = B_SELECT_ALL;
			break;
		case 'w':
			if ((fFlags & B_NOT_CLOSABLE) != 0)
				return false;
			PostMessage(B_QUIT_REQUESTED);
			return true;
		case 'q':
			if (be_app != nullptr)
				be_app->PostMessage(B_QUIT_REQUESTED);
			return be_app != nullptr;
		default:
			return false;
	}
	BView* receiver = target != nullptr ? target : fFocus;
	if (receiver == nullptr)
		return false;
	// At once, so the keys typed after it find the edit done.
	BMessage edit(command);
	edit.AddInt64("when", system_time());
	DispatchMessage(&edit, receiver);
	return true;
}

// #pragma mark - input


void
BWindow::_HandleMouse(BMessage* message, BView* addressed)
{
	BPoint where;
	bool hasWhere = message->FindPoint("where", &where) == B_OK;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);

	BView* view = addressed;
	if (addressed != nullptr) {
		// Posted to a view: "where" is already in its coordinates.
		if (hasWhere)
			fMousePosition = addressed->_ToWindow(where);
	} else {
		if (hasWhere)
			fMousePosition = where;
		switch (message->what) {
			case B_MOUSE_DOWN:
				view = FindView(fMousePosition);
				fMouseView = view;
				break;
			case B_MOUSE_UP:
				view = fMouseView != nullptr ? fMouseView : FindView(fMousePosition);
				fMouseView = nullptr;
				break;
			case B_MOUSE_MOVED:
				if (fMouseView != nullptr && buttons != 0)
					view = fMouseView;
				else {
					fMouseView = nullptr;
					view = message->HasBool("be:exited") ? nullptr : FindView(fMousePosition);
				}
				break;
			default:
				view = FindView(fMousePosition);
				break;
		}
	}
	if (message->what != B_MOUSE_WHEEL_CHANGED)
		fMouseButtons = static_cast<uint32>(buttons);

	BView* previous = fLastMouseMovedView;
	if (message->what == B_MOUSE_MOVED && addressed == nullptr) {
		BView* last = previous;
		if (last != nullptr && last != view && last != fMouseView) {
			last->MouseMoved(fMousePosition - last->_WindowOffset(), B_EXITED_VIEW, nullptr);
			// The hook may have removed views; look again.
			if (view != nullptr && view->fWindow != this)
				view = nullptr;
		}
		fLastMouseMovedView = view;
	}
	if (view == nullptr)
		return;

	BPoint local = fMousePosition - view->_WindowOffset();
	if (hasWhere || addressed == nullptr) {
		set_point(message, "where", local);
		set_point(message, "be:view_where", local);
	}
	if (message->what == B_MOUSE_MOVED) {
		// A view holding the pointer hears whether it is over it; others hear it arrive.
		uint32 transit = B_INSIDE_VIEW;
		if (!view->Bounds().Contains(local))
			transit = B_OUTSIDE_VIEW;
		else if (addressed == nullptr && view != previous && view != fMouseView)
			transit = B_ENTERED_VIEW;
		if (message->ReplaceInt32("be:transit", static_cast<int32>(transit)) != B_OK)
			message->AddInt32("be:transit", static_cast<int32>(transit));
	}

	if (addressed != nullptr) {
		_DeliverToView(message, view);
		return;
	}
	BHandler* target = view;
	if (!_RunViewFilters(message, view, &target))
		return;
	if (target != view) {
		if (_IsOwnView(target))
			_DeliverToView(message, static_cast<BView*>(target));
		else if (target != nullptr)
			target->MessageReceived(message);
		return;
	}
	_DeliverToView(message, view);
}

void
BWindow::_HandleKey(BMessage* message, BView* addressed)
{
	BView* view = addressed != nullptr ? addressed : fFocus;
	BHandler* target = view != nullptr ? static_cast<BHandler*>(view) : this;
	// Filters of a view the message was posted to have run in the loop already.
	if (addressed == nullptr && view != nullptr && !_RunViewFilters(message, view, &target))
		return;

	if (message->what == B_KEY_DOWN) {
		BView* targetView = _IsOwnView(target) ? static_cast<BView*>(target) : nullptr;
		if (_HandleShortcut(message, targetView))
			return;
		std::string bytes = _KeyBytes(message);
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		if (bytes == "\n" && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0) {
			if (BView* button = _DefaultButtonView())
				target = button;
		}
		if (target == this && bytes == "\t" && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) == 0) {
			_Navigate((modifiers & B_SHIFT_KEY) == 0, (modifiers & B_OPTION_KEY) != 0);
			return;
		}
	}

	if (_IsOwnView(target))
		_DeliverToView(message, static_cast<BView*>(target));
	else if (target != nullptr && target != this)
		target->MessageReceived(message);
}

bool
BWindow::_RunViewFilters(BMessage* message, BView* view, BHandler** target)
{
	BList* filters = view->FilterList();
	if (filters == nullptr || filters->IsEmpty())
		return true;
	// A filter may remove itself (or others) while it runs.
	BList copy(*filters);
	for (int32 i = 0; i < copy.CountItems(); i++) {
		BMessageFilter* filter = static_cast<BMessageFilter*>(copy.ItemAt(i));
		if (!filters->HasItem(filter) || !filter->_Matches(message))
			continue;
		if (filter->_Run(message, target) == B_SKIP_MESSAGE || *target == nullptr)
			return false;
	}
	return true;
}

void
BWindow::_DeliverToView(BMessage* message, BView* view)
{
	BPoint where;
	message->FindPoint("where", &where);
	switch (message->what) {
		case B_MOUSE_DOWN:
			view->MouseDown(where);
			break;
		case B_MOUSE_UP:
			view->MouseUp(where);
			break;
		case B_MOUSE_MOVED: {
			int32 transit = B_INSIDE_VIEW;
			message->FindInt32("be:transit", &transit);
			view->MouseMoved(where, static_cast<uint32>(transit), nullptr);
			break;
		}
		case B_KEY_DOWN:
		case B_KEY_UP: {
			std::string bytes = _KeyBytes(message);
			int32 length = static_cast<int32>(bytes.size());
			if (message->what == B_KEY_DOWN)
				view->KeyDown(bytes.c_str(), length);
			else
				view->KeyUp(bytes.c_str(), length);
			break;
		}
		default:
			view->MessageReceived(message);
			break;
	}
}

// What a key typed, after the filters: the "byte" entries when there are any (a filter may have
// changed only those), else the "bytes" string.
std::string
BWindow::_KeyBytes(BMessage* message)
{
	std::string bytes;
	int8 byte;
	for (int32 i = 0; message->FindInt8("byte", i, &byte) == B_OK; i++) {
		if (byte == 0)
			break;
		bytes.push_back(static_cast<char>(byte));
	}
	if (!bytes.empty())
		return bytes;
	const char* string = nullptr;
	if (message->FindString("bytes", &string) == B_OK && string != nullptr)
		bytes = string;
	return bytes;
}

void
BWindow::_Navigate(bool forward, bool jump)
{
	std::vector<BView*> views;
	fTopView->_CollectNavigable(views, jump ? B_NAVIGABLE_JUMP : B_NAVIGABLE);
	if (views.empty())
		return;
	int32 count = static_cast<int32>(views.size());
	int32 current = -1;
	for (int32 i = 0; i < count; i++) {
		for (BView* view = fFocus; view != nullptr; view = view->fParent) {
			if (view == views[i]) {
				current = i;
				break;
			}
		}
		if (current >= 0 && (!jump || views[current] == fFocus || jump))
			break;
	}
	int32 next;
	if (current < 0)
		next = forward ? 0 : count - 1;
	else
		next = forward ? (current + 1) % count : (current - 1 + count) % count;
	BView* chosen = views[next];
	if (jump && (chosen->Flags() & B_NAVIGABLE) == 0) {
		// A group takes the focus to its first navigable member.
		std::vector<BView*> members;
		chosen->_CollectNavigable(members, B_NAVIGABLE);
		if (members.empty())
			return;
		chosen = members.front();
	}
	if (chosen != fFocus)
		chosen->MakeFocus(true);
}

// Scripting: the window's own properties, and "View" for the views inside it (the top view
// takes the same specifier and picks its child).
BHandler*
BWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != nullptr) {
		if (std::strcmp(property, "View") == 0)
			return fTopView;
		if (what == B_DIRECT_SPECIFIER && _IsWindowProperty(property))
			return this;
	}
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

bool
BWindow::_IsWindowProperty(const char* property)
{
	static const char* const kProperties[] = { "Minimize", "Hidden", "Frame", "Title", "Active",
		"Workspaces", "Flags" };
	for (const char* known : kProperties) {
		if (std::strcmp(property, known) == 0)
			return true;
	}
	return false;
}

bool
BWindow::_HandleScripting(BMessage* message)
{
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property = nullptr;
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| property == nullptr || form != B_DIRECT_SPECIFIER || !_IsWindowProperty(property))
		return false;

	BMessage reply(B_REPLY);
	status_t error = B_OK;
	bool get = message->what == B_GET_PROPERTY;
	if (std::strcmp(property, "Minimize") == 0) {
		bool minimize;
		if (get)
			reply.AddBool("result", IsMinimized());
		else if (message->FindBool("data", &minimize) == B_OK)
			Minimize(minimize);
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Hidden") == 0) {
		bool hide;
		if (get)
			reply.AddBool("result", IsHidden());
		else if (message->FindBool("data", &hide) == B_OK) {
			if (hide && !IsHidden())
				Hide();
			else if (!hide && IsHidden())
				Show();
		} else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Frame") == 0) {
		BRect frame;
		if (get)
			reply.AddRect("result", Frame());
		else if (message->FindRect("data", &frame) == B_OK && frame.IsValid()) {
			MoveTo(frame.LeftTop());
			ResizeTo(frame.Width(), frame.Height());
		} else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Title") == 0) {
		const char* title = nullptr;
		if (get)
			reply.AddString("result", Title());
		else if (message->FindString("data", &title) == B_OK && title != nullptr)
			SetTitle(title);
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Active") == 0) {
		bool active;
		if (get)
			reply.AddBool("result", IsActive());
		else if (message->FindBool("data", &active) == B_OK)
			Activate(active);
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Workspaces") == 0) {
		int32 workspaces;
		if (get)
			reply.AddInt32("result", static_cast<int32>(Workspaces()));
		else if (message->FindInt32("data", &workspaces) == B_OK)
			SetWorkspaces(static_cast<uint32>(workspaces));
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Flags") == 0) {
		int32 flags;
		if (get)
			reply.AddInt32("result", static_cast<int32>(Flags()));
		else if (message->FindInt32("data", &flags) == B_OK)
			SetFlags(static_cast<uint32>(flags));
		else
			error = B_BAD_VALUE;
	}
	if (error != B_OK)
		reply.what = B_MESSAGE_NOT_UNDERSTOOD;
	reply.AddInt32("error", error);
	message->SendReply(&reply);
	return true;
}
