#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

// A label and a one-line text field. The label takes the space left of the divider; the field,
// a text view of its own (TextView()), the rest. Enter, or leaving a changed field, invokes it.

#include <Control.h>

class BTextView;

namespace BPrivate {
class TextInput;
}

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MakeFocus(bool focus = true);
	virtual void FrameResized(float width, float height);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void SetEnabled(bool enabled);
	virtual void SetLabel(const char* label);

	virtual void SetText(const char* text);
	const char* Text() const;
	BTextView* TextView() const;

	virtual void SetDivider(float divider);

	float
	Divider() const
	{
		return fDivider;
	}

	virtual void SetAlignment(alignment forLabel, alignment forText);
	void GetAlignment(alignment* forLabel, alignment* forText) const;

	// Sent on every edit the user makes, before the text is committed.
	virtual void SetModificationMessage(BMessage* message);

	BMessage*
	ModificationMessage() const
	{
		return fModificationMessage;
	}

private:
	friend class BPrivate::TextInput;

	void _TextChanged();
	void _LayoutTextView();
	BRect _FieldFrame() const;
	float _TextHeight() const;

	BPrivate::TextInput* fText;
	BMessage* fModificationMessage;
	float fDivider;
	alignment fLabelAlignment;
	bool fSettingText;
	bool fNavigable;
};

#endif // _TEXT_CONTROL_H
