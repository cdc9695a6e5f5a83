#include "VeskApp.h"

#include "Messages.h"
#include "SoundChoice.h"
#include "StatusTable.h"
#include "VeskEvent.h"
#include "VeskEventNotification.h"
#include "VeskList.h"
#include "VeskListColours.h"
#include "VeskListItem.h"
#include "VeskPacket.h"
#include "VeskPreferences.h"
#include "VeskSleepingRetryTimer.h"
#include "VeskView.h"
#include "VeskWindow.h"

#include <Alert.h>
#include <InterfaceDefs.h>
#include <Roster.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <Trace.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const BPrivate::TraceArea trace("App:\t");

// Ours alone: the retry timer tells the application to log in again.
const uint32 kMsgReconnect = 'Rcon';
// The refused login's alert was answered; "which" is the button.
const uint32 kMsgLoginRefusedAnswer = 'LgRf';

// The status line's text for a status; nullptr for a status that has none.
const char*
status_text(int32 status)
{
	switch (status) {
		case STATUS_ONLINE:
			return "Online/Available";
		case STATUS_AWAY:
			return "Away";
		case STATUS_NA:
			return "Extended Away";
		case STATUS_OCCUPIED:
			return "Occupied";
		case STATUS_DND:
			return "Do Not Disturb";
		case STATUS_FREE_FOR_CHAT:
			return "Free for Chat";
		case STATUS_INVISIBLE:
			return "Invisible";
		// STATUS_OFFLINE and STATUS_AVAILABLE, among others, end here; _PrintStatus decides what a
		// null text means.
		default:
			return nullptr;
	}
}

// The test packet: a well-formed version-3 instant message of 66 bytes, the header, the sender
// (UIN 1), the type, the text's length and the text with its NUL.
const char kTestText[] = "Vesk test message: the packet path works.";

VeskPacket*
make_test_packet()
{
	// The text is 41 characters and a NUL, so 24 + 42 = 66. Changing the text breaks this check
	// until the size set below is changed with it.
	static_assert(24 + sizeof(kTestText) == 66);
	VeskPacket* packet = new VeskPacket;
	packet->SetSize(66);
	packet->WriteUInt16(0, 3);
	packet->WriteUInt16(2, SERVER_INSTANT_MESSAGE);
	packet->WriteUInt16(4, 0xFFF0);
	packet->WriteUInt16(6, 0);
	packet->WriteUInt32(8, 0);
	packet->WriteUInt32(12, 0);
	packet->WriteUInt32(16, 1);
	packet->WriteUInt16(20, 1);
	packet->WriteUInt16(22, sizeof(kTestText));
	packet->Write(24, kTestText, sizeof(kTestText));
	return packet;
}

} // namespace

VeskApp::VeskApp(const VeskAppOptions& options) :
	BApplication("application/x-vnd.Vesk"),
	fMainWindow(nullptr),
	fStatusObserver(options.statusObserver),
	fServer(nullptr),
	fContactList(nullptr),
	fListScrollView(nullptr),
	fConnected(false),
	fUIN(0),
	fHaveSettings(false),
	fAutoLogin(false),
	fServerSendCount(0),
	fStatus(STATUS_OFFLINE),
	fChosenStatus(STATUS_OFFLINE),
	fIncomingWindow(nullptr),
	fInWorkspaces(false),
	fSoundsEnabled(false),
	fPendingSends(0),
	fRetryTimer(options.retryTimer),
	fOwnRetryTimer(nullptr),
	fReconnectWait(kFirstReconnectWait),
	fReconnectPending(false),
	fRecovering(false),
	fUnsavedError(B_OK),
	fUnsavedAlerted(false),
	fUnsavedRetryInterval(options.unsavedRetryInterval),
	fUnsavedRetry(nullptr),
	fLoginAt(0),
	fHeldSession(options.heldSession)
{
	set_thread_priority(find_thread(NULL), 5);
	if (fRetryTimer == nullptr)
		fRetryTimer = fOwnRetryTimer = new VeskSleepingRetryTimer;

	_AddDeskbarIcon();
	_SetDeskbarIncomingWindow(nullptr);

	for (char*& path : fSoundPaths)
		path = nullptr;
	fScreenFrame = BScreen(B_MAIN_SCREEN_ID).Frame();
	fServerSendCount = 0;

	std::strncpy(Vesk_uin_dir, kVeskSettingsRoot, sizeof(Vesk_uin_dir) - 1);
	Vesk_uin_dir[sizeof(Vesk_uin_dir) - 1] = '\0';
	std::memset(fPassword, 0, sizeof(fPassword));
	{
		VeskPreferences root(B_READ_ONLY);
		root.uidLoad(&fUIN, fPassword);
	}

	bool askForIdentity = fUIN == 0;
	if (askForIdentity)
		_OpenIdentityWindow();
	else {
		std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%lu", kVeskSettingsRoot,
			static_cast<unsigned long>(fUIN));
	}

	bool allWorkspaces;
	{
		VeskPreferences prefs(B_READ_WRITE);
		uint32 storedUIN = 0;
		char storedPassword[9] = "";
		prefs.uidLoad(&storedUIN, storedPassword);
		if (storedUIN == 0)
			prefs.uidSave(fUIN, fPassword);
		allWorkspaces = prefs.LoadBool("allworkspaces");
		fAutoLogin = prefs.LoadBool("autologin");
		fInWorkspaces = prefs.LoadBool("inworkspaces");
		fHaveSettings = prefs.Existed();
	}

	float right = fScreenFrame.right;
	float top = fScreenFrame.top;
	fMainWindow = new VeskWindow(BRect(right - 278, top + 32, right - 128, top + 232),
		allWorkspaces ? B_ALL_WORKSPACES : B_CURRENT_WORKSPACE);
	fMainWindowMessenger = BMessenger(nullptr, fMainWindow);
	fMainWindow->Show();
	_Print("Welcome to MyVesk!");

	// The identity window made above is to be shown once more here, in front of the main window
	// (see _OpenIdentityWindow, a placeholder until that window exists).
	if (askForIdentity)
		_Print("Please enter ICQ details");

	fStatus = STATUS_OFFLINE;
	fConnected = false;
	fServer = new VeskServer(this, options.timings);
	fServer->Run();

	if (fHaveSettings) {
		BMessage message(MSG_NEW_CONTACT_LIST);
		message.AddInt32("uin", static_cast<int32>(fUIN));
		PostMessage(&message);
	}
	PostMessage(MSG_PREFS_CHANGED);
}

