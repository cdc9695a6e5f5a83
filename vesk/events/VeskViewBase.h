#ifndef VESK_VIEW_BASE_H
#define VESK_VIEW_BASE_H

// What every view of the incoming events window has: the name "mainview" the window looks for,
// and the "Close" and "Read Next" buttons along the bottom left. A view reads its event's file
// once, when it is built, and keeps no reference to the event.

#include <View.h>
#include <initializer_list>

class BButton;
class BTextControl;
class BWindow;
class VeskEvent;

class VeskViewBase : public BView {
public:
	// The sizes the views are laid out with, from the plain font.
	struct Metrics {
		float inset;
		float spacing;
		float line;
		// A text control's height, a box around one, a button's height.
		float field;
		float box;
		float button;
	};

	static Metrics EventMetrics();
	// A row of buttons with these labels side by side, at their preferred widths. The views
	// measure "Read Next" as it reads with events waiting ("Read Next - 99").
	static float ButtonRowWidth(std::initializer_list<const char*> labels);

	// The frame is the smallest the view's controls fit in: the window keeps it as its minimum.
	VeskViewBase(VeskEvent* event, BRect frame);
	virtual ~VeskViewBase();

	// Takes the window's size and makes the window the target of both buttons.
	virtual void AttachedToWindow();

protected:
	// The event views' own buttons send to the window too.
	void _TargetWindow(BButton* button);
	// Buttons left to right along the bottom, at their preferred sizes.
	void _PlaceButtons(std::initializer_list<BButton*> buttons);
	// What a field that shows a value needs to show it whole.
	static float _ValueWidth(BTextControl* field);
	// The view no narrower than it must be for a field of that width to have it, a field that
	// grows with the view by as much as the view does.
	void _WidenFor(BTextControl* field, float needed);
	// The window no smaller than the view was built: called before the view takes its size.
	void _LimitWindow(BWindow* window);

	BPoint fMinimum;

	BWindow* fWindow;
	BButton* fClose;
	BButton* fNext;
};

#endif // VESK_VIEW_BASE_H
