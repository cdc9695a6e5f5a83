/*
 * Runs a window: its thread takes input, desktop events and update requests as messages in
 * DispatchMessage, handles most of them there and leaves the rest to BLooper. Invalidated areas
 * collect in fDirty; _Redraw paints them into fSurface and adds them to fTouched, and _Present
 * hands the touched rects to the display. fFrame is the window's own record of its place: MoveTo
 * and ResizeTo change it first, then tell the display, then post a message from which the hooks
 * run. The fields are shared with other threads, so callers hold the looper's lock.
 */
#include "Window.h"

#include "WindowLink.h"
#include "WindowPrivate.h"

#include <Button.h>
#include <Display.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Region.h>
#include <Screen.h>
#include <View.h>
#include <WindowList.h>
#include <algorithm>
#include <cmath>

namespace {

// Private to the window: "draw what is invalid now".
const uint32 kMsgUpdate = '_UPD';
// More rects than this in the dirty region are merged into their frame: drawing a little more
// is cheaper than clipping to a confetti of rects.
const int32 kMaxDirtyRects = 24;

// Opaque white, so parts of the window that no child covers are still filled.
const rgb_color kTopViewColor = { 255, 255, 255, 255 };

BPrivate::DisplayWindowLook
display_look(window_look look, window_feel feel, uint32 flags, uint32 workspaces)
{
	BPrivate::DisplayWindowLook result;
	result.bordered = look != B_NO_BORDER_WINDOW_LOOK;
	result.titled = look != B_BORDERED_WINDOW_LOOK && look != B_NO_BORDER_WINDOW_LOOK;
	// One blocked direction is not enough to make the window fixed: with B_NOT_H_RESIZABLE alone
	// the masked value differs from both bits together and the window stays resizable.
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
	// Compares the whole mask, so a window on several chosen workspaces does not count as being on
	// all of them.
	result.allWorkspaces = workspaces == B_ALL_WORKSPACES;
	result.popup = feel == BPrivate::kMenuWindowFeel;
	result.avoidFocus = (flags & B_AVOID_FOCUS) != 0;
	return result;
}

// Both outputs are set for every type: the feel starts as normal and only the modal and floating
// cases replace it. A type without a case gets the titled look.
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

// Visits a view before its children. The count is read again at each step, so the function may
// change the children, but it must not delete the view it is given, which is used again
// afterwards. A plain function pointer takes no captures; state goes through data.
void
for_each_view(BView* view, void (*function)(BView*, void*), void* data)
{
	function(view, data);
	for (int32 i = 0; i < view->CountChildren(); i++)
		for_each_view(view->ChildAt(i), function, data);
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace) :
	BLooper(title, B_DISPLAY_PRIORITY)
{
	window_look look;
	window_feel feel;
	// The type is turned into look and feel before _Init, which knows nothing of types.
	look_and_feel(type, &look, &feel);
	_Init(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace) :
	BLooper(title, B_DISPLAY_PRIORITY)
{
	_Init(frame, title, look, feel, flags, workspace);
}

// Leaves the window complete but hidden, with its loop not running; the first Show() starts it.
void
BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspaces)
{
	fTitle = title != nullptr ? title : "";
	fFrame = BPrivate::integral(frame);
	// An inverted frame collapses to width 0, which is still one pixel column because rect edges
	// are inclusive.
	if (fFrame.Width() < 0)
		fFrame.right = fFrame.left;
	if (fFrame.Height() < 0)
		fFrame.bottom = fFrame.top;
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	// B_CURRENT_WORKSPACE is stored as the first workspace's bit, here and in SetWorkspaces, so
	// fWorkspaces holds a real mask.
	fWorkspaces = workspaces == B_CURRENT_WORKSPACE ? 1 : workspaces;
	fFocus = nullptr;
	fMouseView = nullptr;
	fLastMouseMovedView = nullptr;
	fDefaultButton = nullptr;
	// Counts hides minus shows; above 0 means hidden. Starting at 1 makes the first Show() bring
	// it to 0.
	fShowLevel = 1;
	fEverShown = false;
	fMinimized = false;
	fDisplayMinimized = false;
	fActive = false;
	fUpdatesDisabled = 0;
	fMinWidth = 0;
	fMaxWidth = 32768;
	fMinHeight = 0;
	fMaxHeight = 32768;
	fMaxZoomWidth = 32768;
	fMaxZoomHeight = 32768;
	fMouseButtons = 0;
	fMouseWhen = 0;
	fPulseRate = 500000;
	fDirty = std::make_unique<BRegion>();
	fTouched = std::make_unique<BRegion>();
	fUpdateQueued = false;
	fDispatchTarget = nullptr;

	// Before the picture is made: it takes the screen's resolution.
	BPrivate::display_start();
	// Inclusive edges again: a frame of width 99 covers 100 pixels.
	fSurface =
		std::make_unique<BPrivate::Surface>(fFrame.IntegerWidth() + 1, fFrame.IntegerHeight() + 1);

	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	fTopView->SetViewColor(kTopViewColor);
	// The top view has no parent to attach it, so the window does it directly.
	fTopView->_Attach(this);

	fLink = std::make_shared<BPrivate::WindowLink>(this);
	fDisplay = std::make_unique<BPrivate::DisplayWindow>(
		fLink, display_look(fLook, fFeel, fFlags, fWorkspaces), fTitle.c_str(), fFrame);

	// Last: other threads find the window through the list (a test's desktop input reads
	// fDisplay), and the list's lock publishes only what was written before.
	BPrivate::register_window(this);
}

// Leaves the window list first, so that other threads no longer find it there, and cuts the link
// given to the display. The views' detach hooks then run while fTopView, fSurface and fDisplay
// still exist. The shortcut messages belong to the window and are deleted with it.
BWindow::~BWindow()
{
	BPrivate::unregister_window(this);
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
BWindow::_LoopStarting()
{
	// Counted until the thread is gone, so that a forced quit and the process's exit can wait
	// for it.
	BPrivate::count_window_thread();
	// Run() stored the thread after a forced quit had listed the running windows.
	if (BPrivate::forced_quit_under_way())
		PostMessage(BPrivate::kMsgQuitNow);
}

// A case that returns has dealt with the message fully; one that breaks sends it on to BLooper's
// normal dispatch. That is how a message for a handler that is neither this window nor one of its
// views still reaches it.
void
BWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	// _IsOwnView leaves out the top view, so a message aimed at that is neither addressed nor for
	// the window and takes the normal way.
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

		case BPrivate::kMsgQuitNow:
			// Quits without asking QuitRequested(), so the window cannot refuse.
			Quit();
			return;

		case BPrivate::kMsgAccessible:
			if (forWindow) {
				_AccessibleRequest(message);
				return;
			}
			break;

		case kMsgUpdate:
			// Cleared before drawing: an invalidation made by a Draw hook can then queue another
			// update instead of counting on this one.
			fUpdateQueued = false;
			// A focus view that went away (removed, or a control disabled) leaves the keyboard
			// to the first control; losing it invalidated, so this update follows.
			_FocusFirstIfNone();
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
				// The window's own ResizeTo has its frame already, and a later one may have
				// changed it since; only the desktop's sizes are news.
				int32 width;
				int32 height;
				if (!message->GetBool("_own", false) && message->FindInt32("width", &width) == B_OK
					&& message->FindInt32("height", &height) == B_OK) {
					// The window stays within its size limits whatever size the desktop
					// tried, as the platform's server kept it.
					float limitedWidth = std::round(
						std::min(fMaxWidth, std::max(fMinWidth, static_cast<float>(width))));
					float limitedHeight = std::round(
						std::min(fMaxHeight, std::max(fMinHeight, static_cast<float>(height))));
					if (limitedWidth != fFrame.Width() || limitedHeight != fFrame.Height())
						_ApplyResize(limitedWidth, limitedHeight);
					// With a maximum width of 300 and a desktop size of 500, the window takes 300
					// and sends that frame back to the desktop. A size within the limits needs no
					// answer.
					if (limitedWidth != width || limitedHeight != height)
						fDisplay->SetFrame(fFrame);
				}
				FrameResized(fFrame.Width(), fFrame.Height());
				return;
			}
			break;