VeskApp::~VeskApp()
{
	delete fUnsavedRetry;
	// QuitRequested took the session down already unless the loop never ran.
	if (fServer != nullptr && fServer->Lock())
		fServer->Quit();
	delete fOwnRetryTimer;
	for (char*& path : fSoundPaths) {
		std::free(path);
		path = nullptr;
	}
}

bool
VeskApp::QuitRequested()
{
	trace("quit requested\n");
	if (!_UnsavedQuitAllowed())
		return false;
	_RemoveDeskbarIcon();
	_CancelReconnect();
	_SaveMainFrame();

	// A logged-in session sends its logout here, and its threads end before the process does.
	if (fServer != nullptr) {
		fServer->Disconnect();
		if (fServer->Lock())
			fServer->Quit();
		fServer = nullptr;
	}

	for (char*& path : fSoundPaths) {
		std::free(path);
		path = nullptr;
	}
	return true;
}

void
VeskApp::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_SEND_MESSAGE:
		case MSG_SEND_URL:
		case MSG_REPLY:
			_OpenSendWindow(
				static_cast<uint32>(message->FindInt32("uinto")), message->FindInt32("type"));
			break;
		case MSG_USER_INFO:
			_OpenIdentityWindow();
			break;
		case MSG_PREFERENCES:
			_OpenPreferencesWindow();
			break;
		case MSG_CONNECT:
			_Connect();
			break;
		case MSG_LOGIN:
			_Login();
			break;
		case MSG_STATUS_OFFLINE:
			_StatusOffline();
			break;
		case MSG_STATUS_ONLINE:
			_StatusOnline();
			break;
		case MSG_STATUS_FREE_FOR_CHAT:
			_StatusCommand(STATUS_FREE_FOR_CHAT);
			break;
		case MSG_STATUS_AWAY:
			_StatusCommand(STATUS_AWAY);
			break;
		case MSG_STATUS_EXTENDED_AWAY:
			_StatusCommand(STATUS_NA);
			break;
		case MSG_STATUS_OCCUPIED:
			_StatusCommand(STATUS_OCCUPIED);
			break;
		case MSG_STATUS_DND:
			_StatusCommand(STATUS_DND);
			break;
		case MSG_STATUS_INVISIBLE:
			_StatusCommand(STATUS_INVISIBLE);
			break;
		case MSG_SENDING_PROGRESS: {
			fPendingSends++;
			char text[64];
			std::snprintf(text, sizeof(text), "Sending Messages (%d left)...", fPendingSends);
			_Print(text);
			break;
		}
		case MSG_SEARCH_ADD:
			_OpenSearchWindow();
			break;
		case MSG_CONTACT_INFO:
			_OpenContactInfoWindow(static_cast<uint32>(message->FindInt32("uin")));
			break;
		case MSG_INCOMING_WINDOW_CLOSED: {
			// A window that closed while an event opened the next one names itself: the new
			// one is kept.
			void* window = nullptr;
			if (message->FindPointer("window", &window) != B_OK || window == fIncomingWindow) {
				_SetDeskbarIncomingWindow(nullptr);
				fIncomingWindow = nullptr;
			}
			break;
		}
		case MSG_PREFS_CHANGED:
			_PrefsChanged();
			break;
		case MSG_CONTACT_HISTORY:
			_ContactHistory(message);
			break;
		case MSG_REREQUEST_AUTH:
			if (fConnected) {
				fServer->RequestToAdd(static_cast<uint32>(message->FindInt32("uin")),
					"Re-requesting authorisation to add to contact list");
			}
			break;
		case MSG_NEW_CONTACT_LIST:
			_NewContactList(message);
			break;
		case MSG_OPEN_URL:
			_OpenURL(message);
			break;
		case MSG_AUTH_DENY:
			_AuthDeny(message);
			break;
		case MSG_AUTH_GRANT:
			if (fConnected)
				fServer->AllowUserAdd(static_cast<uint32>(message->FindInt32("uin")));
			break;
		case MSG_CONNECTED:
			_Print("Connected.");
			fConnected = true;
			PostMessage(MSG_LOGIN);
			break;
		case MSG_CONNECT_FAILED:
			_ConnectFailed();
			break;
		case MSG_LOGIN_FAILED:
			_LoginFailed();
			break;
		case kMsgLoginRefusedAnswer:
			if (message->GetInt32("which", 0) == 1)
				_OpenIdentityWindow();
			break;
		case MSG_LOGIN_OK:
			_LoginOK();
			break;
		case MSG_SERVER_NOT_RESPONDING:
			_ServerLost("Server not responding");
			break;
		case MSG_SERVER_NOT_CONNECTED:
			_ServerLost("Server ended the session");
			break;
		case MSG_SERVER_GO_AWAY:
			_ServerGoAway();
			break;
		case kMsgReconnect:
			_Reconnect();
			break;
		case MSG_CONTACT_STATUS:
			_ContactStatus(message);
			break;
		case MSG_MESSAGE_RECEIVED:
			_EventReceived(message, 1);
			break;
		case MSG_URL_RECEIVED:
			_EventReceived(message, 4);
			break;
		case MSG_AUTH_REQUEST_RECEIVED:
			_EventReceived(message, 6);
			break;
		case MSG_AUTH_DENIED: {
			char text[512];
			std::snprintf(text, sizeof(text),
				"You were denied authorization to add %ld\n\nReason:\n'%s'",
				static_cast<long>(message->FindInt32("uinfrom")),
				message->FindString("reason") != nullptr ? message->FindString("reason") : "");
			_Alert("ok", text, "OK");
			break;
		}
		case MSG_YOU_WERE_ADDED: {
			auto field = [message](const char* name) {
				const char* value = message->FindString(name);
				return value != nullptr ? value : "";
			};
			char text[512];
			std::snprintf(text, sizeof(text),
				"You were added to the contact list of %ld\n\nName:  %s %s\nEmail:  %s",
				static_cast<long>(message->FindInt32("uinfrom")), field("first"), field("last"),
				field("email"));
			_Alert("ok", text, "OK");
			break;
		}
		case MSG_AUTH_GRANTED:
			_AuthGranted(message);
			break;
		case MSG_ADD_TO_CONTACT_LIST:
			_AddToContactList(message);
			break;
		case MSG_SERVER_MESSAGE_SENT:
			_ServerMessageSent();
			break;
		case MSG_TCP_MESSAGE_SENT:
			_MessageSent();
			break;
		case MSG_TCP_MESSAGE_FAILED:
			_TCPMessageFailed(message);
			break;
		case MSG_SERVER_MESSAGE_FAILED:
			_ServerMessageFailed(message);
			break;
		case MSG_TEST:
			_Test();
			break;
		case MSG_SHOW_INCOMING_WINDOW:
			_ShowIncomingWindow();
			break;
		case MSG_NOTIFICATION_ANSWER:
			_NotificationAnswer(message);
			break;
		case kMsgSaveUnsaved:
			_SaveUnsaved();
			break;
		default:
			BApplication::MessageReceived(message);
			break;
	}
}

