#ifndef VESK_SM_WINDOW_H
#define VESK_SM_WINDOW_H

// The window in which the user writes a message (type 1) or a URL (type 4) to one contact. "Send"
// hands the text to the server session, stores the sent event in the recipient's history and
// closes the window; closing it otherwise sends and stores nothing. Escape closes it too, once
// the user has agreed to lose what was typed.

#include <Window.h>

class BButton;
class BScrollView;
class BStringView;
class BTextControl;
class BTextView;
class VeskList;
class VeskServer;

// Window-local code of the "Send" button.
const uint32 MSG_SM_SEND = 'BsmS';
// Window-local: the message, description or URL changed.
const uint32 MSG_SM_TEXT_CHANGED = 'BsmC';
// Window-local: Escape; closes the window, after asking when something was typed.
const uint32 MSG_SM_CANCEL = 'BsmX';
// Window-local: the answer to "Discard this message?", in "which" (0 discards).
const uint32 MSG_SM_DISCARD_ANSWER = 'BsmD';

// The most bytes one message and one URL's description take on the network. A longer text goes
// as several messages.
const int32 kMaxMessageBytes = 450;
const int32 kMaxDescriptionBytes = 100;

class VeskSMWindow : public BWindow {
public:
	// server and contacts may be nullptr: no session to send through (the event is still
	// stored), every recipient unknown. The window copies what it needs of contacts here, on
	// the calling thread, which holds the list's lock; it keeps no pointer to it.
	VeskSMWindow(BRect frame, VeskServer* server, int32 uinto, VeskList* contacts, int32 type);
	virtual ~VeskSMWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void FrameResized(float width, float height);

private:
	BMessage* _SendMessage(int32 uinto, VeskList* contacts, int32 type, VeskServer* server);
	void _AddReceiver(int32 uinto, VeskList* contacts);
	void _Send(BMessage* message);
	void _UpdateCounter();
	// A message needs text; a URL more than the "http://" it starts with.
	bool _HasSomethingToSend() const;
	void _UpdateSendButton();
	// Anything the user typed: text in the message or description, a URL beyond "http://".
	bool _HasTyped() const;
	void _Cancel();

	BView* fBackground;
	BTextView* fText;
	BTextControl* fURL;
	BScrollView* fScroll;
	BStringView* fCounter;
	int32 fLimit;
	BButton* fSend;
	VeskServer* fServer;
	bool fSent;
	// "Discard this message?" is on screen: Escape again does not ask twice.
	bool fAskingToDiscard;
};

#endif // VESK_SM_WINDOW_H
