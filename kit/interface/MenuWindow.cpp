#include "MenuWindow.h"

#include "MenuTracker.h"
#include "WindowPrivate.h"

#include <Display.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace BPrivate {

namespace {

// Which window shows which menu. A menu enters before its window takes it and leaves after the
// window has let go, so whoever finds it gone may reuse or delete it.
std::mutex sShownLock;
std::condition_variable sShownChanged;
std::map<const BMenu*, BWindow*> sShown;

// How long a closing window gets to let go of its menu before it is taken from it.
const auto kLetGoTime = std::chrono::seconds(3);

} // namespace

MenuWindow::MenuWindow(
	BMenu* menu, std::shared_ptr<MenuTracker> tracker, int32 level, BRect frame, BWindow* parent) :
	BWindow(frame, menu->Name() != nullptr ? menu->Name() : "menu", B_NO_BORDER_WINDOW_LOOK,
		kMenuWindowFeel,
		B_AVOID_FOCUS | B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE
			| B_NOT_RESIZABLE),
	fMenu(menu),
	fTracker(tracker),
	fLevel(level),
	fClosedBySession(false)
{
	menu->SetResizingMode(B_FOLLOW_ALL);
	menu->MoveTo(0, 0);
	menu->ResizeTo(frame.Width(), frame.Height());
	AddChild(menu);
	{
		std::lock_guard<std::mutex> guard(sShownLock);
		sShown[menu] = this;
	}
	if (parent != nullptr && parent->_DisplayWindow() != nullptr)
		_DisplayWindow()->SetTransientParent(parent->_DisplayWindow());
	// The first menu of a session takes the whole pointer and keyboard: a click anywhere reaches
	// the session, which closes the menus when it is outside them.
	if (level == 0)
		_DisplayWindow()->SetGrab(true);
}

void
MenuWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	switch (message->what) {
		case kMsgMenuPointer:
			if (fMenu != nullptr && ChildAt(0) == fMenu)
				fMenu->_PointerMessage(message);
			return;
		case kMsgMenuKey:
			if (fMenu != nullptr && ChildAt(0) == fMenu)
				fMenu->_KeyMessage(message);
			return;
		case kMsgMenuClose:
			_Close();
			return;
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED: {
			// Posted to this window directly rather than through the display: the session
			// routes it all the same.
			std::shared_ptr<MenuTracker> tracker = fTracker.lock();
			BPoint where;
			if (!tracker || message->FindPoint("where", &where) != B_OK)
				return;
			int32 kind = message->what == B_MOUSE_DOWN ? MenuTracker::kDown
				: message->what == B_MOUSE_UP          ? MenuTracker::kUp
													   : MenuTracker::kMoved;
			tracker->Pointer(
				kind, ConvertToScreen(where), static_cast<uint32>(message->GetInt32("buttons", 0)));
			return;
		}
		case B_KEY_DOWN:
			if (std::shared_ptr<MenuTracker> tracker = fTracker.lock())
				tracker->Key(message->GetString("bytes", ""));
			return;
		case B_KEY_UP:
		case B_MOUSE_WHEEL_CHANGED:
			return;
		default:
			BWindow::DispatchMessage(message, target);
			return;
	}
}

bool
MenuWindow::QuitRequested()
{
	// The desktop's close (or the program quitting) ends the whole session.
	if (std::shared_ptr<MenuTracker> tracker = fTracker.lock())
		tracker->Dismiss();
	_DetachMenu();
	return true;
}

void
MenuWindow::Quit()
{
	// Whatever way the window goes (the program quitting all its windows, too), the session ends
	// and whoever waits in Go() hears of it; and the menu is not the window's to delete.
	if (!fClosedBySession) {
		if (std::shared_ptr<MenuTracker> tracker = fTracker.lock())
			tracker->Dismiss();
	}
	_DetachMenu();
	BWindow::Quit();
}

void
MenuWindow::DetachFromOldWindow(BMenu* menu)
{
	if (menu == nullptr)
		return;
	for (int32 i = 0; i < menu->CountItems(); i++)
		DetachFromOldWindow(menu->SubmenuAt(i));
	BWindow* old = nullptr;
	{
		std::unique_lock<std::mutex> lock(sShownLock);
		if (sShownChanged.wait_for(lock, kLetGoTime, [menu] { return sShown.count(menu) == 0; }))
			return;
		old = sShown[menu];
	}
	// Stuck (its thread busy elsewhere): take the menu out under the window's lock.
	if (!old->Lock())
		return;
	if (old->ChildAt(0) == menu) {
		old->RemoveChild(menu);
		menu->fTracker.reset();
		menu->fLevel = -1;
	}
	{
		std::lock_guard<std::mutex> guard(sShownLock);
		sShown.erase(menu);
	}
	sShownChanged.notify_all();
	old->Unlock();
}

BWindow*
MenuWindow::WindowOf(const BMenu* menu)
{
	std::lock_guard<std::mutex> guard(sShownLock);
	auto found = sShown.find(menu);
	return found != sShown.end() ? found->second : nullptr;
}

void
MenuWindow::_Close()
{
	fClosedBySession = true;
	Quit();
}

void
MenuWindow::_DetachMenu()
{
	BMenu* menu = fMenu;
	fMenu = nullptr;
	if (menu == nullptr || ChildAt(0) != menu)
		return;
	std::shared_ptr<MenuTracker> tracker = fTracker.lock();
	bool deleteMenu = fLevel == 0 && tracker && tracker->GetOptions().deleteWhenClosed;
	RemoveChild(menu);
	menu->fTracker.reset();
	menu->fLevel = -1;
	menu->fHighlighted = -1;
	for (BMenuItem* item : menu->fItems)
		item->fSelected = false;
	{
		std::lock_guard<std::mutex> guard(sShownLock);
		auto found = sShown.find(menu);
		if (found != sShown.end() && found->second == this)
			sShown.erase(found);
	}
	sShownChanged.notify_all();
	if (deleteMenu) {
		// Its submenus may still be shown by windows closing above this one.
		for (int32 i = 0; i < menu->CountItems(); i++)
			DetachFromOldWindow(menu->SubmenuAt(i));
		delete menu;
	}
}

} // namespace BPrivate