		case B_WINDOW_MOVED:
			if (forWindow) {
				BPoint where;
				// Sets the frame directly: MoveTo would send it to the display again and post
				// another B_WINDOW_MOVED.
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
				// Only a change goes further, so the activation hooks do not run twice for the
				// same state.
				if (active == fActive)
					return;
				fActive = active;
				fAccessibleStale = true;
				// Needs fActive already set, as it does nothing for an inactive window. It comes
				// before the hooks, which then find the focus in place.
				_FocusFirstIfNone();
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
						// Requests are answered in order: after asking for true and then false the
						// list is [true, false], and each report that matches the front removes it
						// without calling the hook.
						if (!fMinimizeEchoes.empty() && fMinimizeEchoes.front() == minimize) {
							// Our own request coming back: the hook heard of it when asked.
							fMinimizeEchoes.pop_front();
							return;
						}
						// A report that does not match means the desktop acted by itself, so the
						// expected answers no longer line up and are dropped.
						fMinimizeEchoes.clear();
						// The desktop restating the state it already had (as when a window is
						// shown or hidden) is no change; a hidden window's own state stands.
						if (minimize == fDisplayMinimized)
							return;
						// The desktop did it on its own; the hook still hears of it.
						fDisplayMinimized = minimize;
						// Set before the hook is called, so that the default Minimize() finds
						// nothing to change and does not ask the desktop for what it has just
						// done.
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
	// MessageReceived reads the target to tell a message sent to the window from one a view passed
	// up. The outer value is put back afterwards so that a nested dispatch does not disturb the
	// one around it.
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
			// It passes the focus view's filters first, as if it had been posted to the view.
			if (fFocus != nullptr && (fDispatchTarget == this || fDispatchTarget == nullptr)) {
				// The filters may stop the message or name another handler. If they name the
				// window itself, the command goes on to BLooper below rather than round again.
				BHandler* handler = fFocus;
				if (!_RunViewFilters(message, fFocus, &handler) || handler == nullptr)
					return;
				if (handler != this) {
					// While the handler runs it counts as the target. If it passes the command up
					// to the window, the test above fails and the command is not sent back to the
					// focus view without end.
					fDispatchTarget = handler;
					handler->MessageReceived(message);
					fDispatchTarget = this;
					return;
				}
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
	// On a screen frame of 0, 0, 1023, 767 with no smaller limits this gives 1013 by 737 at (5,
	// 25), which leaves 5 at the left, right and bottom and 25 at the top for the title.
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
	// BLooper::Quit() needs the looper locked. The window leaves the screen before the teardown
	// starts.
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
	// Only the step from hidden to shown reaches the display. After two extra Hide() calls the
	// level is 3, and the first two Shows merely count down.
	if (wasHidden && !IsHidden()) {
		fDisplay->SetFrame(fFrame);
		fDisplay->Show();
		// Minimize() on a hidden window only records the wish; it is passed on here.
		if (fMinimized)
			_AskDisplayToMinimize(true);
		_Invalidate(Bounds());
	}
	if (locked)
		Unlock();
	// The loop starts on the first call even if the window is still hidden by an earlier Hide().
	// fEverShown is set before Run(), since later calls must take the lock themselves.
	if (!fEverShown) {
		fEverShown = true;
		Run();
	}
}

void
BWindow::Hide()
{
	bool locked = fEverShown && Lock();
	// Tells the display only on the step from 0 to 1. After a surplus Show() the level is -1, and
	// two Hides are needed.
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
	// Also ends the call DispatchMessage makes for a desktop report, where fMinimized is already
	// the new state.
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
	// Recorded before the request goes out, so that its report finds the entry waiting.
	fMinimizeEchoes.push_back(minimize);
	fDisplayMinimized = minimize;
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
	// Only activation is acted on; Activate(false) does nothing.
	if (!active || IsHidden() || (fFlags & B_AVOID_FOCUS) != 0)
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
	// Starts at the top view's children, so the top view's own name is not found.
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		if (BView* found = fTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

BView*
BWindow::FindView(BPoint point) const
{
	// A point over no child hits the top view, which is reported as no view.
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
	// A disabled or hidden button stays the default but does not act as one until it is enabled
	// and visible again.
	if (fDefaultButton == nullptr || !fDefaultButton->IsEnabled() || fDefaultButton->IsHidden())
		return nullptr;
	return fDefaultButton;
}

// The keyboard always lands somewhere: an active window with no focus view hands it to its
// first control, so Tab and the focus mark start from there.
void
BWindow::_FocusFirstIfNone()
{
	if (fActive && fFocus == nullptr && !IsHidden())
		_Navigate(true, false);
}

// Only records the focus and marks the accessible description stale; it calls no MakeFocus hook.
void
BWindow::_SetFocus(BView* view)
{
	fFocus = view;
	fAccessibleStale = true;
}

// Drops the window's focus, mouse and default button pointers to a view that leaves, which may be
// deleted next. The next update or activation finds a new focus.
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
	// The cast gives NULL for NULL and for handlers that are not views, which makes
	// DispatchMessage's static_cast valid when this returns true.
	BView* view = dynamic_cast<BView*>(handler);
	return view != nullptr && view->fWindow == this && view != fTopView;
}

// #pragma mark - drawing


void
BWindow::_Invalidate(BRect windowRect)
{
	// Rounded to whole pixels and cut to the window; an area wholly outside it queues nothing.
	BRect area = BPrivate::integral(windowRect) & Bounds();
	if (!area.IsValid())
		return;
	fDirty->Include(area);
	if (fDirty->CountRects() > kMaxDirtyRects)
		fDirty->Set(fDirty->Frame());
	fAccessibleStale = true;
	_RequestUpdate();
}

// For pixels already changed in fSurface, as after scrolling: they must be presented but not drawn
// again.
void
BWindow::_Touched(BRect windowRect)
{
	BRect area = BPrivate::integral(windowRect) & Bounds();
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
	// One queued message serves all changes made until it is handled.
	if (fUpdateQueued)
		return;
	fUpdateQueued = true;
	PostMessage(kMsgUpdate);
}

void
BWindow::_Redraw()
{
	// While updates are off or the window is hidden, fDirty is kept and drawn later.
	if (fUpdatesDisabled > 0 || IsHidden() || fDirty->IsEmpty())
		return;
	// Works on a copy and empties fDirty first, so that areas invalidated by Draw hooks are kept
	// for the next round.
	BRegion dirty(*fDirty);
	fDirty->MakeEmpty();
	// The window may have shrunk since these areas were added.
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
	// Comes before the test, so a screen reader's description is brought up to date even when
	// there are no pixels to show.
	_PublishAccessible();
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
	// Calls nest: only the last one asks for an update, which then covers everything gathered
	// meanwhile. A surplus call is ignored.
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
		// Lets _Redraw pass its hidden test without calling the display, so nothing appears on the
		// desktop.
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
	// The pixel is packed as alpha, red, green, blue from the top byte down: 0xff336699 gives red
	// 0x33, green 0x66, blue 0x99 and alpha 0xff. If the lock fails all four are 0.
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
	// The window's own coordinates start at 0, 0 wherever it stands on the screen.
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
	// Rounded before comparing, so a move of less than half a pixel from a whole position sends
	// and posts nothing.
	x = std::round(x);
	y = std::round(y);
	if (x == fFrame.left && y == fFrame.top)
		return;
	fFrame.OffsetTo(x, y);
	fDisplay->SetFrame(fFrame);
	// The frame has changed by now; FrameMoved() runs later, when the window's thread takes this
	// message.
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
	// With limits 100 and 300, a width of 50 becomes 100 and one of 500 becomes 300.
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
	// Keeps DispatchMessage from applying this size again: after ResizeTo to 200 and then 300, the
	// first message would otherwise set the width back to 200.
	resized.AddBool("_own", true);
	PostMessage(&resized);
}

// Does not tell the display, because a desktop resize comes through here too; ResizeTo does that
// itself. The surface is resized before the views, so what they draw while resizing has its
// pixels.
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
	// For a screen width of 1023 and a window width of 399, (1023 - 399) / 2 puts 312 on either
	// side.
	MoveTo(screen.left + std::round((screen.Width() - fFrame.Width()) / 2),
		screen.top + std::round((screen.Height() - fFrame.Height()) / 2));
}

void
BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	// Limits that contradict each other are refused whole and the old ones stay.
	if (maxWidth < minWidth || maxHeight < minHeight)
		return;
	fMinWidth = std::max(0.0f, minWidth);
	fMaxWidth = maxWidth;
	fMinHeight = std::max(0.0f, minHeight);
	fMaxHeight = maxHeight;
	fDisplay->SetSizeLimits(fMinWidth, fMaxWidth, fMinHeight, fMaxHeight);
	float width = std::min(fMaxWidth, std::max(fMinWidth, fFrame.Width()));
	float height = std::min(fMaxHeight, std::max(fMinHeight, fFrame.Height()));
	// Brings a window outside the new limits within them at once.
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
	// Only Zoom() without arguments reads these; the window's present size does not change.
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
	// NULL gives an empty title. The looper's name, the window list and the display each keep the
	// title too, so all are told here.
	fTitle = title != nullptr ? title : "";
	SetName(fTitle.c_str());
	BPrivate::set_window_title(this, fTitle.c_str());
	fDisplay->SetTitle(fTitle.c_str());
	fAccessibleStale = true;
}

const char*
BWindow::Title() const
{
	return fTitle.c_str();
}

// Worked out from the look alone. A window set to B_UNTYPED_WINDOW gets the titled look and so
// reports B_TITLED_WINDOW.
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
	// Replaces the feel as well, including one set earlier with SetFeel().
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
	// The hook below hears only of real changes, and gets the old mask, which is saved before it
	// is overwritten.
	if (workspaces == fWorkspaces)
		return;
	uint32 old = fWorkspaces;
	fWorkspaces = workspaces;
	_ApplyLook();
	WorkspacesChanged(old, workspaces);
}

// Sends the complete look built from the four fields, so it must follow a change to fLook, fFeel,
// fFlags or fWorkspaces.
void
BWindow::_ApplyLook()
{
	fDisplay->SetLook(display_look(fLook, fFeel, fFlags, fWorkspaces));
}
