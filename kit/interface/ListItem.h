#ifndef _LIST_ITEM_H
#define _LIST_ITEM_H

// One row of a BListView or BOutlineListView. The list measures a row by calling Update() with
// its font (when the row is added to a list in a window, when the list is attached, and whenever
// the list's font changes) and draws it by calling DrawItem() with the row's frame.

#include <Rect.h>
#include <SupportDefs.h>
#include <string>

class BFont;
class BView;

class BListItem {
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BListItem();

	float
	Height() const
	{
		return fHeight;
	}

	float
	Width() const
	{
		return fWidth;
	}

	bool
	IsSelected() const
	{
		return fSelected;
	}

	// Marks only the row; the list's Select() and Deselect() also redraw and notify.
	void Select();
	void Deselect();

	virtual void SetEnabled(bool enabled);

	bool
	IsEnabled() const
	{
		return fEnabled;
	}

	void SetHeight(float height);
	void SetWidth(float width);

	// Draws the row into owner within frame. With complete false the list has already filled
	// the frame with its view colour, so an unselected row need not paint its background.
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	// The default makes the row one line of font high and as wide as the owner.
	virtual void Update(BView* owner, const BFont* font);
	// What a screen reader says for the row; empty by default (a BStringItem's text is used).
	virtual std::string AccessibleName() const;

	bool
	IsExpanded() const
	{
		return fExpanded;
	}

	// Only marks the row; an outline list's Expand() and Collapse() also show and hide the
	// rows under it.
	void SetExpanded(bool expanded);

	uint32
	OutlineLevel() const
	{
		return fLevel;
	}

	void SetOutlineLevel(uint32 level);

	// Whether an outline list shows this row now (all the rows above it in the outline are
	// expanded).
	bool
	IsItemVisible() const
	{
		return fVisible;
	}

private:
	friend class BListView;
	friend class BOutlineListView;

	BListItem(const BListItem&) = delete;
	BListItem& operator=(const BListItem&) = delete;

	float fWidth;
	float fHeight;
	uint32 fLevel;
	bool fSelected;
	bool fEnabled;
	bool fExpanded;
	bool fVisible;
	// Kept by an outline list: whether rows lie under this one.
	bool fHasSubitems;
};

#endif // _LIST_ITEM_H
