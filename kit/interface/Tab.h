#ifndef _TAB_H
#define _TAB_H

// One tab of a BTabView: a label and the view shown below the tabs while the tab is selected.
// The tab owns its view until the view is in a window's tree; a tab view owns its tabs.

#include <InterfaceDefs.h>
#include <Rect.h>
#include <string>

class BView;

enum tab_position { B_TAB_FIRST = 999, B_TAB_FRONT, B_TAB_ANY };

class BTab {
public:
	BTab(BView* contents = nullptr);
	virtual ~BTab();

	// The label is the view's name until one is set.
	const char* Label() const;
	virtual void SetLabel(const char* label);

	bool
	IsSelected() const
	{
		return fSelected;
	}

	// Shows the view inside owner (the tab view's container), adding it there if needed.
	virtual void Select(BView* owner);
	virtual void Deselect();

	virtual void SetEnabled(bool enabled);

	bool
	IsEnabled() const
	{
		return fEnabled;
	}

	void MakeFocus(bool focus = true);

	bool
	IsFocus() const
	{
		return fFocus;
	}

	// Takes the view; a view it had before is deleted unless it lies in a window.
	virtual void SetView(BView* contents);

	BView*
	View() const
	{
		return fView;
	}

	virtual void DrawFocusMark(BView* owner, BRect frame);
	virtual void DrawLabel(BView* owner, BRect frame);
	virtual void DrawTab(BView* owner, BRect frame, tab_position position, bool full = true);

private:
	BTab(const BTab&) = delete;
	BTab& operator=(const BTab&) = delete;

	BView* fView;
	std::string fLabel;
	bool fHasLabel;
	bool fSelected;
	bool fEnabled;
	bool fFocus;
	// Whether this tab hid its view (hiding nests; the tab undoes only its own).
	bool fHidView;
};

#endif // _TAB_H
