#ifndef _SCROLL_VIEW_H
#define _SCROLL_VIEW_H

// Wraps a target view in a border with a vertical and/or horizontal scroll bar. The scroll view
// takes the target's place: it is built around the target's frame and adopts it as a child.

#include <InterfaceDefs.h>
#include <View.h>

class BScrollBar;

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = 0, bool horizontal = false, bool vertical = false,
		border_style border = B_FANCY_BORDER);
	virtual ~BScrollView();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void FrameResized(float width, float height);
	virtual void WindowActivated(bool active);
	virtual void GetPreferredSize(float* width, float* height);

	BScrollBar* ScrollBar(orientation direction) const;

	BView*
	Target() const
	{
		return fTarget;
	}

	void SetBorder(border_style border);

	border_style
	Border() const
	{
		return fBorder;
	}

	// Drawn in the focus colour while the target has the keyboard.
	void SetBorderHighlighted(bool highlighted);

	bool
	IsBorderHighlighted() const
	{
		return fHighlighted;
	}

private:
	static float _BorderSize(border_style border);
	static BRect _FrameFor(BView* target, bool horizontal, bool vertical, border_style border);

	BView* fTarget;
	BScrollBar* fHorizontal;
	BScrollBar* fVertical;
	border_style fBorder;
	bool fHighlighted;
};

#endif // _SCROLL_VIEW_H
