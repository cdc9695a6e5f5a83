#ifndef _MENU_WINDOW_H
#define _MENU_WINDOW_H

// The window an open menu is shown in: a pop-up over the window it was opened from that never
// takes the focus. It hands its menu the session's pointer and key messages; input posted to it
// straight away (not through the display) goes to the session the same way.

#include <Window.h>
#include <memory>

class BMenu;

namespace BPrivate {

class MenuTracker;

class MenuWindow : public BWindow {
public:
	MenuWindow(BMenu* menu, std::shared_ptr<MenuTracker> tracker, int32 level, BRect frame,
		BWindow* parent);

	virtual void DispatchMessage(BMessage* message, BHandler* target);
	virtual bool QuitRequested();
	virtual void Quit();

	// Waits until neither the menu nor its submenus are shown by a window any more (those
	// windows are closing); one that has not let go after a while is made to.
	static void DetachFromOldWindow(BMenu* menu);
	// The window showing a menu, or NULL; what a test looks at to find an open menu.
	static BWindow* WindowOf(const BMenu* menu);

private:
	void _Close();
	void _DetachMenu();

	BMenu* fMenu;
	std::weak_ptr<MenuTracker> fTracker;
	int32 fLevel;
	// Closed because the session closed this level, not because the window was made to quit.
	bool fClosedBySession;
};

} // namespace BPrivate

#endif // _MENU_WINDOW_H
