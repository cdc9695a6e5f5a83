#include "MenuTracker.h"

#include "MenuWindow.h"

#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>
#include <Window.h>
#include <cmath>

namespace BPrivate {

namespace {

std::mutex sSessionLock;
std::shared_ptr<MenuTracker> sCurrent;

// While a window of a caller waiting in Go() is blocked, it still draws this often.
const bigtime_t kCallerUpdateInterval = 50000;

void
post_pointer(const BMessenger& window, int32 kind, BPoint screen, uint32 buttons)
{
	BMessage message(kMsgMenuPointer);
	message.AddInt32("kind", kind);
	message.AddPoint("screen", screen);
	message.AddInt32("buttons", static_cast<int32>(buttons));
	window.SendMessage(&message);
}

} // namespace

MenuTracker::MenuTracker(const Options& options) :
	fOptions(options),
	fDone(false),
	fChosen(nullptr),
	fKeyLevel(-1),
	fDoneSemaphore(create_sem(0, "menu session"))
{
}

MenuTracker::~MenuTracker()
{
	delete_sem(fDoneSemaphore);
}

std::shared_ptr<MenuTracker>
MenuTracker::Open(BMenu* root, BPoint leftTop, const Options& options, bool highlightFirst)
{
	// One session at a time, as menus take all of the program's input while open.
	if (std::shared_ptr<MenuTracker> previous = Current())
		previous->Dismiss();
	std::shared_ptr<MenuTracker> tracker(new MenuTracker(options));
	{
		std::lock_guard<std::mutex> guard(sSessionLock);
		sCurrent = tracker;
	}
	tracker->_OpenLevel(root, nullptr, leftTop, BRect(), highlightFirst);
	return tracker;
}

std::shared_ptr<MenuTracker>
MenuTracker::Current()
{
	std::lock_guard<std::mutex> guard(sSessionLock);
	return sCurrent;
}

bool
MenuTracker::RouteMouse(int32 kind, BPoint screen, uint32 buttons)
{
	std::shared_ptr<MenuTracker> tracker = Current();
	if (!tracker)
		return false;
	tracker->Pointer(kind, screen, buttons);
	return true;
}

bool
MenuTracker::RouteKey(const std::string& bytes)
{
	std::shared_ptr<MenuTracker> tracker = Current();
	if (!tracker)
		return false;
	tracker->Key(bytes);
	return true;
}

void
MenuTracker::Pointer(int32 kind, BPoint screen, uint32 buttons)
{
	std::unique_lock<std::mutex> lock(fLock);
	if (fDone)
		return;
	for (int32 level = static_cast<int32>(fLevels.size()) - 1; level >= 0; level--) {
		if (!fLevels[level].frame.Contains(screen))
			continue;
		if (kind == kDown)
			fOptions.awaitRelease = false;
		BMessenger window = fLevels[level].window;
		if (!window.IsValid()) {
			// Its maker sends this on once the window is there, ahead of anything later.
			fLevels[level].early.push_back(PointerEvent { kind, screen, buttons });
			return;
		}
		lock.unlock();
		post_pointer(window, kind, screen, buttons);
		return;
	}
	for (int32 index = 0; index < static_cast<int32>(fOptions.barFrames.size()); index++) {
		if (!fOptions.barFrames[index].Contains(screen))
			continue;
		if (index != fOptions.barIndex && kind != kUp) {
			// Sliding along the bar opens the menu of the item under the pointer.
			BMessage message(kMsgMenuBarSwitch);
			message.AddInt32("index", index);
			fOptions.bar.SendMessage(&message);
			if (kind == kDown) {
				fOptions.awaitRelease = true;
				fOptions.pressedAt = screen;
			}
		} else if (kind == kDown) {
			// A click on the open item's title closes its menu.
			lock.unlock();
			Dismiss();
		} else if (kind == kUp)
			fOptions.awaitRelease = false;
		return;
	}
	// Outside every menu: a press closes them without choosing; the release of the opening press
	// after a drag away does too.
	if (kind == kDown) {
		lock.unlock();
		Dismiss();
		return;
	}
	if (kind == kUp && fOptions.awaitRelease) {
		fOptions.awaitRelease = false;
		bool keep = fOptions.openAnyway || fOptions.clickToOpen.Contains(screen)
			|| !_MovedSincePress(screen);
		if (!keep) {
			lock.unlock();
			Dismiss();
		}
	}
}

void
MenuTracker::Key(const std::string& bytes)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fDone)
		return;
	fKeys.push_back(bytes);
	if (fKeyLevel < 0)
		_SendNextKeyLocked();
}

void
MenuTracker::KeyHandled()
{
	std::lock_guard<std::mutex> guard(fLock);
	fKeyLevel = -1;
	if (!fDone)
		_SendNextKeyLocked();
}

