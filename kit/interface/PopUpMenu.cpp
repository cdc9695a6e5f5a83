/*
 * Runs a pop-up as a MenuTracker session: Go() builds the options from its arguments, the pointer
 * state and the calling thread's window, then either returns NULL at once or waits for the choice.
 */
#include "PopUpMenu.h"

#include "MenuTracker.h"
#include "MenuWindow.h"

#include <Display.h>
#include <Looper.h>
#include <Messenger.h>
#include <Window.h>

using BPrivate::MenuTracker;

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout) :
	BMenu(name, layout),
	fAutoDestruct(false)
{
	SetRadioMode(radioMode);
	if (labelFromMarked)
		SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem*
BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool asynchronous)
{
	return Go(where, deliversMessage, openAnyway, BRect(), asynchronous);
}

BMenuItem*
BPopUpMenu::Go(
	BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen, bool asynchronous)
{
	MenuTracker::Options options;
	options.deliver = deliversMessage;
	options.openAnyway = openAnyway;
	options.clickToOpen = clickToOpen;
	BPoint pointer;
	uint32 buttons = 0;
	BPrivate::display_pointer(&pointer, &buttons);
	// A button already down means the menu was opened by a press, whose release is still to come.
	options.awaitRelease = buttons != 0;
	options.pressedAt = pointer;
	// Null when the calling thread does not run a window; parent and default target then stay
	// unset.
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	if (caller != nullptr) {
		options.parent = caller;
		options.defaultTarget = BMessenger(caller);
	}
	// Limited to asynchronous calls, since after a synchronous one this function still uses the
	// menu.
	options.deleteWhenClosed = asynchronous && fAutoDestruct;
	std::shared_ptr<MenuTracker> session = MenuTracker::Open(this, where, options, false);
	if (asynchronous)
		return nullptr;
	BMenuItem* chosen = session->Wait();
	// The caller may delete the menu now: no closing window may still show it.
	BPrivate::MenuWindow::DetachFromOldWindow(this);
	return chosen;
}

void
BPopUpMenu::SetAsyncAutoDestruct(bool on)
{
	fAutoDestruct = on;
}

bool
BPopUpMenu::AsyncAutoDestruct() const
{
	return fAutoDestruct;
}
