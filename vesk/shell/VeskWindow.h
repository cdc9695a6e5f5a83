#ifndef VESK_WINDOW_H
#define VESK_WINDOW_H

// The main window: the contact list in the middle, the status area at the bottom, and the menus
// whose items send their commands to the application. Its own work is its frame (restored, saved,
// kept on the screen), swapping in each new contact list with the size limits it brings, and
// the status line.

#include <Window.h>

class BMenu;
class BMenuBar;
class BMenuItem;
class BStringView;
class VeskView;

class VeskWindow : public BWindow {
public:
	// frame is used when no frame is stored under "main". Not shown: the application does that.
	VeskWindow(BRect frame, uint32 workspaces);

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void FrameMoved(BPoint position);
	virtual void FrameResized(float width, float height);
	virtual void Minimize(bool minimize);

	// The status line; any thread may call it. Dropped when the window cannot be locked.
	void Print(const char* text);

	// Marks the Status menu's item for that command (MSG_STATUS_OFFLINE ... MSG_STATUS_INVISIBLE,
	// MSG_TEST); the window must be locked.
	void MarkStatusItem(uint32 command);
	// The command of the marked item, 0 when none is.
	uint32 MarkedStatusItem();

	VeskView*
	MainView() const
	{
		return fMainView;
	}

	BStringView*
	StatusView() const
	{
		return fStatusView;
	}

	// The keep-on-screen correction for a frame on a screen: how far the frame is moved.
	static BPoint KeepOnScreenOffset(BRect frame, BRect screen);

	// The application reads and changes these with the window locked; they live as long as the
	// window.
	VeskView* fMainView;
	BMenu* fStatusMenu;
	BStringView* fStatusView;
	// What the status line's longest text and the controls need.
	float fMinWidth;
	float fMinHeight;
	BMenuItem* fOnlineItem;
	BMenuItem* fOfflineItem;

private:
	void _SwapListView(BMessage* message);

	BMenuBar* fMenuBar;
};

#endif // VESK_WINDOW_H
