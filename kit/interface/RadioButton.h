#ifndef _RADIO_BUTTON_H
#define _RADIO_BUTTON_H

// One choice of several: the radio buttons sharing a parent form a group, and turning one on
// turns the others off.

#include <Control.h>

class BRadioButton : public BControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BRadioButton();

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void GetPreferredSize(float* width, float* height);

	virtual void SetValue(int32 value);

private:
	BRect _DotRect() const;

	bool fPressedInside;
};

#endif // _RADIO_BUTTON_H