void
MenuTracker::_SendNextKeyLocked()
{
	// A level still being made has no window yet; its maker sends the key once it has one.
	if (fKeys.empty() || fLevels.empty() || !fLevels.back().window.IsValid())
		return;
	BMessage message(kMsgMenuKey);
	message.AddString("bytes", fKeys.front().c_str());
	fKeys.pop_front();
	fKeyLevel = static_cast<int32>(fLevels.size()) - 1;
	fLevels.back().window.SendMessage(&message);
}

void
MenuTracker::Hover(int32 level, BMenuItem* item, BRect itemOnScreen, bool highlightFirst)
{
	BRect parentFrame;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fDone || level < 0 || level >= static_cast<int32>(fLevels.size()))
			return;
		if (level + 1 < static_cast<int32>(fLevels.size()) && fLevels[level + 1].opener == item)
			return;
		_CloseAboveLocked(level);
		if (item == nullptr || item->Submenu() == nullptr || !item->IsEnabled())
			return;
		parentFrame = fLevels[level].frame;
	}
	// Beside the parent, its first item level with the hovered one.
	_OpenLevel(item->Submenu(), item, BPoint(parentFrame.right - 1, itemOnScreen.top - 2),
		parentFrame, highlightFirst);
}

void
MenuTracker::Release(int32, BMenuItem* item, BPoint screen)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fDone)
			return;
		if (fOptions.awaitRelease) {
			// The press that opened the menu: a click leaves it open to choose from, a drag
			// onto an item chooses it.
			fOptions.awaitRelease = false;
			if (fOptions.openAnyway || fOptions.clickToOpen.Contains(screen)
				|| !_MovedSincePress(screen))
				return;
		}
		if (item == nullptr || item->Submenu() != nullptr)
			return;
	}
	Choose(item);
}

void
MenuTracker::Choose(BMenuItem* item)
{
	if (item == nullptr || IsDone())
		return;
	// A bar's or a field's menu belongs to the owner's window: the owner marks the item and
	// sends its message there, where it draws the marks too.
	if (fOptions.owner.IsValid()) {
		_End(item, true);
		return;
	}
	BMessenger fallback = fOptions.defaultTarget;
	bool deliver = fOptions.deliver;
	_End(item);
	Deliver(item, deliver, fallback);
}

void
MenuTracker::Deliver(BMenuItem* item, bool deliver, const BMessenger& fallback)
{
	if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
		item->SetMarked(true);
	if (!deliver || item->Message() == nullptr)
		return;
	if (item->Messenger().IsValid())
		item->Invoke();
	else if (fallback.IsValid()) {
		BMessage clone(*item->Message());
		clone.AddInt64("when", system_time());
		clone.AddPointer("source", item);
		clone.AddInt32("index", item->Menu() != nullptr ? item->Menu()->IndexOf(item) : -1);
		fallback.SendMessage(&clone);
	}
}

void
MenuTracker::CloseAbove(int32 level)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (!fDone)
		_CloseAboveLocked(level);
}

void
MenuTracker::CloseLevel(int32 level)
{
	if (level <= 0) {
		Dismiss();
		return;
	}
	CloseAbove(level - 1);
}

void
MenuTracker::StepBar(int32 step)
{
	std::lock_guard<std::mutex> guard(fLock);
	int32 count = static_cast<int32>(fOptions.barMenus.size());
	if (fDone || count == 0 || !fOptions.bar.IsValid())
		return;
	int32 index = fOptions.barIndex;
	for (int32 tries = 0; tries < count; tries++) {
		index = (index + step + count) % count;
		BMenu* menu = fOptions.barMenus[index];
		if (menu != nullptr && menu->IsEnabled())
			break;
	}
	if (index == fOptions.barIndex)
		return;
	BMessage message(kMsgMenuBarSwitch);
	message.AddInt32("index", index);
	message.AddBool("keyboard", true);
	fOptions.bar.SendMessage(&message);
}

void
MenuTracker::SwitchBar(int32 index, bool highlightFirst)
{
	BMenu* menu;
	BRect frame;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fDone || index == fOptions.barIndex || index < 0
			|| index >= static_cast<int32>(fOptions.barMenus.size())
			|| fOptions.barMenus[index] == nullptr)
			return;
		_CloseAboveLocked(-1);
		fOptions.barIndex = index;
		menu = fOptions.barMenus[index];
		frame = fOptions.barFrames[index];
	}
	_OpenLevel(menu, nullptr, BPoint(frame.left, frame.bottom + 1), BRect(), highlightFirst);
}

void
MenuTracker::Dismiss()
{
	_End(nullptr);
}

