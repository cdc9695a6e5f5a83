#include "MenuWindow.h"

#include "MenuTracker.h"
#include "WindowPrivate.h"

#include <Display.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

namespace BPrivate {

MenuWindow::MenuWindow(
	BMenu* menu, std::shared_ptr<MenuTracker> tracker, int32 level, BRect frame, BWindow* parent) :
	BWindow(frame, menu->Name() != nullptr ? menu->Name() : "menu", B_NO_BORDER_WINDOW_LOOK,
		kMenuWindowFeel,
		B_AVOID_FOCUS | B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE
			| B_NOT_RESIZABLE),
	fMenu(menu),
	fTracker(tracker),
	fLevel(level)
{
	menu->SetResizingMode(B_FOLLOW_ALL);
	menu->MoveTo(0, 0);
	menu->ResizeTo(frame.Width(), frame.Height());
	AddChild(menu);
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
			if (fMenu != nullptr && fMenu->Window() == this)
				fMenu->_PointerMessage(message);
			return;
		case kMsgMenuKey:
			if (fMenu != nullptr && fMenu->Window() == this)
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
	// Whatever way the window goes, the menu is not its to delete.
	_DetachMenu();
	BWindow::Quit();
}

void
MenuWindow::DetachFromOldWindow(BMenu* menu)
{
	if (menu == nullptr)
		return;
	// Submenus first: they sit in windows above their parent's.
	for (int32 i = 0; i < menu->CountItems(); i++)
		DetachFromOldWindow(menu->SubmenuAt(i));
	BWindow* old = menu->Window();
	if (old == nullptr || !old->Lock())
		return;
	if (menu->Window() == old) {
		old->RemoveChild(menu);
		menu->fTracker.reset();
		menu->fLevel = -1;
	}
	old->Unlock();
}

void
MenuWindow::_Close()
{
	Quit();
}

void
MenuWindow::_DetachMenu()
{
	BMenu* menu = fMenu;
	fMenu = nullptr;
	if (menu == nullptr || menu->Window() != this)
		return;
	std::shared_ptr<MenuTracker> tracker = fTracker.lock();
	bool deleteMenu = fLevel == 0 && tracker && tracker->GetOptions().deleteWhenClosed;
	RemoveChild(menu);
	menu->fTracker.reset();
	menu->fLevel = -1;
	menu->fHighlighted = -1;
	for (BMenuItem* item : menu->fItems)
		item->fSelected = false;
	if (deleteMenu) {
		// Its submenus may still be shown by windows closing above this one.
		for (int32 i = 0; i < menu->CountItems(); i++)
			DetachFromOldWindow(menu->SubmenuAt(i));
		delete menu;
	}
}

} // namespace BPrivate
