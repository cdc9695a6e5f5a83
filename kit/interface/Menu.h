#ifndef _MENU_H
#define _MENU_H

// A list of items shown in a column (a menu that opens in a window of its own over the window it
// was opened from) or in a row (a menu bar inside a window). An open menu is a kit window like
// any other: the pointer and keys reach it as messages, the item under the pointer is
// highlighted, a submenu opens when its item is hovered, the arrow keys move between items,
// Enter chooses, Escape closes, and a click outside closes the menu without choosing anything.
// The menu owns its items.

#include <View.h>
#include <memory>
#include <vector>

class BMenuItem;
class BMessenger;

namespace BPrivate {
class MenuTracker;
class MenuWindow;
}

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	// Takes the item. False when it already belongs to a menu or the index is out of range.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Adds an item opening the submenu, named as the submenu.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// The item is given back to the caller, not deleted.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);
	// Removes the item that opens this submenu; the submenu is given back, its item deleted.
	bool RemoveItem(BMenu* submenu);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// Searches the submenus too.
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindMarked();
	int32 FindMarkedIndex();

	virtual status_t SetTargetForItems(BHandler* target);
	virtual status_t SetTargetForItems(BMessenger messenger);

	// A disabled menu opens nothing; as a submenu its item is disabled too.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	// Choosing an item marks it and unmarks the rest.
	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const;
	// The menu bar item or menu field that shows this menu shows the marked item's label.
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked();

	BMenu* Supermenu() const;
	BMenuItem* Superitem() const;
	menu_layout Layout() const;

	virtual void Draw(BRect updateRect);
	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();
	virtual void GetPreferredSize(float* width, float* height);

protected:
	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
		bool resizeToFit);

	// Lays the items out again and, when the menu resizes to fit, takes the new size.
	void InvalidateLayout();
	bool IsResizeToFit() const;
	// The item under a point of the menu's coordinates, or NULL.
	BMenuItem* _ItemAt(BPoint where) const;
	int32 _HighlightedIndex() const;
	void _Highlight(int32 index);

private:
	friend class BMenuItem;
	friend class BMenuBar;
	friend class BMenuField;
	friend class BPopUpMenu;
	friend class BPrivate::MenuTracker;
	friend class BPrivate::MenuWindow;

	void _Layout();
	BRect _ComputeLayout();
	void _ItemChanged(BMenuItem* item);
	void _MarkChanged(BMenuItem* item);
	int32 _NextSelectable(int32 from, int32 step) const;
	// The view that shows this menu's label (a bar or a field), told when it must redraw.
	// True when this thread holds the lock of the window showing the menu.
	bool _CanTouch() const;
	void _SetOwnerView(BView* owner);
	void _InvalidateOwner();
	void _PointerMessage(BMessage* message);
	void _KeyMessage(BMessage* message);
	void _HandleKey(const std::shared_ptr<BPrivate::MenuTracker>& tracker, const char* bytes);

	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem;
	BView* fOwnerView;
	menu_layout fLayout;
	int32 fHighlighted;
	float fItemHeight;
	bool fEnabled;
	bool fRadioMode;
	bool fLabelFromMarked;
	bool fResizeToFit;
	bool fLayoutValid;
	// Set while the menu is open: the session and the level it is shown at.
	std::shared_ptr<BPrivate::MenuTracker> fTracker;
	int32 fLevel;
};

#endif // _MENU_H
