#ifndef VESK_MR_WINDOW_H
#define VESK_MR_WINDOW_H

// The incoming events window: received messages, URLs and authorisation requests, one at a
// time. Events that arrive while one is shown wait in the queue behind it; "Read Next" counts
// them. The answers of the views (reply, open the URL, grant or refuse) go on to the
// application, which carries them out.

#include <Window.h>

class BList;
class VeskEvent;
class VeskServer;
class VeskViewBase;

// Window-local codes.
const uint32 MSG_MR_CLOSE = 'Mcls';
const uint32 MSG_MR_NEXT = 'Mnxt';
const uint32 MSG_MR_UPDATE = 'Mupd';

class VeskMRWindow : public BWindow {
public:
	// workspaces: B_ALL_WORKSPACES or B_CURRENT_WORKSPACE. The bool is not looked at. The window
	// shows first at once and owns it.
	VeskMRWindow(BRect frame, VeskServer*, uint32 workspaces, bool, VeskEvent* first);
	virtual ~VeskMRWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void FrameResized(float width, float height);

	// Queues an event behind those waiting; the window owns it from now on. Called from the
	// application's thread: the display changes in the window's own. False, and the event is
	// still the caller's, once the window has begun to close: the application may not have heard
	// of that yet, and the event needs a new window.
	bool AddEvent(VeskEvent* event);
	// Brings the queued event stored as that file ("Vesk-<seconds>") to the front, as an answer
	// on its desktop notification asks: it is shown now and the one shown before comes next.
	// False when no such event waits here (the user has moved past it, or it is another
	// window's). Called from the application's thread, like AddEvent.
	bool ShowEvent(const char* name);
	// Attaches the event's view in place of the one shown and marks the event read.
	void DisplayView(VeskEvent* event);
	// The event shown, or nullptr.
	VeskEvent* CurrentEvent();
	// How many events are queued, the one shown among them.
	int32 CountEvents();

private:
	void _Update();
	void _Next();
	void _Answer(BMessage* message);
	BList* _TakeQueue();
	void _DiscardQueue(BList* queue);

	BView* fCurrentView;
};

#endif // VESK_MR_WINDOW_H
