#ifndef _MENU_TRACKER_H
#define _MENU_TRACKER_H

// One open menu session: the menus shown, one window per level (the menu opened first at level
// 0, each submenu one above its parent), what was chosen, and who waits for it. While a session
// is open every pointer event and key of the program's windows comes here (from the display's
// thread) and is handed, as a message, to the menu window under the pointer or to the topmost one
// for keys; so menus are driven by the same input as everything else, whichever window the
// desktop gives it to. A session never locks a window: it posts to them. Only the thread that
// opens a menu locks the stale window that still shows it.

#include <Messenger.h>
#include <OS.h>
#include <Rect.h>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BMenu;
class BMenuItem;
class BWindow;

namespace BPrivate {

// To a menu window: pointer input at "screen" ("kind", "buttons"); a key ("bytes"); close.
const uint32 kMsgMenuPointer = '_mpt';
const uint32 kMsgMenuKey = '_mky';
const uint32 kMsgMenuClose = '_mcl';
// To the view a session was opened from (a bar or a field): it has ended; with "chosen" (a
// BMenuItem pointer) and "deliver", the view marks and invokes that item in its own thread.
const uint32 kMsgMenuEnded = '_men';
// To a menu bar: open the menu of the item at "index" instead ("keyboard": highlight its first).
const uint32 kMsgMenuBarSwitch = '_mbs';

class MenuTracker : public std::enable_shared_from_this<MenuTracker> {
public:
	enum PointerKind { kDown = 0, kUp, kMoved };

	struct Options {
		// Chosen items send their message (Go's deliversMessage).
		bool deliver = true;
		// The menu stays open when the opening press is released anywhere (openAnyway).
		bool openAnyway = false;
		// Releasing the opening press inside this screen rect keeps the menu open.
		BRect clickToOpen;
		// The button that opened the menu is still down.
		bool awaitRelease = false;
		BPoint pressedAt;
		// Told kMsgMenuEnded; where items without a target send; the menus' transient parent.
		BMessenger owner;
		BMessenger defaultTarget;
		BWindow* parent = nullptr;
		// A bar's session: its items' screen frames and menus, and which one is open.
		BMessenger bar;
		std::vector<BRect> barFrames;
		std::vector<BMenu*> barMenus;
		int32 barIndex = -1;
		// The opened menu is deleted once closed (an asynchronous pop-up).
		bool deleteWhenClosed = false;
	};

	// Opens root with its left top at a screen point, ending any other session first.
	static std::shared_ptr<MenuTracker> Open(
		BMenu* root, BPoint leftTop, const Options& options, bool highlightFirst);
	static std::shared_ptr<MenuTracker> Current();
	// From the display thread, for input to any window: true when a session took it.
	static bool RouteMouse(int32 kind, BPoint screen, uint32 buttons);
	static bool RouteKey(const std::string& bytes);

	void Pointer(int32 kind, BPoint screen, uint32 buttons);
	// Keys go to the topmost menu one at a time: each waits until the one before has been
	// handled, so a key after Right reaches the submenu that Right opened.
	void Key(const std::string& bytes);
	void KeyHandled();

	// From the menu windows, each about its own level.
	// The pointer or the keyboard is on an item of a level: its submenu opens, others close.
	void Hover(int32 level, BMenuItem* item, BRect itemOnScreen, bool highlightFirst);
	// The button went up over an item (NULL: over none) of a level.
	void Release(int32 level, BMenuItem* item, BPoint screen);
	void Choose(BMenuItem* item);
	// Marks a chosen item (in a radio-mode menu) and sends its message when asked to, to its
	// target or else to fallback. From the thread that may touch the menu's owner.
	static void Deliver(BMenuItem* item, bool deliver, const BMessenger& fallback);
	// Closes the levels above one, or one and those above.
	void CloseAbove(int32 level);
	void CloseLevel(int32 level);
	// Moves a bar's session to the next or previous menu of the bar.
	void StepBar(int32 step);
	// From the bar's window: open another item's menu.
	void SwitchBar(int32 index, bool highlightFirst);
	void Dismiss();

	// Waits for the end of the session; returns the chosen item or NULL. From a window's thread
	// that window keeps drawing meanwhile.
	BMenuItem* Wait();
	bool IsDone();
	const Options& GetOptions() const;

	~MenuTracker();

private:
	struct PointerEvent {
		int32 kind;
		BPoint screen;
		uint32 buttons;
	};

	struct Level {
		BMenu* menu;
		BMenuItem* opener;
		BMessenger window;
		BRect frame;
		// What came for the level while its window was still being made.
		std::vector<PointerEvent> early;
	};

	explicit MenuTracker(const Options& options);
	void _OpenLevel(
		BMenu* menu, BMenuItem* opener, BPoint leftTop, BRect avoid, bool highlightFirst);
	// With fLock held: asks the windows above level to close.
	void _CloseAboveLocked(int32 level);
	void _End(BMenuItem* chosen, bool ownerDelivers = false);
	// With fLock held: hands the next waiting key to the topmost menu.
	void _SendNextKeyLocked();
	bool _MovedSincePress(BPoint screen) const;

	std::mutex fLock;
	Options fOptions;
	std::vector<Level> fLevels;
	bool fDone;
	BMenuItem* fChosen;
	std::deque<std::string> fKeys;
	// The level handling a key now, or -1.
	int32 fKeyLevel;
	sem_id fDoneSemaphore;
};

} // namespace BPrivate

#endif // _MENU_TRACKER_H
