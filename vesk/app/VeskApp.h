#ifndef VESK_APP_H
#define VESK_APP_H

// The application object: it starts the system (settings, main window, server session, contact
// list), keeps the user's UIN, password and chosen status, and turns every internal message into
// its action: connecting and logging in, status changes, received events, the secondary
// windows, sounds, and the texts of the main window's status line.
//
// When the server goes away (it stops acknowledging, or answers that it does not know the
// session) the status line says so, the contacts show off line, and the application logs in
// again by itself after a wait that doubles from 5 s up to 5 min, with the status the user chose;
// the wait starts over once a login has lasted a minute. Choosing Offline stops that.
//
// A received event that cannot be saved (a full or read-only disk, no permission) is not
// acknowledged and stays in the incoming events window; an alert names the folder and the
// reason once, the status line keeps saying so, and writing is tried again every 10 s and at
// quit, and quitting while some are still unsaved asks first. A settings folder that cannot be
// written stops the login with an alert that names it.

#include "VeskList.h"
#include "VeskServer.h"

#include <Application.h>
#include <Rect.h>
#include <string>
#include <vector>

class BScrollView;
class BWindow;
class VeskRetryTimer;
class VeskWindow;

// What a test changes of the application; the defaults are the real ones.
struct VeskAppOptions {
	VeskServerTimings timings;
	// Not owned; a sleeping timer of the application's own when null.
	VeskRetryTimer* retryTimer = nullptr;
	// When valid, gets every status line text as kMsgStatusLine with the string "text".
	BMessenger statusObserver;
	// How often received events that could not be saved are written again.
	bigtime_t unsavedRetryInterval = 10000000;
	// A login that lasts this long counts as the server being back: the wait starts over. One
	// the server ends sooner (it answers "not connected" after every login) waits longer.
	bigtime_t heldSession = 60000000;
};

const uint32 kMsgStatusLine = 'Stln';

// The first wait before logging in again, and the longest.
const bigtime_t kFirstReconnectWait = 5000000;
const bigtime_t kLongestReconnectWait = 300000000;

class VeskApp : public BApplication {
public:
	VeskApp(const VeskAppOptions& options = VeskAppOptions());
	virtual ~VeskApp();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	void CreateContactList(VeskWindow* window);
	void PlaySound(int32 sound);

	uint32
	GetUIN() const
	{
		return fUIN;
	}

	// For the tests and the benchmark, read with the application locked.
	VeskWindow*
	MainWindow() const
	{
		return fMainWindow;
	}

	VeskList*
	GetContactList() const
	{
		return fContactList;
	}

	VeskServer*
	Server() const
	{
		return fServer;
	}

	int32
	Status() const
	{
		return fStatus;
	}

	bool
	IsConnected() const
	{
		return fConnected;
	}

	// The wait before the next login of its own; kFirstReconnectWait once a login has held.
	bigtime_t NextReconnectWait() const;

private:
	bool _LockMainWindow();
	void _UnlockMainWindow();
	void _Print(const char* text);
	void _PrintStatus(int32 status, bool afterLogin);

	void _Connect();
	void _Login();
	void _StatusOffline();
	void _StatusOnline();
	void _StatusCommand(int32 status);
	void _LoginOK();
	void _ConnectFailed();
	void _ServerLost(const char* why);
	void _ServerGoAway();
	void _LoginFailed();
	void _Reconnect();
	void _CancelReconnect();
	void _PrefsChanged();
	void _ContactHistory(BMessage* message);
	void _NewContactList(BMessage* message);
	void _OpenURL(BMessage* message);
	void _AuthDeny(BMessage* message);
	void _ContactStatus(BMessage* message);
	void _EventReceived(BMessage* message, int32 sound);
	void _AuthGranted(BMessage* message);
	void _AddToContactList(BMessage* message);
	void _ServerMessageSent();
	void _MessageSent();
	void _TCPMessageFailed(BMessage* message);
	void _ServerMessageFailed(BMessage* message);
	void _Test();
	void _Alert(const char* title, const char* text, const char* button, bool escape = false);
	void _SaveMainFrame();

	// The event windows (VeskAppEventWindows.cpp).
	void _OpenSendWindow(uint32 to, int32 type);
	BWindow* _OpenHistoryWindow(uint32 uin);
	void _ShowInIncomingWindow(class VeskEvent* event);
	// The identity, preferences and search windows (VeskAppWindows.cpp).
	void _OpenIdentityWindow();
	void _OpenPreferencesWindow();
	void _OpenSearchWindow();
	void _OpenContactInfoWindow(uint32 uin);
	// The Deskbar icon (VeskAppDeskbar.cpp).
	void _AddDeskbarIcon();
	void _RemoveDeskbarIcon();
	void _SetDeskbarStatus(int32 status);
	void _SetDeskbarIncomingWindow(BWindow* window);
	void _ShowIncomingWindow();
	// VeskAppNotifications.cpp.
	bool _IncomingWindowInFront();
	// nullptr when notifications are off; the caller passes it on to _Notify.
	class VeskEventNotification* _EventNotification(class VeskEvent* event);
	void _Notify(class VeskEventNotification* notification);
	void _NotificationAnswer(BMessage* message);
	// VeskAppSound.cpp.
	void _PlaySoundFile(const char* path);
	// Received events that could not be saved (VeskAppUnsaved.cpp).
	void _KeepUnsaved(const BMessage* message, status_t why);
	void _SaveUnsaved();
	void _ShowUnsaved();
	bool _UnsavedQuitAllowed();
	// False, after an alert naming it, when the user's settings folder cannot be written.
	bool _SettingsWritable();

	VeskWindow* fMainWindow;
	BMessenger fMainWindowMessenger;
	BMessenger fStatusObserver;
	VeskServer* fServer;
	VeskList* fContactList;
	BScrollView* fListScrollView;
	BRect fScreenFrame;
	bool fConnected;
	uint32 fUIN;
	char fPassword[9];
	bool fHaveSettings;
	bool fAutoLogin;
	int32 fServerSendCount;
	// The status the next login uses (see the status commands).
	int32 fStatus;
	// The status the user chose last, also while connected: what a login of our own restores.
	int32 fChosenStatus;
	BWindow* fIncomingWindow;
	// The same window, reached safely while it may be closing.
	BMessenger fIncomingWindowMessenger;
	bool fInWorkspaces;
	bool fSoundsEnabled;
	char* fSoundPaths[7];
	int16 fPendingSends;

	VeskRetryTimer* fRetryTimer;
	VeskRetryTimer* fOwnRetryTimer;
	bigtime_t fReconnectWait;
	bool fReconnectPending;
	// From the server's loss until a login succeeds or the user goes offline.
	bool fRecovering;
	// When the last login succeeded (0: none since the last loss), and how long it must last.
	bigtime_t fLoginAt;
	bigtime_t fHeldSession;

	// Copies of the received events not yet saved, the last failure, and the runner that
	// tries again while there are any.
	std::vector<BMessage> fUnsaved;
	status_t fUnsavedError;
	bool fUnsavedAlerted;
	bigtime_t fUnsavedRetryInterval;
	class BMessageRunner* fUnsavedRetry;
};

#endif // VESK_APP_H
