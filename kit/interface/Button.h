#ifndef _BUTTON_H
#define _BUTTON_H

// A push button. Pressing it (a click released inside, Space or Enter while focused, or Enter
// anywhere in the window when it is the default button) invokes it.

#include <Control.h>

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void GetPreferredSize(float* width, float* height);

	virtual void MakeDefault(bool isDefault);

	bool
	IsDefault() const
	{
		return fDefault;
	}

private:
	void _DrawFrame(BRect rect, bool pressed);

	bool fDefault;
};

#endif // _BUTTON_H
