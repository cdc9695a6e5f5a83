#ifndef _BOX_H
#define _BOX_H

// A frame that groups the views inside it, with an optional label set into its top edge.

#include <InterfaceDefs.h>
#include <View.h>
#include <string>

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);
	virtual ~BBox();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void FrameResized(float width, float height);
	virtual void GetPreferredSize(float* width, float* height);

	void SetLabel(const char* label);

	const char*
	Label() const
	{
		return fLabel.empty() ? nullptr : fLabel.c_str();
	}

	void SetBorder(border_style border);

	border_style
	Border() const
	{
		return fBorder;
	}

private:
	std::string fLabel;
	border_style fBorder;
};

#endif // _BOX_H
