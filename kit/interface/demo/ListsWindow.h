#ifndef LISTS_WINDOW_H
#define LISTS_WINDOW_H

// The demo's second window: an outline list of contacts in groups, a history list with
// multiple selection that scrolls both ways, and a colour picker, one on each tab.

#include <ListItem.h>
#include <Window.h>
#include <memory>
#include <vector>

class BColorControl;
class BListView;
class BOutlineListView;
class BStringView;
class BTabView;

class ListsWindow : public BWindow {
public:
	ListsWindow(BRect frame);

	virtual void MessageReceived(BMessage* message);

	BTabView*
	Tabs() const
	{
		return fTabs;
	}

private:
	BView* _MakeContactsPage(BRect frame);
	BView* _MakeHistoryPage(BRect frame);
	BView* _MakeColoursPage(BRect frame);
	void _ShowColour();
	// Lists never own their rows; the window does, and they outlive the lists (a window's
	// views are gone before its destructor runs).
	template <typename Row> Row* _Keep(Row* row);

	BTabView* fTabs;
	BOutlineListView* fContacts;
	BListView* fHistory;
	BColorControl* fPicker;
	BView* fSwatch;
	BStringView* fStatus;
	std::vector<std::unique_ptr<BListItem>> fRows;
};

#endif // LISTS_WINDOW_H
