// What each of the kit's views tells a screen reader: role, name, states, actions, and the rows,
// items and tabs it draws itself, one table row per class.

#include "ControlFixture.h"

#include <Accessible.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <ColorControl.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <OutlineListView.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <StringItem.h>
#include <StringView.h>
#include <Tab.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextView.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds one view per table row, attaches them all to the fixture's panel, shows the window, and
// then has each view describe itself into a fresh accessible tree that is compared with its row.
// The rows hold the expectations and a factory, so most classes are covered by data alone. Details
// that the table has no column for, such as label links, values and line starts, are checked
// afterwards on views picked by their row number. The window stays locked from the first
// description until the list rows have been taken out and deleted.
struct Part {
	accessible_role role;
	const char* name;
	// States the part must have.
	uint32 states;
};

// A row gives a minimum for some things and an exact answer for others: states and absent are
// masks, and bits in neither are not checked, while role, name, actions and the number of parts
// must match exactly.
struct Case {
	const char* what;
	// Called once per row, when the test runs. The view it returns goes to the panel, so a factory
	// must return a new, unattached view each time.
	std::function<BView*()> make;
	accessible_role role;
	const char* name;
	uint32 states;
	// States it must not have.
	uint32 absent;
	// Compared for equality, unlike the states: 0 means the view must offer no action at all.
	uint32 actions;
	// The nodes the view adds for what it draws itself, in order.
	std::vector<Part> parts;
	// Its text, for views with a text interface.
	const char* text;
};

const BRect kFrame(10, 10, 200, 120);

// Selects index 1, so Bert is the row expected to be selected. The list does not own the two
// items; the end of the test deletes them.
BView*
list_of(BListView* list)
{
	list->AddItem(new BStringItem("Anna"));
	list->AddItem(new BStringItem("Bert"));
	list->Select(1);
	return list;
}

} // namespace

class AccessibleTest : public ControlFixture { };

