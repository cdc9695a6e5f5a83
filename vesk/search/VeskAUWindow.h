#ifndef VESK_AU_WINDOW_H
#define VESK_AU_WINDOW_H

// The search window: a white-pages search by UIN, by name or by e-mail address. Starting the
// search opens the results window, which collects the hits, and closes this one.

#include <Window.h>

class BRadioButton;
class BTextControl;
class VeskServer;

class VeskAUWindow : public BWindow {
public:
	VeskAUWindow(BRect frame, VeskServer* server);

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	enum { kByUIN = 1, kByName = 2, kByEmail = 3 };

private:
	void _SetMode(int32 mode);
	void _StartSearch();
	void _SaveFrame();

	BTextControl* fUIN;
	BTextControl* fNick;
	BTextControl* fFirst;
	BTextControl* fLast;
	BTextControl* fEmail;
	VeskServer* fServer;
	BView* fTopView;
	int32 fMode;
};

#endif // VESK_AU_WINDOW_H
