#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

// One entry of a menu: a label with a message to send when it is chosen, or a submenu to open.
// An item belongs to at most one menu, which deletes it. Chosen, it sends its message (with
// "when", "source" and "index" added) to its target; with none set, to the window of the menu
// bar or field it was reached from, or of the pop-up's caller.

#include <Archivable.h>
#include <Invoker.h>
#include <Rect.h>
#include <atomic>
#include <string>

class BMenu;
class BMessage;
class BWindow;

namespace BPrivate {
class MenuTracker;
class MenuWindow;
}

class BMenuItem;

namespace BPrivate {
bool menu_item_highlighted(const BMenuItem* item);
}

class BMenuItem : public BArchivable, public BInvoker {
public:
	// Takes the message. A shortcut is a Command-key letter shown beside the label.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens a submenu; its label is the submenu's name. Takes both.
	BMenuItem(BMenu* menu, BMessage* message = NULL);
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	const char* Label() const;
	// A disabled item is drawn grey and cannot be chosen; an item with a submenu follows the
	// submenu's own state too.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	// In a radio-mode menu marking one item unmarks the others.
	virtual void SetMarked(bool marked);
	bool IsMarked() const;
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = NULL) const;

	BMenu* Submenu() const;
	BMenu* Menu() const;
	// Where the item lies in its menu's coordinates.
	BRect Frame() const;

	// Sends as a choice does: to the target, else to the window of the bar or field the item's
	// menu belongs to (a pop-up's caller is known only while it is open).
	virtual status_t Invoke(BMessage* message = NULL);

protected:
	virtual void GetContentSize(float* width, float* height);
	// Draws the label at ContentLocation(), in the menu's colours and font.
	virtual void DrawContent();
	// Background, mark, content, shortcut and submenu arrow.
	virtual void Draw();
	virtual void Highlight(bool highlight);
	bool IsSelected() const;
	BPoint ContentLocation() const;

private:
	friend class BMenu;
	// A screen reader is told which item is highlighted.
	friend bool BPrivate::menu_item_highlighted(const BMenuItem* item);
	friend class BMenuBar;
	friend class BMenuField;
	friend class BPopUpMenu;
	friend class BPrivate::MenuTracker;
	friend class BPrivate::MenuWindow;

	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	void _SetMenu(BMenu* menu);
	// The window of the bar or field that shows the hierarchy, not the one an open menu is in.
	BWindow* _InstalledWindow() const;
	bool _IsSelectable() const;
	virtual bool _IsSeparator() const;
	std::string _ShortcutLabel() const;

	std::string fLabel;
	BMenu* fSubmenu;
	BMenu* fSuper;
	BRect fBounds;
	char fShortcut;
	uint32 fModifiers;
	// Set by the menu's owner under its own window's lock while the menu may be open, and drawn
	// by the menu's window: read and written whole from either thread.
	std::atomic<bool> fMarked;
	bool fEnabled;
	bool fSelected;
};

#endif // _MENU_ITEM_H
