#ifndef _LIST_VIEW_H
#define _LIST_VIEW_H

// A scrolling list of rows (BListItem) with single or multiple selection. The view never owns its
// rows: removing a row, MakeEmpty and the destructor leave deleting them to the caller.
//
// Selection by mouse: a click selects the row under the pointer; in a multiple-selection list
// Shift selects the rows from the last plainly clicked one to this one and Command (the Ctrl key
// here) adds or removes one row. A double click on a selected row invokes the list. By keyboard:
// the arrows, Home, End, Page Up and Page Down move the selection (with Shift they extend it in a
// multiple-selection list), Enter and Space invoke. Every change of the selection calls
// SelectionChanged() and sends the selection message; invoking sends the invocation message.
// Both carry "when", "source" (this list) and one "index" per selected row.
//
// Rows are measured by their Update() with the list's font and laid out one below the other; a
// scroll bar targeting the list follows the rows' total height and the widest row.

#include <Invoker.h>
#include <List.h>
#include <ListItem.h>
#include <View.h>
#include <vector>

class BScrollView;

enum list_view_type { B_SINGLE_SELECTION_LIST, B_MULTIPLE_SELECTION_LIST };

class BListView : public BView, public BInvoker {
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	virtual ~BListView();

	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void FrameResized(float width, float height);
	virtual void TargetedByScrollView(BScrollView* scrollView);
	// Measures every row again with the new font.
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	virtual void GetPreferredSize(float* width, float* height);

	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 index);
	virtual bool AddList(BList* list);
	virtual bool AddList(BList* list, int32 index);
	virtual bool RemoveItem(BListItem* item);
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItems(int32 index, int32 count);
	virtual void MakeEmpty();

	// Both take the message.
	virtual void SetSelectionMessage(BMessage* message);
	virtual void SetInvocationMessage(BMessage* message);
	BMessage* SelectionMessage() const;
	uint32 SelectionCommand() const;
	BMessage* InvocationMessage() const;
	uint32 InvocationCommand() const;

	virtual void SetListType(list_view_type type);
	list_view_type ListType() const;

	BListItem* ItemAt(int32 index) const;
	BListItem* FirstItem() const;
	BListItem* LastItem() const;
	// The row under a point of the view; -1 above the first and below the last row.
	int32 IndexOf(BPoint point) const;
	int32 IndexOf(BListItem* item) const;
	bool HasItem(BListItem* item) const;
	int32 CountItems() const;
	bool IsEmpty() const;
	// Stops at the first row for which func returns true.
	void DoForEach(bool (*func)(BListItem* item));
	void DoForEach(bool (*func)(BListItem* item, void* arg), void* arg);
	const BListItem** Items() const;

	void InvalidateItem(int32 index);
	// Scrolls the least needed to show the first selected row.
	void ScrollToSelection();

	// In a single-selection list extend is ignored and one row at most is selected.
	void Select(int32 index, bool extend = false);
	void Select(int32 from, int32 to, bool extend = false);
	bool IsItemSelected(int32 index) const;
	// The index of the index-th selected row counting from the top; -1 when there is none.
	int32 CurrentSelection(int32 index = 0) const;
	void DeselectAll();
	void DeselectExcept(int32 exceptFrom, int32 exceptTo);
	void Deselect(int32 index);
	virtual void SelectionChanged();
	virtual status_t Invoke(BMessage* message = NULL);

	// compare gets two pointers to row pointers (BListItem**), as qsort passes them.
	void SortItems(int (*compare)(const void*, const void*));
	bool SwapItems(int32 a, int32 b);
	bool MoveItem(int32 from, int32 to);
	bool ReplaceItem(int32 index, BListItem* item);
	BRect ItemFrame(int32 index);

protected:
	// Draws one row; an outline list indents it and adds the expander.
	virtual void DrawItem(BListItem* item, BRect itemRect, bool complete = false);
	// How far a row is drawn in from the left edge.
	virtual float ItemIndent(const BListItem* item) const;
	// Layout, scroll bars and drawing after the rows from index on changed (widthsChanged:
	// whether rows already in the list may have changed their width).
	void RowsChanged(int32 index, bool widthsChanged = true);
	// Calls the row's Update() with the list's font when the list is in a window.
	void UpdateItem(BListItem* item);

private:
	// An outline list keeps the rows shown here in step with its full list.
	friend class BOutlineListView;

	void _Layout() const;
	float _TotalHeight() const;
	float _Widest() const;
	void _FixupScrollBars();
	void _SendSelection();
	status_t _Send(BMessage* message);
	bool _SetSelected(int32 index, bool selected);
	void _MoveCursor(int32 index, bool extend);
	void _ScrollToItem(int32 index);
	int32 _IndexAtY(float y) const;
	void _SelectByClick(int32 index, uint32 modifiers);

	BList fList;
	list_view_type fListType;
	BMessage* fSelectMessage;
	BScrollView* fScrollView;
	// Row tops for the first fValidTops + 1 entries (the last one is the total height).
	mutable std::vector<float> fTops;
	mutable int32 fValidTops;
	mutable float fWidest;
	mutable bool fWidestValid;
	// Where a Shift selection starts, and the row the keyboard moves from.
	int32 fAnchor;
	int32 fCursor;
	bool fTracking;
	uint32 fTrackModifiers;
	bool fDrawingItems;
};

#endif // _LIST_VIEW_H
