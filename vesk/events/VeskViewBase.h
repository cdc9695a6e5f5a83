#ifndef VESK_VIEW_BASE_H
#define VESK_VIEW_BASE_H

// What every view of the incoming events window has: the name "mainview" the window looks for,
// and the "Close" and "Read Next" buttons along the bottom left. A view reads its event's file
// once, when it is built, and keeps no reference to the event.

#include <View.h>

class BButton;
class BWindow;
class VeskEvent;

class VeskViewBase : public BView {
public:
	VeskViewBase(VeskEvent* event, BRect frame);
	virtual ~VeskViewBase();

	// Takes the window's size and makes the window the target of both buttons.
	virtual void AttachedToWindow();

protected:
	// The event views' own buttons send to the window too.
	void _TargetWindow(BButton* button);

	BWindow* fWindow;
	BButton* fClose;
	BButton* fNext;
};

#endif // VESK_VIEW_BASE_H
