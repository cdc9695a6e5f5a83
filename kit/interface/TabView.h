#ifndef _TAB_VIEW_H
#define _TAB_VIEW_H

// A row of tabs over a box; the box shows the view of the selected tab. A click on a tab selects
// it; with the keyboard focus on the tab view, Left and Right select the tab beside the selected
// one. Every tab's view lives in the container view inside the box, hidden while its tab is
// not selected, so its controls stay in the window (and keep their targets) all the time.

#include <InterfaceDefs.h>
#include <Tab.h>
#include <View.h>
#include <vector>

class BTabView : public BView {
public:
	BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
		uint32 resizingMode = B_FOLLOW_ALL,
		uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS
			| B_NAVIGABLE);
	virtual ~BTabView();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);
	virtual void FrameResized(float width, float height);

	virtual void Select(int32 index);
	int32 Selection() const;
	virtual void SetFocusTab(int32 index, bool focus);
	int32 FocusTab() const;

	// Takes the tab (a new one labelled with the view's name when NULL) and the view, which is
	// fitted to the container. The first tab added is selected.
	virtual void AddTab(BView* target, BTab* tab = nullptr);
	// Gives the tab, with its view out of the window, back to the caller.
	virtual BTab* RemoveTab(int32 index);
	virtual BTab* TabAt(int32 index) const;
	int32 CountTabs() const;
	BView* ViewForTab(int32 index) const;
	virtual BRect TabFrame(int32 index) const;

	BView*
	ContainerView() const
	{
		return fContainer;
	}

	virtual void SetTabWidth(button_width width);

	button_width
	TabWidth() const
	{
		return fTabWidth;
	}

	virtual void SetTabHeight(float height);

	float
	TabHeight() const
	{
		return fTabHeight;
	}

	// Draw's two halves: the tabs (returning the selected tab's frame), then the box.
	virtual BRect DrawTabs();
	virtual void DrawBox(BRect selectedTabFrame);

private:
	BRect _ContainerFrame() const;
	float _TabWidth(int32 index) const;
	int32 _TabAt(BPoint where) const;

	std::vector<BTab*> fTabs;
	BView* fContainer;
	button_width fTabWidth;
	float fTabHeight;
	int32 fSelection;
	int32 fFocus;
};

#endif // _TAB_VIEW_H