BMenuItem*
MenuTracker::Wait()
{
	// The caller's window, if any, holds its own lock while it waits here: it keeps drawing.
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	while (true) {
		bigtime_t timeout = caller != nullptr ? kCallerUpdateInterval : B_INFINITE_TIMEOUT;
		status_t status = acquire_sem_etc(fDoneSemaphore, 1, B_RELATIVE_TIMEOUT, timeout);
		if (status == B_OK)
			break;
		if (status == B_TIMED_OUT || status == B_INTERRUPTED) {
			if (caller != nullptr)
				caller->UpdateIfNeeded();
			continue;
		}
		break;
	}
	std::lock_guard<std::mutex> guard(fLock);
	return fChosen;
}

bool
MenuTracker::IsDone()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fDone;
}

const MenuTracker::Options&
MenuTracker::GetOptions() const
{
	return fOptions;
}

void
MenuTracker::_OpenLevel(
	BMenu* menu, BMenuItem* opener, BPoint leftTop, BRect avoid, bool highlightFirst)
{
	MenuWindow::DetachFromOldWindow(menu);
	BRect size = menu->_ComputeLayout();
	menu->fLayoutValid = true;
	BRect screen = BScreen().Frame();
	BRect frame(leftTop.x, leftTop.y, leftTop.x + size.Width(), leftTop.y + size.Height());
	// On the screen: a submenu that does not fit on the right opens on its parent's left.
	if (frame.right > screen.right) {
		if (avoid.IsValid())
			frame.OffsetTo(avoid.left - size.Width() + 1, frame.top);
		else
			frame.OffsetBy(screen.right - frame.right, 0);
	}
	if (frame.bottom > screen.bottom)
		frame.OffsetBy(0, screen.bottom - frame.bottom);
	if (frame.left < screen.left)
		frame.OffsetBy(screen.left - frame.left, 0);
	if (frame.top < screen.top)
		frame.OffsetBy(0, screen.top - frame.top);

	int32 level;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fDone)
			return;
		level = static_cast<int32>(fLevels.size());
		fLevels.push_back(Level { menu, opener, BMessenger(), frame, {} });
	}
	menu->fTracker = shared_from_this();
	menu->fLevel = level;
	for (BMenuItem* item : menu->fItems)
		item->fSelected = false;
	menu->fHighlighted = highlightFirst ? menu->_NextSelectable(-1, 1) : -1;
	if (BMenuItem* first = menu->ItemAt(menu->fHighlighted))
		first->fSelected = true;

	BWindow* parent = fOptions.parent;
	MenuWindow* window = new MenuWindow(menu, shared_from_this(), level, frame, parent);
	BMessenger messenger(nullptr, window);
	// Reachable before it shows: input that comes meanwhile waits in its queue.
	bool stale = false;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (!fDone && level < static_cast<int32>(fLevels.size()) && fLevels[level].menu == menu) {
			fLevels[level].window = messenger;
			for (const PointerEvent& event : fLevels[level].early)
				post_pointer(messenger, event.kind, event.screen, event.buttons);
			fLevels[level].early.clear();
			if (fKeyLevel < 0)
				_SendNextKeyLocked();
		} else
			stale = true;
	}
	window->Show();
	// Closed while it was being made.
	if (stale)
		messenger.SendMessage(kMsgMenuClose);
}

void
MenuTracker::_CloseAboveLocked(int32 level)
{
	while (static_cast<int32>(fLevels.size()) > level + 1) {
		fLevels.back().window.SendMessage(kMsgMenuClose);
		fLevels.pop_back();
	}
	// A key sent to a level now gone will not be answered for.
	if (fKeyLevel > level) {
		fKeyLevel = -1;
		_SendNextKeyLocked();
	}
}

void
MenuTracker::_End(BMenuItem* chosen, bool ownerDelivers)
{
	// Forgetting the session may drop the last other reference to it.
	std::shared_ptr<MenuTracker> keep = shared_from_this();
	BMessenger owner;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fDone)
			return;
		fDone = true;
		fChosen = chosen;
		_CloseAboveLocked(-1);
		owner = fOptions.owner;
	}
	{
		std::lock_guard<std::mutex> guard(sSessionLock);
		if (sCurrent.get() == this)
			sCurrent.reset();
	}
	if (owner.IsValid()) {
		BMessage ended(kMsgMenuEnded);
		if (ownerDelivers && chosen != nullptr) {
			ended.AddPointer("chosen", chosen);
			ended.AddBool("deliver", fOptions.deliver);
		}
		owner.SendMessage(&ended);
	}
	release_sem(fDoneSemaphore);
}

bool
MenuTracker::_MovedSincePress(BPoint screen) const
{
	return std::fabs(screen.x - fOptions.pressedAt.x) > 3
		|| std::fabs(screen.y - fOptions.pressedAt.y) > 3;
}

} // namespace BPrivate
