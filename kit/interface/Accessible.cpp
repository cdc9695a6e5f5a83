// How each of the kit's views describes itself to a screen reader: BView::DescribeAccessible's
// default, which knows the kit's own classes; a view of an application's own overrides it.

#include <Accessible.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <ColorControl.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <OutlineListView.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <SeparatorItem.h>
#include <StringItem.h>
#include <StringView.h>
#include <Tab.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>
#include <cstdio>

// Turns a view into entries of a BAccessibleTree that a screen reader can be answered from.
// BView::DescribeAccessible fills in the node already made for the view, testing by dynamic_cast
// which kit class it is, and passes lists, menus and tab views to helpers that append nodes for
// the parts those views draw themselves. Nodes refer to their parents by index but to views,
// labels and the keyboard focus by id, an id being an object's address. The tree's focus field is
// shared: whichever branch or helper finds the keyboard writes it, so a later writer replaces an
// earlier one.
bool
BPrivate::menu_item_highlighted(const BMenuItem* item)
{
	return item->IsSelected();
}

// Stores a copy and overwrites the copy's parent, so a caller need not set it. Growing the vector
// may move the nodes: a reference from NodeAt must not be used after the next Add, while an index
// stays good.
int32
BAccessibleTree::Add(int32 parent, const BAccessibleNode& node)
{
	fNodes.push_back(node);
	fNodes.back().parent = parent;
	return static_cast<int32>(fNodes.size()) - 1;
}

// A linear search that returns the first match.
int32
BAccessibleTree::IndexOf(uint64 id) const
{
	for (size_t i = 0; i < fNodes.size(); i++) {
		if (fNodes[i].id == id)
			return static_cast<int32>(i);
	}
	return -1;
}

