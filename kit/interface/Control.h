#ifndef _CONTROL_H
#define _CONTROL_H

// A view the user sets or presses: a label, a value, an enabled state, and a message it sends to
// its target when invoked. Subclasses draw and decide when the value changes.

#include <Invoker.h>
#include <View.h>
#include <string>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	virtual void AttachedToWindow();
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MessageReceived(BMessage* message);

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetValue(int32 value);

	int32
	Value() const
	{
		return fValue;
	}

	virtual void SetEnabled(bool enabled);

	bool
	IsEnabled() const
	{
		return fEnabled;
	}

	// Sends a copy of the message (or of the control's own message) with "when", "source" (this
	// control) and "be:value" added.
	virtual status_t Invoke(BMessage* message = nullptr);

protected:
	bool
	IsTracking() const
	{
		return fTracking;
	}

	void
	SetTracking(bool tracking)
	{
		fTracking = tracking;
	}

	void
	SetValueNoUpdate(int32 value)
	{
		fValue = value;
	}

	// The label is drawn in the high colour the control was given, greyed when disabled.
	rgb_color LabelColor(rgb_color high) const;
	// The blue line under a focused control's label.
	void DrawFocusMark(BRect labelRect);
	// Baseline of one line of text centred in `rect`.
	float CenteredBaseline(BRect rect) const;

private:
	std::string fLabel;
	int32 fValue;
	bool fEnabled;
	bool fTracking;
};

#endif // _CONTROL_H
