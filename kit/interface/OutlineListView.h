#ifndef _OUTLINE_LIST_VIEW_H
#define _OUTLINE_LIST_VIEW_H

// A list of rows in an outline: a row's outline level puts it under the nearest row above it of
// a lower level, its superitem. A row with rows under it draws an expander triangle; collapsing
// it hides the rows under it, expanding shows them again (those not hidden by a collapsed row
// further down).
//
// Two indices: the BListView operations (ItemAt, CountItems, CurrentSelection, ...) count the rows
// shown, the FullList ones every row, shown or not. AddItem, RemoveItem and IsExpanded take
// full-list indices. Removing a row removes and deletes the rows under it with it (nothing else
// can reach them any more); the row itself goes back to the caller, as in BListView.

#include <ListView.h>

class BOutlineListView : public BListView {
public:
	BOutlineListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	virtual ~BOutlineListView();

	virtual void AttachedToWindow();
	// A click on the expander collapses or expands the row; elsewhere it selects as in a list.
	virtual void MouseDown(BPoint where);
	// Left collapses the selected row (or goes to its superitem), Right expands it.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);

	// Adds item as the last row under superitem, one level below it.
	virtual bool AddUnder(BListItem* item, BListItem* superitem);
	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 fullListIndex);
	virtual bool AddList(BList* list);
	virtual bool AddList(BList* list, int32 fullListIndex);
	virtual bool RemoveItem(BListItem* item);
	virtual BListItem* RemoveItem(int32 fullListIndex);
	virtual bool RemoveItems(int32 fullListIndex, int32 count);
	virtual void MakeEmpty();

	BListItem* FullListItemAt(int32 fullListIndex) const;
	int32 FullListIndexOf(BPoint point) const;
	int32 FullListIndexOf(BListItem* item) const;
	BListItem* FullListFirstItem() const;
	BListItem* FullListLastItem() const;
	bool FullListHasItem(BListItem* item) const;
	int32 FullListCountItems() const;
	// The full-list index of the index-th selected row; -1 when there is none.
	int32 FullListCurrentSelection(int32 index = 0) const;
	bool FullListIsEmpty() const;
	void FullListDoForEach(bool (*func)(BListItem* item));
	void FullListDoForEach(bool (*func)(BListItem* item, void* arg), void* arg);

	// The row item lies under; NULL for a row at the top.
	BListItem* Superitem(const BListItem* item);

	void Expand(BListItem* item);
	void Collapse(BListItem* item);
	bool IsExpanded(int32 fullListIndex);

	// Sorts the rows under superitem (the top rows when NULL), each keeping the rows under it;
	// unless oneLevelOnly, the rows under each of them are sorted the same way, all the way down.
	void SortItemsUnder(BListItem* superitem, bool oneLevelOnly,
		int (*compare)(const BListItem* a, const BListItem* b));
	void FullListSortItems(int (*compare)(const BListItem* a, const BListItem* b));
	int32 CountItemsUnder(BListItem* superitem, bool oneLevelOnly) const;
	BListItem* ItemUnderAt(BListItem* superitem, bool oneLevelOnly, int32 index) const;
	BListItem* EachItemUnder(BListItem* superitem, bool oneLevelOnly,
		BListItem* (*eachFunc)(BListItem* item, void* arg), void* arg);

protected:
	virtual void DrawItem(BListItem* item, BRect itemRect, bool complete = false);
	virtual float ItemIndent(const BListItem* item) const;
	virtual void ExpandOrCollapse(BListItem* item, bool expand);
	// Where a row of this frame and level draws its expander.
	virtual BRect LatchRect(BRect itemRect, int32 level) const;
	virtual void DrawLatch(
		BRect itemRect, int32 level, bool collapsed, bool highlighted, bool misTracked);

private:
	typedef int (*Compare)(const BListItem* a, const BListItem* b);

	int32 _SubtreeEnd(int32 fullListIndex) const;
	void _UnderRange(BListItem* superitem, int32* start, int32* end) const;
	void _SortRange(int32 start, int32 end, bool oneLevelOnly, Compare compare);
	BListItem* _RemoveSubtree(int32 fullListIndex, bool* selectionChanged);
	// Makes the rows shown follow the full list and the expanded states.
	void _ShowRows(bool selectionChanged = false);

	BList fFullList;
};

#endif // _OUTLINE_LIST_VIEW_H