namespace {

// A null object gives 0, the value the tree uses for "none".
uint64
id_of(const void* object)
{
	return reinterpret_cast<uintptr_t>(object);
}

// Converts by way of screen coordinates. A view without a window has nothing to convert back to,
// so its rectangle stays as ConvertToScreen returned it.
BRect
in_window(const BView* view, BRect rect)
{
	rect = view->ConvertToScreen(rect);
	return view->Window() != nullptr ? view->Window()->ConvertFromScreen(rect) : rect;
}

// A node for something a view draws itself (a row, a tab, a menu item), under parent.
int32
add_part(BAccessibleTree* tree, int32 parent, const BView* view, const void* part,
	accessible_role role, const char* name, BRect frame)
{
	BAccessibleNode node;
	node.id = id_of(part);
	node.view = id_of(view);
	node.role = role;
	node.name = name != nullptr ? name : "";
	node.frame = in_window(view, frame);
	// Tests the unconverted frame, because Bounds() is in the view's own coordinates too.
	if (!frame.Intersects(view->Bounds()))
		node.states |= B_ACCESSIBLE_OFFSCREEN;
	return tree->Add(parent, node);
}

// Shared by text views and the text view inside a BTextControl. It adds to states and actions, so
// what the caller set before stays.
void
set_text(BAccessibleNode& node, const BTextView* text)
{
	node.hasText = true;
	node.text = text->Text();
	int32 start, end;
	text->GetSelection(&start, &end);
	node.selectionStart = start;
	node.selectionEnd = end;
	// The caret is reported at the end of the selection, whichever way the selection was made.
	node.caret = end;
	// Readers go line by line as the view wraps them, not only between the text's newlines.
	int32 length = text->TextLength();
	// No line is -1, so offset 0 begins the first entry; an empty text leaves lineStarts empty.
	int32 line = -1;
	for (int32 offset = 0; offset < length; offset++) {
		// Skips UTF-8 continuation bytes, so a line start is never inside a character: in "é" (C3
		// A9), C3 & C0 is C0 and is looked up, A9 & C0 is 80 and is passed over.
		if ((static_cast<uint8>(node.text[offset]) & 0xc0) == 0x80)
			continue;
		int32 at = text->LineAt(offset);
		if (at != line) {
			line = at;
			node.lineStarts.push_back(offset);
		}
	}
	if (text->IsEditable())
		node.states |= B_ACCESSIBLE_EDITABLE;
	node.actions |= B_ACCESSIBLE_FOCUS;
}

void
describe_control(BAccessibleNode& node, const BControl* control)
{
	node.name = control->Label() != nullptr ? control->Label() : "";
	if (!control->IsEnabled())
		node.states |= B_ACCESSIBLE_DISABLED;
}

void
describe_rows(BListView* list, BAccessibleTree* tree, int32 self)
{
	BOutlineListView* outline = dynamic_cast<BOutlineListView*>(list);
	for (int32 i = 0; i < list->CountItems(); i++) {
		BListItem* item = list->ItemAt(i);
		std::string name;
		if (BStringItem* text = dynamic_cast<BStringItem*>(item))
			name = text->Text() != nullptr ? text->Text() : "";
		else
			name = item->AccessibleName();
		int32 row = add_part(tree, self, list, item,
			outline != nullptr ? B_ACCESSIBLE_TREE_ITEM : B_ACCESSIBLE_LIST_ITEM, name.c_str(),
			list->ItemFrame(i));
		// Taken after add_part, which may have moved the nodes, and used only until the next row
		// is added.
		BAccessibleNode& node = tree->NodeAt(row);
		node.states |= B_ACCESSIBLE_SELECTABLE;
		node.actions = B_ACCESSIBLE_SELECT | B_ACCESSIBLE_ACTIVATE;
		if (item->IsSelected())
			node.states |= B_ACCESSIBLE_SELECTED;
		if (!item->IsEnabled())
			node.states |= B_ACCESSIBLE_DISABLED;
		if (outline != nullptr) {
			// Levels are reported from 1, since 0 means "not a row of an outline": OutlineLevel()
			// 0 becomes 1, 2 becomes 3.
			node.level = static_cast<int32>(item->OutlineLevel()) + 1;
			// Only a row with something under it can be expanded; a leaf gets neither state,
			// whatever IsExpanded() says.
			if (outline->CountItemsUnder(item, true) > 0) {
				node.states |= B_ACCESSIBLE_EXPANDABLE;
				if (item->IsExpanded())
					node.states |= B_ACCESSIBLE_EXPANDED;
			}
		}
	}
	// The keyboard is on the list's current row: that is what a reader says as it moves.
	int32 current = list->CurrentSelection();
	if (list->IsFocus() && current >= 0)
		tree->focus = id_of(list->ItemAt(current));
}

void
describe_menu(BMenu* menu, BAccessibleTree* tree, int32 self)
{
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		bool separator = dynamic_cast<BSeparatorItem*>(item) != nullptr;
		int32 index = add_part(tree, self, menu, item,
			separator ? B_ACCESSIBLE_SEPARATOR : B_ACCESSIBLE_MENU_ITEM, item->Label(),
			item->Frame());
		// A separator keeps the default of no actions and is never checkable.
		if (separator)
			continue;
		BAccessibleNode& node = tree->NodeAt(index);
		node.actions = B_ACCESSIBLE_PRESS;
		if (!item->IsEnabled())
			node.states |= B_ACCESSIBLE_DISABLED;
		if (item->Submenu() != nullptr)
			node.states |= B_ACCESSIBLE_HAS_POPUP;
		else if (item->IsMarked() || menu->IsRadioMode()) {
			// In radio mode the unmarked items are checkable as well, so a reader can tell a
			// choice not taken from a plain command. An item with a submenu is reported as a popup
			// instead.
			node.states |= B_ACCESSIBLE_CHECKABLE;
			if (item->IsMarked())
				node.states |= B_ACCESSIBLE_CHECKED;
		}
	}
}

// The highlighted item is where the keyboard is while the menu is open.
void
mark_highlighted(BAccessibleTree* tree, const BMenuItem* item)
{
	// Finds the item by id, so describe_menu must have added the menu's items first.
	int32 index = tree->IndexOf(id_of(item));
	if (index < 0)
		return;
	tree->NodeAt(index).states |= B_ACCESSIBLE_SELECTED | B_ACCESSIBLE_FOCUSED;
	tree->focus = id_of(item);
}

