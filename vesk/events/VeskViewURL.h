#ifndef VESK_VIEW_URL_H
#define VESK_VIEW_URL_H

// A received URL in the incoming events window: nickname, the file's change time, the URL, its
// description, and "Show", which asks the application to open the URL. Nothing opens it but a
// click on "Show".

#include "VeskViewBase.h"

class BScrollView;
class BTextControl;
class BTextView;

class VeskViewURL : public VeskViewBase {
public:
	VeskViewURL(VeskEvent* event);
	virtual ~VeskViewURL();

	virtual void AttachedToWindow();
	virtual void FrameResized(float width, float height);

private:
	void _ReadEvent(VeskEvent* event, BMessage* show);

	BButton* fShow;
	BTextControl* fSenderNick;
	BTextControl* fDate;
	BTextView* fURL;
	BTextView* fText;
	BScrollView* fScroll;
};

#endif // VESK_VIEW_URL_H
