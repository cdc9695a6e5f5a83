#ifndef VESK_CL_WINDOW_H
#define VESK_CL_WINDOW_H

// The search results window: it collects the hits of one white-pages search, one row each, and
// adds the chosen user to the contact list, asking for authorisation with a reason where the
// user requires it.

#include <Window.h>

class BButton;
class BListView;
class BTextControl;
class VeskServer;

class VeskCLWindow : public BWindow {
public:
	VeskCLWindow(BRect frame, VeskServer* server, uint16 searchID);
	virtual ~VeskCLWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	virtual void SetSearchID(uint16 id);

	// More hits than this are still listed, each with a warning.
	static const int32 kTooManyHits = 40;

private:
	void _UserFound(BMessage* message);
	void _SearchEnd(BMessage* message);
	void _Add();
	void _Cancel();
	// Asks whether to close without adding; a yes ends the search.
	bool _ConfirmClose();
	void _SaveFrame();
	void _EndSearch();

	BView* fTopView;
	BButton* fAddButton;
	BButton* fCancelButton;
	VeskServer* fServer;
	BTextControl* fReason;
	BListView* fResults;
	uint16 fSearchID;
	int32 fHits;
};

#endif // VESK_CL_WINDOW_H
