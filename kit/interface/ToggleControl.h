#ifndef _TOGGLE_CONTROL_H
#define _TOGGLE_CONTROL_H

// What a check box and a radio button share: a small mark left of the label, a press that is
// tracked until the mouse comes up inside, and Space or Enter acting as a click. Subclasses draw
// the mark and say which value a click gives.

#include <Control.h>

namespace BPrivate {

class ToggleControl : public BControl {
public:
	ToggleControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	virtual ~ToggleControl();

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void GetPreferredSize(float* width, float* height);

protected:
	// Draws the box or dot into `mark` on a cleared background; `pressed` while a click is held
	// inside.
	virtual void DrawMark(BRect mark, rgb_color panel, bool pressed) = 0;
	// The value a click or Space sets before invoking.
	virtual int32 ClickedValue() const = 0;

	// The well colour under the mark: darker while pressed, the panel itself when disabled.
	rgb_color WellColor(rgb_color panel, bool pressed) const;

private:
	// The mark grows with the font: 12 px up to a 12 px font, the font's size above.
	float _MarkSize() const;
	BRect _MarkRect() const;
	void _Click();

	bool fPressedInside;
};

} // namespace BPrivate

#endif // _TOGGLE_CONTROL_H