// On true the caller holds the lock and must call _UnlockMainWindow; on false nothing is locked
// and the window must not be touched. The lock nests within a thread, so _Print can be called by a
// method that already holds it, as _ServerLost does.
bool
VeskApp::_LockMainWindow()
{
	// Through the messenger: after the close box the window may be gone already.
	return fMainWindow != nullptr && fMainWindowMessenger.LockTarget();
}

void
VeskApp::_UnlockMainWindow()
{
	// The direct pointer is good here because the lock, held since _LockMainWindow, keeps the
	// window from quitting.
	fMainWindow->Unlock();
}

void
VeskApp::_Print(const char* text)
{
	// The observer gets the line even when the main window is gone.
	if (fStatusObserver.IsValid()) {
		BMessage copy(kMsgStatusLine);
		copy.AddString("text", text);
		fStatusObserver.SendMessage(&copy);
	}
	if (!_LockMainWindow())
		return;
	fMainWindow->Print(text);
	_UnlockMainWindow();
}

void
VeskApp::_PrintStatus(int32 status, bool afterLogin)
{
	// Until they are saved the unsaved events take the status's place.
	if (!fUnsaved.empty()) {
		_ShowUnsaved();
		return;
	}
	const char* text = status_text(status);
	if (text == nullptr && afterLogin)
		text = "Unknown Status";
	if (text != nullptr)
		_Print(text);
}

