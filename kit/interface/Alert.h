#ifndef _ALERT_H
#define _ALERT_H

// A small modal window with a message, an icon for its type and one to three buttons. It is a
// kit window like any other, so it is answered by clicks and keys as a person answers it.

#include <Window.h>

class BButton;
class BInvoker;
class BTextView;

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button1, const char* button2 = nullptr,
		const char* button3 = nullptr, button_width width = B_WIDTH_AS_USUAL,
		alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	// A key that presses the button, as a click does (B_ESCAPE for a Cancel button).
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;

	// Shows the alert and waits in the calling thread for a button; returns its index (-1 when
	// the alert went away unanswered). The alert is deleted before Go returns. Called from a
	// window's thread, that window keeps drawing while it waits.
	int32 Go();
	// Shows the alert and returns at once; the button's index reaches the invoker's target as
	// "which" in a copy of its message. The alert takes the invoker.
	status_t Go(BInvoker* invoker);

	BButton* ButtonAt(int32 index) const;

	int32
	CountButtons() const
	{
		return fButtonCount;
	}

	BTextView*
	TextView() const
	{
		return fTextView;
	}

	alert_type
	Type() const
	{
		return fType;
	}

private:
	struct Waiter;

	void _Layout(const char* text, button_width width);
	void _Answer(int32 index);

	alert_type fType;
	BTextView* fTextView;
	BButton* fButtons[3];
	char fShortcuts[3];
	int32 fButtonCount;
	BInvoker* fInvoker;
	Waiter* fWaiter;
};

#endif // _ALERT_H