// On entry *under is the tab view's own index; on return it is the selected tab's, or unchanged
// when no tab is selected.
void
describe_tabs(BTabView* tabs, BAccessibleTree* tree, int32* under)
{
	// Kept apart from *under, which changes during the loop: tabs after the selected one must
	// still go under the tab view.
	int32 self = *under;
	for (int32 i = 0; i < tabs->CountTabs(); i++) {
		BTab* tab = tabs->TabAt(i);
		int32 index = add_part(tree, self, tabs, tab, B_ACCESSIBLE_PAGE_TAB,
			tab != nullptr ? tab->Label() : "", tabs->TabFrame(i));
		BAccessibleNode& node = tree->NodeAt(index);
		node.states |= B_ACCESSIBLE_SELECTABLE;
		node.actions = B_ACCESSIBLE_PRESS;
		if (i == tabs->Selection()) {
			node.states |= B_ACCESSIBLE_SELECTED;
			// The page's views belong to its tab.
			*under = index;
			if (tabs->IsFocus())
				tree->focus = node.id;
		}
	}
}

} // namespace

// The default for items that draw themselves: no name. describe_rows reads a BStringItem's text
// directly and does not ask here.
std::string
BListItem::AccessibleName() const
{
	return std::string();
}

// Returns the index that the view's child views belong under: self for most classes, the selected
// tab for a tab view, and -1 where the children are not to be described separately.
int32
BView::DescribeAccessible(BAccessibleTree* tree, int32 self)
{
	// Valid only until something is added to the tree, so each branch finishes with node before it
	// calls a helper that adds parts.
	BAccessibleNode& node = tree->NodeAt(self);
	if (BButton* button = dynamic_cast<BButton*>(this)) {
		node.role = B_ACCESSIBLE_PUSH_BUTTON;
		node.actions = B_ACCESSIBLE_PRESS;
		describe_control(node, button);
		if (Window() != nullptr && Window()->DefaultButton() == button)
			node.states |= B_ACCESSIBLE_DEFAULT;
		return self;
	}
	if (BCheckBox* box = dynamic_cast<BCheckBox*>(this)) {
		node.role = B_ACCESSIBLE_CHECK_BOX;
		node.actions = B_ACCESSIBLE_TOGGLE;
		node.states |= B_ACCESSIBLE_CHECKABLE;
		describe_control(node, box);
		if (box->Value() != B_CONTROL_OFF)
			node.states |= B_ACCESSIBLE_CHECKED;
		return self;
	}
	if (BRadioButton* radio = dynamic_cast<BRadioButton*>(this)) {
		node.role = B_ACCESSIBLE_RADIO_BUTTON;
		node.actions = B_ACCESSIBLE_PRESS;
		node.states |= B_ACCESSIBLE_CHECKABLE;
		describe_control(node, radio);
		if (radio->Value() != B_CONTROL_OFF)
			node.states |= B_ACCESSIBLE_CHECKED;
		return self;
	}
	if (BTextControl* field = dynamic_cast<BTextControl*>(this)) {
		// One entry for the field, its text view folded in, labelled by its label.
		node.role = B_ACCESSIBLE_ENTRY;
		describe_control(node, field);
		set_text(node, field->TextView());
		node.states |= B_ACCESSIBLE_FOCUSABLE;
		// The keyboard focus is on the inner text view, which has no node of its own here, so the
		// field reports it.
		if (field->TextView()->IsFocus()) {
			node.states |= B_ACCESSIBLE_FOCUSED;
			tree->focus = node.id;
		}
		if (!node.name.empty()) {
			BAccessibleNode label;
			// The label is no object of its own and needs a made-up id. One past the field's
			// address cannot be the address of another view, whose alignment rules it out.
			label.id = node.id + 1;
			label.view = node.id;
			label.role = B_ACCESSIBLE_LABEL;
			label.name = node.name;
			label.frame = node.frame;
			// The label covers the field's left part up to the divider: with left at 10 and a
			// divider of 60, right is 70.
			label.frame.right = label.frame.left + field->Divider();
			// Set before Add, which may move the nodes and leave node dangling. The label becomes
			// a sibling of the field, under the same parent.
			node.labelledBy = label.id;
			tree->Add(node.parent, label);
		}
		return -1;
	}
	if (BColorControl* colour = dynamic_cast<BColorControl*>(this)) {
		node.role = B_ACCESSIBLE_COLOR_CHOOSER;
		describe_control(node, colour);
		rgb_color value = colour->ValueAsColor();
		node.hasValue = true;
		// Packs the colour as 0xRRGGBB: red 255, green 128, blue 0 gives 0xff8000, described as
		// "#ff8000". That text and its terminator just fill the eight bytes of hex.
		node.value = (value.red << 16) | (value.green << 8) | value.blue;
		node.maximum = 0xffffff;
		char hex[8];
		snprintf(hex, sizeof(hex), "#%02x%02x%02x", value.red, value.green, value.blue);
		node.description = hex;
		return self;
	}
	if (BTextView* text = dynamic_cast<BTextView*>(this)) {
		node.role = B_ACCESSIBLE_TEXT;
		node.states |= B_ACCESSIBLE_MULTI_LINE;
		set_text(node, text);
		// A read-only text that can be selected still takes the keyboard.
		if (text->IsEditable() || text->IsSelectable())
			node.states |= B_ACCESSIBLE_FOCUSABLE;
		return -1;
	}
	if (BStringView* label = dynamic_cast<BStringView*>(this)) {
		node.role = B_ACCESSIBLE_LABEL;
		node.name = label->Text() != nullptr ? label->Text() : "";
		return self;
	}
	if (BBox* box = dynamic_cast<BBox*>(this)) {
		node.role = B_ACCESSIBLE_GROUPING;
		node.name = box->Label() != nullptr ? box->Label() : "";
		return self;
	}
	if (BListView* list = dynamic_cast<BListView*>(this)) {
		node.role = dynamic_cast<BOutlineListView*>(list) != nullptr ? B_ACCESSIBLE_TREE
																	 : B_ACCESSIBLE_LIST;
		if (list->ListType() == B_MULTIPLE_SELECTION_LIST)
			node.states |= B_ACCESSIBLE_MULTI_SELECTABLE;
		describe_rows(list, tree, self);
		return self;
	}
	// Must come before the BMenu test, which a menu bar would pass too.
	if (BMenuBar* bar = dynamic_cast<BMenuBar*>(this)) {
		tree->NodeAt(self).role = B_ACCESSIBLE_MENU_BAR;
		describe_menu(bar, tree, self);
		// A separate pass, since mark_highlighted needs the items in the tree. If several were
		// highlighted, the last would hold the focus.
		for (int32 i = 0; i < bar->CountItems(); i++) {
			if (BPrivate::menu_item_highlighted(bar->ItemAt(i)))
				mark_highlighted(tree, bar->ItemAt(i));
		}
		return -1;
	}
	if (BMenu* menu = dynamic_cast<BMenu*>(this)) {
		node.role = dynamic_cast<BPopUpMenu*>(menu) != nullptr ? B_ACCESSIBLE_POPUP_MENU
															   : B_ACCESSIBLE_MENU;
		if (menu->Superitem() != nullptr)
			node.name = menu->Superitem()->Label();
		describe_menu(menu, tree, self);
		for (int32 i = 0; i < menu->CountItems(); i++) {
			if (BPrivate::menu_item_highlighted(menu->ItemAt(i)))
				mark_highlighted(tree, menu->ItemAt(i));
		}
		return -1;
	}
	if (BMenuField* field = dynamic_cast<BMenuField*>(this)) {
		node.role = B_ACCESSIBLE_COMBO_BOX;
		node.name = field->Label() != nullptr ? field->Label() : "";
		// A field without a label is known by its menu's name ("Status").
		if (node.name.empty() && field->Menu() != nullptr && field->Menu()->Name() != nullptr)
			node.name = field->Menu()->Name();
		node.actions = B_ACCESSIBLE_PRESS;
		node.states |= B_ACCESSIBLE_HAS_POPUP | B_ACCESSIBLE_FOCUSABLE;
		if (!field->IsEnabled())
			node.states |= B_ACCESSIBLE_DISABLED;
		if (field->Menu() != nullptr) {
			// Also as its description: Qt's bridge gives a combo box's value to no reader.
			if (BMenuItem* marked = field->Menu()->FindMarked())
				node.valueText = node.description = marked->Label();
		}
		return -1;
	}
	if (BTabView* tabs = dynamic_cast<BTabView*>(this)) {
		node.role = B_ACCESSIBLE_PAGE_TAB_LIST;
		int32 under = self;
		describe_tabs(tabs, tree, &under);
		return under;
	}
	if (BScrollBar* bar = dynamic_cast<BScrollBar*>(this)) {
		node.role = B_ACCESSIBLE_SCROLL_BAR;
		node.hasValue = true;
		node.value = bar->Value();
		float minimum, maximum;
		bar->GetRange(&minimum, &maximum);
		node.minimum = minimum;
		node.maximum = maximum;
		return -1;
	}
	// Any other view keeps the node as it was handed in, and its children go under it.
	return self;
}