void
VeskApp::_Connect()
{
	// The user's own choice comes before a wait of ours still running.
	fReconnectPending = false;
	fRetryTimer->Cancel();
	if (fConnected) {
		_Print("Already connected.");
		return;
	}
	if (fUIN == 0) {
		// The identity window is where a UIN is saved; a status chosen before connects nowhere.
		fStatus = STATUS_OFFLINE;
		_Print("Please enter ICQ details");
		if (_LockMainWindow()) {
			fMainWindow->MarkStatusItem(MSG_STATUS_OFFLINE);
			_UnlockMainWindow();
		}
		return;
	}
	// Received messages must be saved before they are acknowledged: no login without a folder
	// that takes them.
	if (!_SettingsWritable())
		return;
	_Print("Connecting...");
	char host[256];
	std::snprintf(host, sizeof(host), "%s", kVeskDefaultServer);
	uint16 port = kVeskDefaultServerPort;
	{
		VeskPreferences prefs(B_READ_ONLY);
		if (prefs.GetServer(host, sizeof(host), &port) != B_OK)
			trace("the \"server\" setting is not host or host:port; using %s:%u\n", host, port);
	}
	fServer->Connect(host, port);
	fConnected = true;
}

void
VeskApp::_Login()
{
	if (!fConnected) {
		_Print("Must be connected!");
		fServer->Disconnect();
		return;
	}
	if (!_SettingsWritable())
		return;
	{
		VeskPreferences prefs(B_READ_ONLY);
		prefs.uidLoad(&fUIN, fPassword);
	}
	_Print("Logging in, please wait...");
	fServer->Login(fUIN, fPassword, fStatus);
}

void
VeskApp::_StatusOffline()
{
	// Set before the logout goes out: _ServerLost looks at fStatus, and offline keeps it from
	// logging in again.
	fStatus = STATUS_OFFLINE;
	fChosenStatus = STATUS_OFFLINE;
	_CancelReconnect();
	if (fConnected) {
		_Print("Logged out.");
		_SetDeskbarStatus(STATUS_OFFLINE);
		fServer->SetStatus(1);
		fServer->Logout();
	}
	if (_LockMainWindow()) {
		if (fContactList != nullptr)
			fContactList->SetAllOffline();
		_UnlockMainWindow();
	}
}

void
VeskApp::_StatusOnline()
{
	fStatus = STATUS_ONLINE;
	fChosenStatus = STATUS_ONLINE;
	if (fConnected) {
		// A full login, not just a status change as in _StatusCommand. _StatusOffline logs out
		// without clearing fConnected, so being connected here does not mean being logged in.
		PostMessage(MSG_LOGIN);
		_SetDeskbarStatus(STATUS_ONLINE);
		if (_LockMainWindow()) {
			fMainWindow->MarkStatusItem(MSG_STATUS_ONLINE);
			_UnlockMainWindow();
		}
	} else
		PostMessage(MSG_CONNECT);
}

void
VeskApp::_StatusCommand(int32 status)
{
	fChosenStatus = status;
	if (fConnected) {
		fServer->SetStatus(status);
		_SetDeskbarStatus(status);
		_PrintStatus(status, false);
		// Chosen from the tray, too: the Status field shows it.
		if (_LockMainWindow()) {
			fMainWindow->MarkStatusItem(status_command(status));
			_UnlockMainWindow();
		}
	} else {
		fStatus = status;
		PostMessage(MSG_CONNECT);
	}
}

