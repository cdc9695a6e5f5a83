#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

// A labelled box the user ticks on and off; each change invokes it.

#include <ToggleControl.h>

class BCheckBox : public BPrivate::ToggleControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BCheckBox();

protected:
	virtual void DrawMark(BRect box, rgb_color panel, bool pressed);
	virtual int32 ClickedValue() const;
};

#endif // _CHECK_BOX_H
