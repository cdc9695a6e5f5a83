/*
 * Lists the client's windows as scenes, so one test body can open and examine them in turn. A test
 * calls SetUpAt with a font scale, runs a scene's open function, gets the window from
 * opened_window, then runs prepare under that window's lock if there is one. The scenes draw on
 * the fixture's session, contact list and sample events, so SetUpAt must come before open.
 * TearDown closes whatever windows remain and restores the font size.
 */
#ifndef WINDOW_SCENES_H
#define WINDOW_SCENES_H

// Every window of the client, each opened as the application opens it, for the tests that look
// at all of them (their layout, their keys).

#include "MessageTypes.h"
#include "Messages.h"
#include "VeskAUWindow.h"
#include "VeskCLWindow.h"
#include "VeskEvent.h"
#include "VeskHistWindow.h"
#include "VeskList.h"
#include "VeskMRWindow.h"
#include "VeskPrefWindow.h"
#include "VeskPreferences.h"
#include "VeskSMWindow.h"
#include "VeskServer.h"
#include "VeskUserInfo.h"
#include "VeskView.h"
#include "VeskWindow.h"

#include <Alert.h>
#include <Directory.h>
#include <Font.h>
#include <LockedLooper.h>
#include <ReceivedEvent.h>
#include <RecordingApplication.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TabView.h>
#include <TempSettingsRoot.h>
#include <WindowDriver.h>
#include <WindowList.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

inline const uint32 kUser = 4242;
// This UIN ties together the fixture's contact, the events made by Received and the send and
// history windows, so a change here reaches them all.
inline const uint32 kAnn = 1001;

// The longest status line the application shows: a lost server with the longest wait.
inline const char* const kLongStatus = "Server not responding! Logging in again in 300 s...";

struct Scene;

// The windows on a temporary settings root, with an application recording what they post, an
// unconnected server session and a contact list holding Ann; the system font at a scale.
class SceneFixture : public ::testing::Test {
protected:
	// GoogleTest does not call this by itself, as it would SetUp: each test must call it with its
	// scale.
	void
	SetUpAt(float scale)
	{
		// An early return leaves the three pointers null, which TearDown copes with but the scenes
		// do not expect.
		if (!fRoot.Ready(kUser))
			return;
		// Set before any view exists, so that the views are built with the scaled font: a scale of
		// 1.5 gives 18 points.
		BPrivate::set_system_font_size(12 * scale);
		create_directory(kVeskSettingsRoot, 0700);
		create_directory(Vesk_uin_dir, 0700);
		// Constructing the application sets be_app, which the session on the next line takes as
		// its target.
		fApp = new RecordingApplication;
		fSession = new VeskServer(be_app);
		fSession->Run();
		fContacts = new VeskList(BRect(0, 0, 200, 300), "contacts");
		char name[] = "Ann Example";
		fContacts->AddContact(name, kAnn, "ann@example.org", "annie", true);
	}

	void
	TearDown() override
	{
		// Counts down because a window that quits leaves the list: going up, the later ones would
		// shift and some would be skipped. The windows go first, since some hold pointers to the
		// session and the contact list.
		for (int32 i = BPrivate::count_windows() - 1; i >= 0; i--) {
			// Quit needs the looper locked and disposes of it, so neither Unlock nor delete may
			// follow.
			if (BLooper* window = lock_looper_of(BPrivate::window_messenger_at(i)))
				window->Quit();
		}
		if (fSession != nullptr && fSession->Lock())
			fSession->Quit();
		delete fContacts;
		delete fApp;
		BPrivate::set_system_font_size(12);
	}

public:
	// One message carries the fields for a text, a URL and an authorisation request together, so
	// the same code serves the three types the scenes ask for.
	VeskEvent*
	Received(int32 type)
	{
		BMessage message = received_event(type, kAnn, kUser);
		message.AddPointer("contactlist", fContacts);
		message.AddString("msg", "Hello! Are we still on for tonight?\nBring the map.");
		message.AddString("url", "http://example.org/map");
		message.AddString("desc", "The way to the lake, with the car park marked.");
		message.AddString("first", "Ann");
		message.AddString("last", "Example");
		message.AddString("email", "ann@example.org");
		message.AddString("reason", "We met at the fair.");
		return new VeskEvent(&message);
	}