TEST_F(AccessibleTest, EachKitClassDescribesItsRoleNameAndStates)
{
	// The order of the rows matters: the checks after the loop use views[4], [5], [8], [9], [11]
	// and [14], two of them through a static_cast. Add new rows at the end, or adjust those
	// numbers.
	const std::vector<Case> cases = {
		{ "a button is pressed", [] { return new BButton(kFrame, "b", "Send", nullptr); },
			B_ACCESSIBLE_PUSH_BUTTON, "Send", 0, B_ACCESSIBLE_DISABLED, B_ACCESSIBLE_PRESS, {},
			nullptr },
		{ "a disabled button says so",
			[] {
				BButton* button = new BButton(kFrame, "b", "Close", nullptr);
				button->SetEnabled(false);
				return button;
			},
			B_ACCESSIBLE_PUSH_BUTTON, "Close", B_ACCESSIBLE_DISABLED, 0, B_ACCESSIBLE_PRESS, {},
			nullptr },
		{ "a check box on is checked",
			[] {
				BCheckBox* box = new BCheckBox(kFrame, "c", "Log in automatically", nullptr);
				box->SetValue(B_CONTROL_ON);
				return box;
			},
			B_ACCESSIBLE_CHECK_BOX, "Log in automatically",
			B_ACCESSIBLE_CHECKABLE | B_ACCESSIBLE_CHECKED, 0, B_ACCESSIBLE_TOGGLE, {}, nullptr },
		{ "a radio button off is checkable, not checked",
			[] { return new BRadioButton(kFrame, "r", "Away", nullptr); },
			B_ACCESSIBLE_RADIO_BUTTON, "Away", B_ACCESSIBLE_CHECKABLE, B_ACCESSIBLE_CHECKED,
			B_ACCESSIBLE_PRESS, {}, nullptr },
		{ "a text field is an entry named and labelled by its label",
			[] { return new BTextControl(kFrame, "t", "Nick:", "Bert ✓", nullptr); },
			B_ACCESSIBLE_ENTRY, "Nick:", B_ACCESSIBLE_EDITABLE | B_ACCESSIBLE_FOCUSABLE, 0,
			B_ACCESSIBLE_FOCUS, { { B_ACCESSIBLE_LABEL, "Nick:", 0 } }, "Bert ✓" },
		{ "a text view that cannot be edited is multi-line text, read only",
			[] {
				BTextView* text = new BTextView(kFrame, "v", BRect(0, 0, 180, 100), 0);
				text->SetText("Hello!\nAre we still on for tonight?");
				text->MakeEditable(false);
				return text;
			},
			B_ACCESSIBLE_TEXT, "", B_ACCESSIBLE_MULTI_LINE, B_ACCESSIBLE_EDITABLE,
			B_ACCESSIBLE_FOCUS, {}, "Hello!\nAre we still on for tonight?" },
		{ "a string view is a label with its text",
			[] { return new BStringView(kFrame, "s", "Logged in"); }, B_ACCESSIBLE_LABEL,
			"Logged in", 0, 0, 0, {}, nullptr },
		{ "a box is a grouping named by its label",
			[] {
				BBox* box = new BBox(kFrame, "x");
				box->SetLabel("Options");
				return box;
			},
			B_ACCESSIBLE_GROUPING, "Options", 0, 0, 0, {}, nullptr },
		{ "a list has its rows as items, the selected one selected",
			[] { return list_of(new BListView(kFrame, "l")); }, B_ACCESSIBLE_LIST, "", 0,
			B_ACCESSIBLE_MULTI_SELECTABLE, 0,
			{ { B_ACCESSIBLE_LIST_ITEM, "Anna", B_ACCESSIBLE_SELECTABLE },
				{ B_ACCESSIBLE_LIST_ITEM, "Bert", B_ACCESSIBLE_SELECTED } },
			nullptr },
		{ "an outline's rows say whether they fold and are folded",
			[] {
				BOutlineListView* outline = new BOutlineListView(kFrame, "o");
				outline->AddItem(new BStringItem("Online", 0, true));
				outline->AddItem(new BStringItem("Bert", 1));
				// Collapsed, so Carl below it is not shown: four items are added, but three parts
				// are expected.
				outline->AddItem(new BStringItem("Offline", 0, false));
				outline->AddItem(new BStringItem("Carl", 1));
				return outline;
			},
			B_ACCESSIBLE_TREE, "", 0, 0, 0,
			{ { B_ACCESSIBLE_TREE_ITEM, "Online", B_ACCESSIBLE_EXPANDABLE | B_ACCESSIBLE_EXPANDED },
				{ B_ACCESSIBLE_TREE_ITEM, "Bert", 0 },
				{ B_ACCESSIBLE_TREE_ITEM, "Offline", B_ACCESSIBLE_EXPANDABLE } },
			nullptr },
		{ "a menu bar has its menus as items that open",
			[] {
				BMenuBar* bar = new BMenuBar(BRect(0, 0, 200, 19), "m");
				bar->AddItem(new BMenu("Vesk"));
				bar->AddItem(new BMenuItem("Quit", nullptr));
				return bar;
			},
			B_ACCESSIBLE_MENU_BAR, "", 0, 0, 0,
			{ { B_ACCESSIBLE_MENU_ITEM, "Vesk", B_ACCESSIBLE_HAS_POPUP },
				{ B_ACCESSIBLE_MENU_ITEM, "Quit", 0 } },
			nullptr },
		{ "a menu field opens its menu and says the marked item",
			[] {
				BPopUpMenu* menu = new BPopUpMenu("Status");
				menu->AddItem(new BMenuItem("Online", nullptr));
				BMenuItem* away = new BMenuItem("Away", nullptr);
				menu->AddItem(away);
				// The mark is what the later check on views[11] expects to read back as "Away".
				away->SetMarked(true);
				return new BMenuField(kFrame, "f", "Status:", menu);
			},
			B_ACCESSIBLE_COMBO_BOX, "Status:", B_ACCESSIBLE_HAS_POPUP, 0, B_ACCESSIBLE_PRESS, {},
			nullptr },
		{ "a menu field without a label is known by its menu's name",
			[] {
				BPopUpMenu* menu = new BPopUpMenu("Status");
				menu->AddItem(new BMenuItem("Online", nullptr));
				return new BMenuField(kFrame, "f", "", menu);
			},
			B_ACCESSIBLE_COMBO_BOX, "Status", B_ACCESSIBLE_HAS_POPUP, 0, B_ACCESSIBLE_PRESS, {},
			nullptr },
		{ "a tab view has its tabs, the shown one selected",
			[] {
				BTabView* tabs = new BTabView(kFrame, "tabs");
				BTab* general = new BTab();
				// Neither tab is given a label here; the expected part names are the names of the
				// views added. No tab is selected explicitly either, and the first is expected to
				// be the shown one.
				tabs->AddTab(new BView(BRect(0, 0, 50, 50), "General", 0, 0), general);
				tabs->AddTab(new BView(BRect(0, 0, 50, 50), "Colors", 0, 0));
				return tabs;
			},
			B_ACCESSIBLE_PAGE_TAB_LIST, "", 0, 0, 0,
			{ { B_ACCESSIBLE_PAGE_TAB, "General", B_ACCESSIBLE_SELECTED },
				{ B_ACCESSIBLE_PAGE_TAB, "Colors", B_ACCESSIBLE_SELECTABLE } },
			nullptr },
		{ "a scroll bar is one with a value",
			[] {
				BScrollBar* bar =
					new BScrollBar(BRect(0, 0, 14, 100), "sb", nullptr, 0, 100, B_VERTICAL);
				// Away from both ends of the range 0 to 100, so the later check can tell the value
				// from a limit.
				bar->SetValue(40);
				return bar;
			},
			B_ACCESSIBLE_SCROLL_BAR, "", 0, 0, 0, {}, nullptr },
		{ "the colour control is a colour chooser",
			[] { return new BColorControl(BPoint(0, 0), B_CELLS_32x8, 8, "colour"); },
			B_ACCESSIBLE_COLOR_CHOOSER, "", 0, 0, 0, {}, nullptr },
	};

	std::vector<BView*> views;
	for (const Case& each : cases) {
		views.push_back(each.make());
		fPanel->AddChild(views.back());
	}
	// The views are added while the new window still holds its maker's lock. Showing it gives that
	// lock up, so it must be taken again before the views are read from this thread.
	Show();
	ASSERT_TRUE(fWindow->Lock());
	for (size_t i = 0; i < cases.size(); i++) {
		const Case& each = cases[i];
		SCOPED_TRACE(each.what);
		BAccessibleTree tree;
		BAccessibleNode root;
		root.id = 1;
		// Parent -1 makes this the root, at index 0. The view's own node follows at index 1, and
		// whatever the view adds for itself starts at index 2.
		tree.Add(-1, root);
		BAccessibleNode node;
		// The view's address serves as its id, and each drawn part must carry the same number in
		// its view field to point back to its owner.
		node.id = reinterpret_cast<uintptr_t>(views[i]);
		int32 self = tree.Add(0, node);
		views[i]->DescribeAccessible(&tree, self);
		const BAccessibleNode& described = tree.NodeAt(self);
		EXPECT_EQ(described.role, each.role);
		EXPECT_EQ(described.name, each.name);
		EXPECT_EQ(described.states & each.states, each.states);
		EXPECT_EQ(described.states & each.absent, 0u);
		EXPECT_EQ(described.actions, each.actions);
		// A null text leaves the text interface unchecked for that row.
		if (each.text != nullptr) {
			EXPECT_TRUE(described.hasText);
			EXPECT_EQ(described.text, each.text);
		}
		// Root and view make two, so the outline with three visible rows must give 5 nodes. This
		// has to hold before the loop below indexes the parts.
		ASSERT_EQ(tree.CountNodes(), 2 + static_cast<int32>(each.parts.size()));
		for (size_t part = 0; part < each.parts.size(); part++) {
			const BAccessibleNode& drawn = tree.NodeAt(2 + static_cast<int32>(part));
			SCOPED_TRACE(each.parts[part].name);
			EXPECT_EQ(drawn.role, each.parts[part].role);
			EXPECT_EQ(drawn.name, each.parts[part].name);
			EXPECT_EQ(drawn.states & each.parts[part].states, each.parts[part].states);
			EXPECT_EQ(drawn.view, node.id);
		}
	}
	// Repeats the two-node setup for a single view. The node is returned by value, while the
	// caller keeps the tree to look at the nodes added beside it.
	auto describe = [](BView* view, BAccessibleTree* tree) {
		tree->Add(-1, BAccessibleNode());
		BAccessibleNode node;
		node.id = reinterpret_cast<uintptr_t>(view);
		int32 self = tree->Add(0, node);
		view->DescribeAccessible(tree, self);
		return tree->NodeAt(self);
	};
	// A field's label is the node that labels it; a menu field says its marked item; a scroll
	// bar its value within its range.
	BAccessibleTree field;
	uint64 labelledBy = describe(views[4], &field).labelledBy;
	ASSERT_EQ(field.CountNodes(), 3);
	// The link holds the label node's id, not its index in the tree.
	EXPECT_EQ(labelledBy, field.NodeAt(2).id);
	BAccessibleTree menu;
	BAccessibleNode status = describe(views[11], &menu);
	EXPECT_EQ(status.valueText, "Away");
	EXPECT_EQ(status.description, "Away");
	// A text view tells where its shown lines begin, for reading line by line.
	BAccessibleTree text;
	std::vector<int32> lines = describe(views[5], &text).lineStarts;
	// At least two, since the text may also wrap at the view's width. "Hello!" fills offsets 0 to
	// 5 and the newline is at 6, so the second line starts at 7.
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(lines[0], 0);
	EXPECT_EQ(lines[1], 7) << "the second line begins after the newline";
	BAccessibleTree scroll;
	BAccessibleNode bar = describe(views[14], &scroll);
	EXPECT_TRUE(bar.hasValue);
	EXPECT_EQ(bar.value, 40);
	EXPECT_EQ(bar.maximum, 100);

	// Lists leave their rows to their owner.
	std::vector<BListItem*> rows;
	BListView* list = static_cast<BListView*>(views[8]);
	for (int32 i = 0; i < list->CountItems(); i++)
		rows.push_back(list->ItemAt(i));
	list->MakeEmpty();
	BOutlineListView* outline = static_cast<BOutlineListView*>(views[9]);
	// Walks the full list rather than the visible one; otherwise Carl, hidden under the collapsed
	// Offline, would be missed and leaked.
	for (int32 i = 0; i < outline->FullListCountItems(); i++)
		rows.push_back(outline->FullListItemAt(i));
	// Emptied before the rows are deleted, so neither list is left holding pointers to freed items
	// when the window later goes away.
	outline->MakeEmpty();
	for (BListItem* row : rows)
		delete row;
	fWindow->Unlock();
}
