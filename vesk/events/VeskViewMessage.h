#ifndef VESK_VIEW_MESSAGE_H
#define VESK_VIEW_MESSAGE_H

// A received message in the incoming events window: sender, nickname, the date line of the
// body (with the "dateshow" setting on), the text, and "Reply".

#include "VeskViewBase.h"

class BScrollView;
class BTextView;

class VeskViewMessage : public VeskViewBase {
public:
	VeskViewMessage(VeskEvent* event);
	virtual ~VeskViewMessage();

	virtual void AttachedToWindow();
	virtual void FrameResized(float width, float height);

private:
	void _ReadEvent(VeskEvent* event, bool dateShown);

	BButton* fReply;
	BTextView* fText;
	BScrollView* fScroll;
	class BTextControl* fSenderName;
	class BTextControl* fSenderNick;
	class BTextControl* fDate;
};

#endif // VESK_VIEW_MESSAGE_H