void
VeskApp::_LoginOK()
{
	_Print("Login successful!");
	PlaySound(5);
	// The status and the contact list go at once: the server takes the session up before its
	// reply leaves, so nothing sent after the reply can come too early.

	// The wait starts over only once this login has held (NextReconnectWait).
	fLoginAt = system_time();
	fRecovering = false;

	_SetDeskbarStatus(fStatus);
	fServer->SetStatus(fStatus);
	if (_LockMainWindow()) {
		if (fContactList != nullptr)
			fServer->SendContactList(
				fContactList->Store().CountContacts(), fContactList->Store().UINs());
		else
			fServer->SendContactList(0, nullptr);
		_PrintStatus(fStatus, true);
		fMainWindow->MarkStatusItem(status_command(fStatus));
		_UnlockMainWindow();
	}
	fServerSendCount = 0;
}

void
VeskApp::_ConnectFailed()
{
	if (_LockMainWindow()) {
		_Print("Unable to connect!");
		fMainWindow->MarkStatusItem(MSG_STATUS_OFFLINE);
		_UnlockMainWindow();
	}
	// A failed attempt that the user began normally ends here, as offline. While fRecovering is
	// set, _ServerLost schedules another, and fReconnectPending is clear by then because _Connect
	// cleared it.
	fConnected = false;
	// A login of our own whose connection failed (no name service yet, say) tries again later.
	if (fRecovering)
		_ServerLost("Unable to connect");
}

void
VeskApp::_ServerLost(const char* why)
{
	// Offline was chosen (its logout may go unanswered), or a wait is running already for an
	// earlier report of the same loss.
	if (fStatus == STATUS_OFFLINE || fReconnectPending) {
		trace("%s; not logging in again\n", why);
		return;
	}

	fServer->Disconnect();
	fConnected = false;
	fRecovering = true;
	fReconnectPending = true;
	fReconnectWait = NextReconnectWait();
	fLoginAt = 0;
	bigtime_t wait = fReconnectWait;
	fReconnectWait = std::min(fReconnectWait * 2, kLongestReconnectWait);

	char text[128];
	std::snprintf(text, sizeof(text), "%s! Logging in again in %ld s...", why,
		static_cast<long>(wait / 1000000));
	trace("%s\n", text);
	if (_LockMainWindow()) {
		_Print(text);
		fMainWindow->MarkStatusItem(MSG_STATUS_OFFLINE);
		if (fContactList != nullptr)
			fContactList->SetAllOffline();
		_UnlockMainWindow();
	}
	_SetDeskbarStatus(STATUS_OFFLINE);
	fRetryTimer->Schedule(wait, BMessenger(nullptr, this), kMsgReconnect);
}

bigtime_t
VeskApp::NextReconnectWait() const
{
	if (fLoginAt > 0 && system_time() - fLoginAt >= fHeldSession)
		return kFirstReconnectWait;
	return fReconnectWait;
}

void
VeskApp::_ServerGoAway()
{
	// The session has disconnected itself. The server asked us to leave, so no login of our own
	// follows; the next status chosen connects again.
	fConnected = false;
	// This clears fRecovering too, so a connection failure reported later does not start the waits
	// again.
	_CancelReconnect();
	_SetDeskbarStatus(STATUS_OFFLINE);
	if (_LockMainWindow()) {
		_Print("Disconnected by the server.");
		fMainWindow->MarkStatusItem(MSG_STATUS_OFFLINE);
		if (fContactList != nullptr)
			fContactList->SetAllOffline();
		_UnlockMainWindow();
	}
}