	// Destroyed only after TearDown has run, so the settings root outlives the windows and the
	// session. These members are public because the scenes' lambdas are not members of the
	// fixture.
	TempSettingsRoot fRoot;
	RecordingApplication* fApp = nullptr;
	VeskServer* fSession = nullptr;
	VeskList* fContacts = nullptr;
};

// A window to check: how it is opened, its title, and what is done to it once it is shown
// (under its lock) before the walk.
struct Scene {
	// Tells apart scenes that share a title, such as the four for "Preferences".
	const char* name;
	const char* title;
	std::function<void(SceneFixture*)> open;
	// May be empty, and calling an empty std::function throws, so test it first.
	std::function<void(BWindow*)> prepare;
};

inline void
select_tab(BWindow* window, int32 index)
{
	// A window without a "preftabs" view is left as it is, because the cast of a null pointer
	// gives null.
	if (BTabView* tabs = dynamic_cast<BTabView*>(window->FindView("preftabs")))
		tabs->Select(index);
}

inline const Scene kScenes[] = {
	{ "main", "MyVesk ß.45",
		[](SceneFixture*) {
			VeskWindow* window = new VeskWindow(BRect(100, 100, 250, 300), B_CURRENT_WORKSPACE);
			window->Show();
			// The contact list, as the application gives it to the window once it is shown.
			BRect bounds;
			// Once shown, the window runs in its own thread, so its views may be read only under
			// its lock.
			if (window->Lock()) {
				bounds = window->MainView()->Bounds();
				window->Unlock();
			}
			// Leaves room for the scroll bar and a one-pixel border on each side: with a right
			// edge of 150 and a bar 14 wide, the list ends at 134.
			VeskList* contacts = new VeskList(
				BRect(1, 1, bounds.right - B_V_SCROLL_BAR_WIDTH - 2, bounds.bottom - 1),
				"Contacts");
			// The fixture's list holds Ann already.
			char name[] = "Bob Example";
			contacts->AddContact(name, 1002, "bob@example.org", "bob", true);
			BMessage swap(MSG_SWAP_LIST_VIEW);
			swap.AddPointer("new_scroll_view",
				new BScrollView("scrollview", contacts, B_FOLLOW_ALL,
					B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_FRAME_EVENTS, false, true,
					B_PLAIN_BORDER));
			window->PostMessage(&swap);
		},
		[](BWindow* window) { static_cast<VeskWindow*>(window)->Print(kLongStatus); } },
	{ "identity", "New/Change User Info", [](SceneFixture*) { new VeskUserInfo(); }, nullptr },
	{ "search", "Search/Add Contact",
		[](SceneFixture* test) { new VeskAUWindow(BRect(400, 27, 650, 227), test->fSession); },
		nullptr },
	{ "results", "Search Results",
		[](SceneFixture* test) {
			VeskCLWindow* results = new VeskCLWindow(BRect(100, 100, 500, 250), test->fSession, 0);
			// The session is not connected, so no search can answer; the hit is posted to the
			// window instead.
			BMessage found(MSG_SEARCH_USER_FOUND);
			found.AddInt32("uin", 1001);
			found.AddString("nick", "ann");
			found.AddString("first", "Ann");
			found.AddString("last", "Example");
			found.AddString("email", "ann@example.net");
			found.AddBool("allow", false);
			results->PostMessage(&found);
		},
		nullptr },
	{ "prefs-general", "Preferences",
		[](SceneFixture*) { new VeskPrefWindow(BRect(100, 100, 600, 440)); },
		[](BWindow* window) { select_tab(window, 0); } },
	{ "prefs-privacy", "Preferences",
		[](SceneFixture*) { new VeskPrefWindow(BRect(100, 100, 600, 440)); },
		[](BWindow* window) { select_tab(window, 1); } },
	{ "prefs-sounds", "Preferences",
		[](SceneFixture*) { new VeskPrefWindow(BRect(100, 100, 600, 440)); },
		[](BWindow* window) { select_tab(window, 2); } },
	{ "prefs-colors", "Preferences",
		[](SceneFixture*) { new VeskPrefWindow(BRect(100, 100, 600, 440)); },
		[](BWindow* window) { select_tab(window, 3); } },
	{ "incoming-message", nullptr,
		[](SceneFixture* test) {
			// With a second event waiting: "Read Next" says how many.
			VeskMRWindow* window = new VeskMRWindow(BRect(200, 60, 520, 240), nullptr,
				B_CURRENT_WORKSPACE, false, test->Received(ICQ_MSG_TEXT));
			window->AddEvent(test->Received(ICQ_MSG_URL));
		},
		nullptr },
	{ "incoming-url", nullptr,
		[](SceneFixture* test) {
			new VeskMRWindow(BRect(200, 60, 520, 240), nullptr, B_CURRENT_WORKSPACE, false,
				test->Received(ICQ_MSG_URL));
		},
		nullptr },
	{ "incoming-request", nullptr,
		[](SceneFixture* test) {
			new VeskMRWindow(BRect(200, 60, 520, 240), nullptr, B_CURRENT_WORKSPACE, false,
				test->Received(ICQ_MSG_AUTH_REQUEST));
		},
		nullptr },
	{ "send-message", nullptr,
		[](SceneFixture* test) {
			new VeskSMWindow(
				BRect(200, 60, 520, 260), nullptr, int32(kAnn), test->fContacts, ICQ_MSG_TEXT);
		},
		nullptr },
	{ "send-url", nullptr,
		[](SceneFixture* test) {
			new VeskSMWindow(
				BRect(200, 60, 520, 260), nullptr, int32(kAnn), test->fContacts, ICQ_MSG_URL);
		},
		nullptr },
	{ "send-long-name", nullptr,
		[](SceneFixture* test) {
			char name[] = "Maximiliane Wolkenstein-Trostburg";
			// Added before the window opens, so that UIN 1003 is already in the list it is given.
			test->fContacts->AddContact(name, 1003, "max@example.org", "", true);
			new VeskSMWindow(
				BRect(200, 60, 520, 260), nullptr, 1003, test->fContacts, ICQ_MSG_TEXT);
		},
		nullptr },
	{ "history", nullptr,
		[](SceneFixture*) {
			new VeskHistWindow(BRect(200, 60, 783, 320), nullptr, B_CURRENT_WORKSPACE, false, kAnn);
		},
		nullptr },
	{ "alert", "Warning!",
		[](SceneFixture*) {
			BAlert* alert = new BAlert("Warning!",
				"The search has generated too many hits (displaying 40), try to be more specific "
				"next time.",
				"Cancel", "Try Again", "OK", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
			// With an invoker argument, even a null one, Go returns at once; without it, Go would
			// wait for a button and the test would hang.
			alert->Go(nullptr);
		},
		nullptr },

};

// The window the scene opened: the newest one, with its title when the scene names one.
inline BWindow*
opened_window(const Scene& scene)
{
	BWindow* found = nullptr;
	// Windows open in their own threads, so the search is repeated until one is found and shown.
	// If the wait gives up, the result is that of the last look: null, or a window not yet shown.
	wait_until([&] {
		if (scene.title != nullptr)
			found = find_window(scene.title);
		else {
			auto windows = BPrivate::titled_windows();
			found = windows.empty() ? nullptr : windows.back().first;
		}
		return found != nullptr && is_shown(found);
	});
	return found;
}

inline std::vector<const Scene*>
all_scenes()
{
	std::vector<const Scene*> scenes;
	// By reference, since the address of a loop copy would dangle; these pointers lead into
	// kScenes and stay valid.
	for (const Scene& scene : kScenes)
		scenes.push_back(&scene);
	return scenes;
}

#endif // WINDOW_SCENES_H
