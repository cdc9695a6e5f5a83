#ifndef _RADIO_BUTTON_H
#define _RADIO_BUTTON_H

// One choice of several: the radio buttons sharing a parent form a group, and turning one on
// turns the others off.

#include <ToggleControl.h>

class BRadioButton : public BPrivate::ToggleControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BRadioButton();

	virtual void SetValue(int32 value);

protected:
	virtual void DrawMark(BRect dot, rgb_color panel, bool pressed);
	virtual int32 ClickedValue() const;
};

#endif // _RADIO_BUTTON_H