void
VeskApp::_LoginFailed()
{
	// The same UIN and password would be refused again: off line until the user acts.
	fConnected = false;
	fStatus = STATUS_OFFLINE;
	_CancelReconnect();
	fServer->Disconnect();
	_SetDeskbarStatus(STATUS_OFFLINE);
	if (_LockMainWindow()) {
		_Print("Login failed!");
		fMainWindow->MarkStatusItem(MSG_STATUS_OFFLINE);
		if (fContactList != nullptr)
			fContactList->SetAllOffline();
		_UnlockMainWindow();
	}
	char text[256];
	std::snprintf(text, sizeof(text),
		"The server refused UIN %lu or its password.\n\nCheck both in the identity window, then "
		"choose a status to log in again.",
		static_cast<unsigned long>(fUIN));
	BAlert* alert = new BAlert("Login refused", text, "Close", "Identity\xE2\x80\xA6", nullptr,
		B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	// Answered without holding up the application's loop.
	alert->Go(new BInvoker(new BMessage(kMsgLoginRefusedAnswer), this));
}

void
VeskApp::_Reconnect()
{
	if (!fReconnectPending)
		return;
	fReconnectPending = false;
	// _Login sends fStatus, so the last choice has to be copied before the connection is made.
	fStatus = fChosenStatus;
	if (fStatus == STATUS_OFFLINE)
		return;
	_Connect();
}

void
VeskApp::_CancelReconnect()
{
	fReconnectPending = false;
	fRecovering = false;
	fLoginAt = 0;
	fReconnectWait = kFirstReconnectWait;
	fRetryTimer->Cancel();
}

void
VeskApp::_PrefsChanged()
{
	VeskPreferences prefs(B_READ_ONLY);
	for (int32 slot = 0; slot < kSoundCount; slot++) {
		std::free(fSoundPaths[slot]);
		fSoundPaths[slot] = strdup(load_sound(prefs, slot).c_str());
	}
	fSoundsEnabled = prefs.LoadBool(kVeskSoundsKey, true);

	for (int32 index = 0; index < kStatusCount; index++) {
		char key[64];
		std::snprintf(key, sizeof(key), "Color_%s", ListItemNames[index]);
		rgb_color colour;
		if (prefs.LoadColor(key, &colour))
			VeskListColours::SetColour(ListItemNames[index], colour);
	}

	if (!_LockMainWindow())
		return;
	rgb_color background;
	if (prefs.LoadColor("Color_ListBackground", &background)) {
		fMainWindow->MainView()->SetViewColor(background);
		fMainWindow->StatusView()->SetViewColor(background);
		fMainWindow->MainView()->Invalidate();
		fMainWindow->StatusView()->Invalidate();
		if (fContactList != nullptr) {
			fContactList->SetViewColor(background);
			fContactList->Invalidate();
		}
		fMainWindow->UpdateIfNeeded();
	}
	_UnlockMainWindow();
}

void
VeskApp::_ContactHistory(BMessage* message)
{
	uint32 uin = static_cast<uint32>(message->FindInt32("uin"));
	bool open = message->FindBool("open");
	if (!_LockMainWindow())
		return;
	int32 index = fContactList != nullptr ? fContactList->IndexOfContact(uin) : -1;
	// Each contact has at most one history window on record. A request to open activates that
	// window or makes and records a new one; a message with "open" false clears the record, so the
	// pointer is not used again.
	if (index >= 0 && open) {
		if (BWindow* window = fContactList->HistoryWindow(index))
			window->Activate();
		else
			fContactList->SetHistoryWindow(index, _OpenHistoryWindow(uin));
	} else if (index >= 0)
		fContactList->SetHistoryWindow(index, nullptr);
	_UnlockMainWindow();

	// Kept until after the unlock, because the alert waits for the user and a held lock would
	// freeze the main window.
	if (index < 0 && open) {
		char text[128];
		std::snprintf(text, sizeof(text), "Could not locate history for UIN %lu",
			static_cast<unsigned long>(uin));
		_Alert("UIN Error", text, "I'll live...", true);
	}
}

void
VeskApp::_NewContactList(BMessage* message)
{
	fUIN = static_cast<uint32>(message->FindInt32("uin"));
	fStatus = STATUS_OFFLINE;
	fChosenStatus = STATUS_OFFLINE;
	_CancelReconnect();
	if (fConnected) {
		_SetDeskbarStatus(STATUS_OFFLINE);
		fServer->SetStatus(STATUS_OFFLINE);
		fServer->Logout();
		_Print("Logged out.");
	}
	if (_LockMainWindow()) {
		if (fContactList != nullptr)
			fContactList->SetAllOffline();
		_UnlockMainWindow();
	}
	CreateContactList(fMainWindow);

	// Without a UIN there is nobody to log in as yet: "Vesk", and no login.
	char title[16] = "Vesk";
	if (fUIN != 0)
		std::snprintf(title, sizeof(title), "%lu", static_cast<unsigned long>(fUIN));
	if (_LockMainWindow()) {
		fMainWindow->SetTitle(title);
		_UnlockMainWindow();
	}
	if (fHaveSettings && fAutoLogin && fUIN != 0)
		PostMessage(MSG_STATUS_ONLINE);
}

void
VeskApp::CreateContactList(VeskWindow* window)
{
	if (window == nullptr || !_LockMainWindow())
		return;
	BRect bounds = window->MainView()->Bounds();
	_UnlockMainWindow();

	// Inside a plain border, which shows the keyboard's focus when the list has it; the scroll
	// view fills the main view exactly.
	fContactList = new VeskList(
		BRect(1, 1, bounds.right - B_V_SCROLL_BAR_WIDTH - 2, bounds.bottom - 1), "Contacts");
	BScrollView* old = fListScrollView;
	fListScrollView = new BScrollView("scrollview", fContactList, B_FOLLOW_ALL,
		B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_FRAME_EVENTS, false, true, B_PLAIN_BORDER);

	BMessage swap(MSG_SWAP_LIST_VIEW);
	swap.AddPointer("old_scroll_view", old);
	swap.AddPointer("new_scroll_view", fListScrollView);
	window->PostMessage(&swap);
}

void
VeskApp::_OpenURL(BMessage* message)
{
	const char* url = message->FindString("url");
	const char* arguments[] = { url != nullptr ? url : "" };
	if (be_roster->Launch("application/x-vnd.Be-bookmark", 1, arguments) != B_OK)
		trace("Error launching browser ... \n");
}

void
VeskApp::_AuthDeny(BMessage* message)
{
	if (!fConnected)
		return;
	// The window appends the text of the reason field after the view's "Never given...".
	type_code type;
	int32 count = 0;
	const char* reason = nullptr;
	// The last value wins: with two reasons in the message, count is 2 and index 1 is read. No
	// reason at all is sent as an empty text.
	if (message->GetInfo("reason", &type, &count) == B_OK && count > 0)
		reason = message->FindString("reason", count - 1);
	fServer->DenyUserAdd(
		static_cast<uint32>(message->FindInt32("uin")), reason != nullptr ? reason : "");
}

void
VeskApp::_ContactStatus(BMessage* message)
{
	uint32 uin = static_cast<uint32>(message->FindInt32("uin"));
	// The field is 16 bits wide and signed, so -1 for offline stays -1 when widened.
	int32 status = message->FindInt16("status");
	if (!_LockMainWindow())
		return;
	if (fContactList != nullptr) {
		// A UIN that is not in the list gives a negative index, which must not reach ContactAt.
		// The lock is held throughout, so the index stays valid.
		int32 index = fContactList->IndexOfContact(uin);
		if (status == STATUS_ONLINE && index >= 0
			&& fContactList->Store().ContactAt(index)->onlinealert)
			PlaySound(5);
		fContactList->SetStatus(uin, status);
	}
	_UnlockMainWindow();
}

void
VeskApp::_EventReceived(BMessage* message, int32 sound)
{
	PlaySound(sound);
	// The names copied while the main window, which owns the list, is locked: the event and
	// whoever shows it later never reach into the list.
	if (_LockMainWindow()) {
		if (fContactList != nullptr)
			VeskEvent::AddContactNames(message, &fContactList->Store());
		_UnlockMainWindow();
	}
	VeskEvent* event = new VeskEvent(message);
	// The sender acknowledges the event only now that it is on disk, or not at all.
	int32 ticket = 0;
	if (message->FindInt32(kStoreTicketField, &ticket) == B_OK) {
		BMessage stored(MSG_EVENT_STORED);
		stored.AddInt32(kStoreTicketField, ticket);
		stored.AddInt32("status", event->WriteStatus());
		message->SendReply(&stored);
	}
	if (event->WriteStatus() != B_OK && event->WriteStatus() != B_BAD_TYPE)
		_KeepUnsaved(message, event->WriteStatus());
	// Looked at before the event is shown: a window opened for it is not one the user was
	// reading in.
	// The notification is made while the event is still the application's: the window that
	// takes it may free it at any time in its own thread.
	// Nor while the window that shows the event is in front, or is about to open in front.
	bool opensInFront =
		fIncomingWindow == nullptr && VeskPreferences(B_READ_ONLY).LoadBool("incomingopen", true);
	VeskEventNotification* notification =
		_IncomingWindowInFront() || opensInFront ? nullptr : _EventNotification(event);
	_ShowInIncomingWindow(event);
	_SetDeskbarIncomingWindow(fIncomingWindow);
	_Notify(notification);
}

void
VeskApp::_AuthGranted(BMessage* message)
{
	uint32 uin = static_cast<uint32>(message->FindInt32("uinfrom"));
	// Named as the contact list shows the contact; the UIN alone for someone not in it.
	std::string name;
	if (_LockMainWindow()) {
		int32 index = fContactList != nullptr ? fContactList->IndexOfContact(uin) : -1;
		if (VeskListItem* row = index >= 0 ? fContactList->RowAt(index) : nullptr)
			name = row->Text();
		_UnlockMainWindow();
	}
	char text[512];
	if (name.empty()) {
		std::snprintf(text, sizeof(text), "UIN %lu granted you authorisation to add them.",
			static_cast<unsigned long>(uin));
	} else {
		std::snprintf(text, sizeof(text), "%s (%lu) granted you authorisation to add them.",
			name.c_str(), static_cast<unsigned long>(uin));
	}
	_Alert("Authorisation granted", text, "OK");

	// Every contact file of that UIN is marked, and so is the record in the list.
	if (_LockMainWindow()) {
		if (fContactList != nullptr)
			fContactList->MarkAuthorised(uin);
		else {
			VeskContactStore files;
			files.Load();
			files.MarkAuthorised(uin);
		}
		_UnlockMainWindow();
	}
	fServer->AddContact(uin);
	if (_LockMainWindow()) {
		if (fContactList != nullptr)
			fContactList->SetStatus(uin, STATUS_OFFLINE);
		_UnlockMainWindow();
	}
}

void
VeskApp::_AddToContactList(BMessage* message)
{
	if (!_LockMainWindow())
		return;
	if (fContactList != nullptr) {
		const char* name = message->FindString("name");
		char buffer[B_FILE_NAME_LENGTH];
		// Cuts a long name to what fits a file name, B_FILE_NAME_LENGTH less the NUL; a missing
		// name becomes empty.
		std::snprintf(buffer, sizeof(buffer), "%s", name != nullptr ? name : "");
		fContactList->AddContact(buffer, static_cast<uint32>(message->FindInt32("uin")),
			message->FindString("email"), message->FindString("nick"), message->FindBool("auth"));
	}
	_UnlockMainWindow();
}

void
VeskApp::_ServerMessageSent()
{
	fServerSendCount++;
	// The test is "at least", so the alert comes with the 20th message and again with each later
	// one until the next login. The count of pending sends goes down only once the alert is
	// closed.
	if (fServerSendCount >= 20) {
		_Alert("msg",
			"You have sent 20 messages through the server this session.  The ICQ server will not "
			"send more than 21 messages per session.",
			"OK");
	}
	_MessageSent();
}

void
VeskApp::_MessageSent()
{
	// Three pending sends go 3, 2, 1, 0: the line reads "2 left", then "1 left", and after the
	// last one the status text returns.
	fPendingSends--;
	if (fPendingSends > 0) {
		char text[64];
		std::snprintf(text, sizeof(text), "Sending Messages (%d left)...", fPendingSends);
		_Print(text);
	} else
		_PrintStatus(fStatus, false);
}

void
VeskApp::_TCPMessageFailed(BMessage* message)
{
	bool serverSend;
	{
		VeskPreferences prefs(B_READ_ONLY);
		serverSend = prefs.LoadBool("serversend");
	}
	if (!serverSend) {
		_ServerMessageFailed(message);
		return;
	}
	trace("Going to send message through server\n");
	// The pieces of a long message that did not go, again in their order.
	std::vector<std::string> texts;
	const char* text = nullptr;
	for (int32 i = 0; message->FindString("msg", i, &text) == B_OK; i++)
		texts.push_back(text);
	if (texts.empty())
		texts.push_back("");
	fServer->SendMessages(static_cast<uint32>(message->FindInt32("uinto")), texts, false);
}

void
VeskApp::_ServerMessageFailed(BMessage* message)
{
	// One send counted for each piece that did not go, all in one alert.
	std::string failed;
	const char* text = nullptr;
	int32 count = 0;
	for (; message->FindString("msg", count, &text) == B_OK; count++)
		failed += text;
	for (int32 i = 0; i < std::max<int32>(count, 1); i++)
		PostMessage(MSG_TCP_MESSAGE_SENT);
	// Not through a fixed buffer: a long text would be cut, maybe inside a character.
	char heading[80];
	std::snprintf(heading, sizeof(heading), "The following message to %ld could not be sent:\n\n",
		static_cast<long>(message->FindInt32("uinto")));
	_Alert("couldnotsend", (heading + failed).c_str(), "OK");
}

void
VeskApp::_Test()
{
	BMessage received(MSG_PACKET_RECEIVED);
	VeskPacket* packet = make_test_packet();
	received.AddPointer("pkt", packet);
	trace("size=  %d\n", static_cast<int>(packet->Size()));
	if (fServer->PostMessage(&received) != B_OK)
		delete packet;
}

void
VeskApp::_Alert(const char* title, const char* text, const char* button, bool escape)
{
	BAlert* alert =
		new BAlert(title, text, button, nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	if (escape)
		alert->SetShortcut(0, B_ESCAPE);
	// Go without an invoker returns only when the button is pressed, and the alert then deletes
	// itself. The application's loop stands still until then, so callers must not hold the main
	// window's lock.
	alert->Go();
}

void
VeskApp::_SaveMainFrame()
{
	// The close box saved it already when the window is gone.
	if (!_LockMainWindow())
		return;
	// The frame is copied under the lock and written after it is released, so the window does not
	// wait for the settings.
	BRect frame = fMainWindow->Frame();
	_UnlockMainWindow();
	VeskPreferences prefs(B_READ_WRITE);
	prefs.winSave("main", frame);
}

void
VeskApp::PlaySound(int32 sound)
{
	if (!fSoundsEnabled)
		return;
	if (sound > 6) {
		trace("sorry, sound = %d is out of bounds (%d)\n", static_cast<int>(sound), 7);
		return;
	}
	if (sound < 0 || fSoundPaths[sound] == nullptr)
		return;
	_PlaySoundFile(fSoundPaths[sound]);
}
