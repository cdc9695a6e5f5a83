#ifndef _ACCESSIBLE_H
#define _ACCESSIBLE_H

// What a window tells a screen reader about itself: a tree of nodes, the window first, then its
// views in the order they sit in the window, each with the rows, tabs or items it draws itself.
// The window builds it (BView::DescribeAccessible gives each view's part) only while an
// assistive technology is listening, and hands it to the desktop, which answers the screen
// reader's questions from it and turns the differences from the last one into events.

#include <Rect.h>
#include <SupportDefs.h>
#include <string>
#include <vector>

enum accessible_role {
	B_ACCESSIBLE_PANE = 0,
	B_ACCESSIBLE_WINDOW,
	B_ACCESSIBLE_ALERT,
	B_ACCESSIBLE_PUSH_BUTTON,
	B_ACCESSIBLE_CHECK_BOX,
	B_ACCESSIBLE_RADIO_BUTTON,
	// A one-line field with a label (BTextControl).
	B_ACCESSIBLE_ENTRY,
	B_ACCESSIBLE_TEXT,
	B_ACCESSIBLE_LABEL,
	B_ACCESSIBLE_LIST,
	B_ACCESSIBLE_LIST_ITEM,
	B_ACCESSIBLE_TREE,
	B_ACCESSIBLE_TREE_ITEM,
	B_ACCESSIBLE_MENU_BAR,
	B_ACCESSIBLE_MENU,
	B_ACCESSIBLE_POPUP_MENU,
	B_ACCESSIBLE_MENU_ITEM,
	B_ACCESSIBLE_SEPARATOR,
	// A menu field: a button that opens a menu and shows its marked item.
	B_ACCESSIBLE_COMBO_BOX,
	B_ACCESSIBLE_PAGE_TAB_LIST,
	B_ACCESSIBLE_PAGE_TAB,
	B_ACCESSIBLE_SCROLL_BAR,
	B_ACCESSIBLE_COLOR_CHOOSER,
	B_ACCESSIBLE_GROUPING,
	B_ACCESSIBLE_STATUS_BAR,
	B_ACCESSIBLE_ICON
};

// States, as bits.
enum {
	B_ACCESSIBLE_FOCUSED = 1 << 0,
	B_ACCESSIBLE_FOCUSABLE = 1 << 1,
	B_ACCESSIBLE_DISABLED = 1 << 2,
	B_ACCESSIBLE_CHECKABLE = 1 << 3,
	B_ACCESSIBLE_CHECKED = 1 << 4,
	B_ACCESSIBLE_SELECTABLE = 1 << 5,
	B_ACCESSIBLE_SELECTED = 1 << 6,
	B_ACCESSIBLE_EXPANDABLE = 1 << 7,
	B_ACCESSIBLE_EXPANDED = 1 << 8,
	B_ACCESSIBLE_EDITABLE = 1 << 9,
	B_ACCESSIBLE_MULTI_LINE = 1 << 10,
	// Scrolled out of its view or outside the window: in the tree, but not on the screen.
	B_ACCESSIBLE_OFFSCREEN = 1 << 11,
	B_ACCESSIBLE_ACTIVE = 1 << 12,
	B_ACCESSIBLE_MULTI_SELECTABLE = 1 << 13,
	B_ACCESSIBLE_HAS_POPUP = 1 << 14,
	B_ACCESSIBLE_DEFAULT = 1 << 15
};

// Actions, as bits. Each is done the way the pointer or the keyboard would do it.
enum {
	// A click on the node.
	B_ACCESSIBLE_PRESS = 1 << 0,
	B_ACCESSIBLE_TOGGLE = 1 << 1,
	B_ACCESSIBLE_SELECT = 1 << 2,
	// A double click: a list's row is invoked.
	B_ACCESSIBLE_ACTIVATE = 1 << 3,
	B_ACCESSIBLE_FOCUS = 1 << 4
};

struct BAccessibleNode {
	// Stable for as long as the thing described lives: its address.
	uint64 id = 0;
	// The view that answers for the node (the node itself, or the view that draws the row).
	uint64 view = 0;
	// Index of the parent in the tree; -1 for the window.
	int32 parent = -1;
	accessible_role role = B_ACCESSIBLE_PANE;
	std::string name;
	std::string description;
	uint32 states = 0;
	uint32 actions = 0;
	// Window coordinates.
	BRect frame;

	// Text views: the text, the caret and the selection as byte offsets into it.
	bool hasText = false;
	std::string text;
	int32 caret = 0;
	int32 selectionStart = 0;
	int32 selectionEnd = 0;
	// Where each line the view shows begins (wrapped lines too), as byte offsets.
	std::vector<int32> lineStarts;

	// What a menu field shows as chosen (its marked item).
	std::string valueText;

	// Scroll bars and the colour control.
	bool hasValue = false;
	double value = 0;
	double minimum = 0;
	double maximum = 0;

	// Rows of an outline: 1 for the top level; 0 where it does not apply.
	int32 level = 0;
	// The node that labels this one (a text field's label); 0 for none.
	uint64 labelledBy = 0;
};

class BAccessibleTree {
public:
	// Appends a node under parent (an index; -1 only for the window) and returns its index.
	int32 Add(int32 parent, const BAccessibleNode& node);

	int32
	CountNodes() const
	{
		return static_cast<int32>(fNodes.size());
	}

	BAccessibleNode&
	NodeAt(int32 index)
	{
		return fNodes[index];
	}

	const BAccessibleNode&
	NodeAt(int32 index) const
	{
		return fNodes[index];
	}

	// The index of the node with that id, -1 when there is none.
	int32 IndexOf(uint64 id) const;

	// The node the keyboard is at (a focused view, or the row or menu item it is on); 0 for none.
	uint64 focus = 0;

private:
	std::vector<BAccessibleNode> fNodes;
};

#endif // _ACCESSIBLE_H
