/*
 * Turns clicks on a row of menu titles, and Command shortcuts, into open menus or invoked items. A
 * press goes from MouseDown() to _Open(), which hands a MenuTracker session the frames and
 * submenus of the titles; messages then tell the bar to switch to another title or that the
 * session has ended. The bar holds the session only weakly, so each use has to lock it first and
 * cope with its being gone. Shortcuts need no session and search the menus directly.
 */
#include "MenuBar.h"

#include "MenuTracker.h"
#include "MenuWindow.h"

#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>
#include <cctype>

using BPrivate::MenuTracker;

BMenuBar::BMenuBar(
	BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit) :
	BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, resizeToFit)
{
}

BMenuBar::~BMenuBar()
{
	// The session works with the bar's menus, so it is dismissed before the base class is torn
	// down; lock() gives null when none is left.
	if (std::shared_ptr<MenuTracker> session = fSession.lock())
		session->Dismiss();
}

void
BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	if (IsResizeToFit() && Window() != nullptr) {
		// As wide as the window; the resizing mode keeps it so.
		float height = Bounds().Height();
		// Subtracting the left edge lines up the right edges: in a window 399 wide, a bar starting
		// at 10 becomes 389 wide and ends at 399.
		ResizeTo(Window()->Bounds().Width() - Frame().left, height);
	}
}

void
BMenuBar::Draw(BRect updateRect)
{
	BMenu::Draw(updateRect);
}

void
BMenuBar::MouseDown(BPoint where)
{
	BMenuItem* item = _ItemAt(where);
	if (item == nullptr || !item->_IsSelectable())
		return;
	if (item->Submenu() == nullptr) {
		// A title without a menu is a command of its own.
		_Invoke(item);
		return;
	}
	// Still held, the release decides (a drag onto an item chooses it); already up, the menu
	// simply stays open.
	BPoint pointer;
	uint32 buttons = 0;
	// With false this reads the present button state rather than a queued event, so a quick click
	// already released gives 0.
	GetMouse(&pointer, &buttons, false);
	_Open(IndexOf(item), false, buttons != 0, ConvertToScreen(where));
}

void
BMenuBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case BPrivate::kMsgMenuEnded: {
			_Highlight(-1);
			// The menus are the bar's again once their windows have let go of them.
			BPrivate::MenuWindow::DetachFromOldWindow(this);
			// Without a "chosen" item the menu closed with no choice made, and nothing is
			// delivered.
			if (BMenuItem* chosen = static_cast<BMenuItem*>(message->GetPointer("chosen")))
				MenuTracker::Deliver(
					chosen, message->GetBool("deliver", true), BMessenger(Window()));
			InvalidateLayout();
			Invalidate();
			break;
		}
		case BPrivate::kMsgMenuBarSwitch: {
			int32 index = message->GetInt32("index", -1);
			std::shared_ptr<MenuTracker> session = fSession.lock();
			// A switch message can arrive after its session has finished, or carry no index;
			// either way it is dropped and the highlight stays.
			if (session && !session->IsDone() && ItemAt(index) != nullptr) {
				_Highlight(index);
				session->SwitchBar(index, message->GetBool("keyboard", false));
			}
			break;
		}
		default:
			BMenu::MessageReceived(message);
			break;
	}
}

void
BMenuBar::FrameResized(float newWidth, float newHeight)
{
	BMenu::FrameResized(newWidth, newHeight);
	Invalidate();
}

void
BMenuBar::_Open(int32 index, bool highlightFirst, bool pressed, BPoint screenWhere)
{
	MenuTracker::Options options;
	options.owner = BMessenger(this);
	options.bar = BMessenger(this);
	options.defaultTarget = BMessenger(Window());
	options.parent = Window();
	options.awaitRelease = pressed;
	options.pressedAt = screenWhere;
	for (int32 i = 0; i < CountItems(); i++) {
		BMenuItem* item = ItemAt(i);
		options.barFrames.push_back(ConvertToScreen(item->Frame()));
		// Both vectors gain one entry per title to stay parallel by item index; a title that
		// cannot be opened holds its place with a null menu.
		options.barMenus.push_back(item->_IsSelectable() ? item->Submenu() : nullptr);
	}
	options.barIndex = index;
	_Highlight(index);
	// The index is not checked here: callers must pass that of an item with a submenu.
	BRect frame = options.barFrames[index];
	fSession = MenuTracker::Open(
		ItemAt(index)->Submenu(), BPoint(frame.left, frame.bottom + 1), options, highlightFirst);
}

bool
BMenuBar::_InvokeShortcut(uint32 key, uint32 modifiers)
{
	// Items with a shortcut store B_COMMAND_KEY among their modifiers, so it is added here for the
	// exact comparison to succeed.
	BMenuItem* item = _FindShortcut(this, key, modifiers | B_COMMAND_KEY);
	if (item == nullptr)
		return false;
	// Marked before invoking, so the radio group is already up to date when the message goes out.
	if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
		item->SetMarked(true);
	_Invoke(item);
	return true;
}

BMenuItem*
BMenuBar::_FindShortcut(BMenu* menu, uint32 key, uint32 modifiers)
{
	// A disabled menu hides the shortcuts of its whole subtree.
	if (menu == nullptr || !menu->IsEnabled())
		return nullptr;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		uint32 itemModifiers = 0;
		char shortcut = item->Shortcut(&itemModifiers);
		const uint32 kRelevant = B_COMMAND_KEY | B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY;
		// Only the item's modifiers are masked, so the caller's must hold none but these four
		// bits. Lowering the case lets a shortcut 'S' match key 's'. The first match in
		// depth-first order wins, an item coming before its own submenu.
		if (shortcut != 0 && item->_IsSelectable()
			&& static_cast<uint32>(std::tolower(static_cast<uint8>(shortcut))) == key
			&& (itemModifiers & kRelevant) == modifiers)
			return item;
		if (BMenuItem* found = _FindShortcut(item->Submenu(), key, modifiers))
			return found;
	}
	return nullptr;
}

void
BMenuBar::_Invoke(BMenuItem* item)
{
	// Without a target of its own the item speaks to the bar's window.
	item->Invoke();
}
