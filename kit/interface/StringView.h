/*
 * Declares a label view that keeps its own copy of the text, so the caller's string need not
 * outlive the call.
 */
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

// One line of text on the panel, drawn along the view's bottom.

#include <InterfaceDefs.h>
#include <View.h>
#include <string>

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~BStringView();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void GetPreferredSize(float* width, float* height);

	void SetText(const char* text);

	// Never null; the pointer holds only until the text is next changed.
	const char*
	Text() const
	{
		return fText.c_str();
	}

	void SetAlignment(alignment align);

	alignment
	Alignment() const
	{
		return fAlignment;
	}

private:
	// Change it through SetText(), which also requests the redraw.
	std::string fText;
	alignment fAlignment;
};

#endif // _STRING_VIEW_H
