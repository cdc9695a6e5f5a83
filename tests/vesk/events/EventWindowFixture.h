#ifndef EVENT_WINDOW_FIXTURE_H
#define EVENT_WINDOW_FIXTURE_H

// The event windows on a temporary settings root, with a recorder standing where the application
// is (be_app_messenger points at it) and input given through the desktop window, the way a user's
// clicks and keys arrive.

#include "LockedLooper.h"
#include "MessageRecorder.h"
#include "MessageTypes.h"
#include "VeskEvent.h"
#include "VeskList.h"

#include <Application.h>
#include <DesktopInput.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <RawAttributes.h>
#include <ReceivedEvent.h>
#include <TempSettingsRoot.h>
#include <VeskPreferences.h>
#include <View.h>
#include <WaitUntil.h>
#include <Window.h>
#include <WindowList.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

class EventWindowFixture : public ::testing::Test {
protected:
	static constexpr uint32 kUser = 4242;
	static constexpr uint32 kAnn = 1001;
	static constexpr uint32 kStranger = 777;

	void
	SetUp() override
	{
		if (!fRoot.Ready(kUser))
			return;
		fUserDir = fRoot.Settings() + "/Vesk-" + std::to_string(kUser);
		std::filesystem::create_directories(fUserDir + "/contacts");
		fContacts = new VeskList(BRect(0, 0, 200, 300), "contacts");
		char name[] = "Ann Example";
		fContacts->AddContact(name, kAnn, "ann@example.org", "annie", true);
		fRecorder = new MessageRecorder("application");
		fRecorder->Run();
		fSavedApp = be_app_messenger;
		be_app_messenger = BMessenger(fRecorder);
	}

	void
	CloseWindows()
	{
		// Through messengers: a window that closed itself may be going away meanwhile.
		for (int32 i = BPrivate::count_windows() - 1; i >= 0; i--) {
			if (BLooper* window = lock_looper_of(BPrivate::window_messenger_at(i)))
				window->Quit();
		}
	}

	void
	TearDown() override
	{
		CloseWindows();
		if (fRecorder != nullptr) {
			be_app_messenger = fSavedApp;
			fRecorder->Stop();
		}
		delete fContacts;
	}

	BMessage
	Received(int32 type, uint32 from, const char* nick = "")
	{
		BMessage message = received_event(type, from, kUser, nick);
		VeskEvent::AddContactNames(&message, &fContacts->Store());
		return message;
	}

	VeskEvent*
	ReceivedMessage(uint32 from, const char* text)
	{
		BMessage message = Received(ICQ_MSG_TEXT, from);
		message.AddString("msg", text);
		return new VeskEvent(&message);
	}

	std::string
	EventPath(uint32 contact, const VeskEvent* event)
	{
		return fUserDir + "/" + std::to_string(contact) + "/" + event->Name();
	}

	std::string
	Status(const std::string& path)
	{
		auto value = read_raw_attribute(path, "MAIL:status");
		return value ? std::string(value->data.c_str()) : "<missing>";
	}

	// Returns once the window has handled everything posted to it before.
	static void
	Sync(BLooper* looper)
	{
		BMessage reply;
		ASSERT_EQ(BMessenger(looper).SendMessage('sync', &reply), B_OK);
	}

	// Runs the function with the window locked.
	template <typename Function>
	static auto
	Locked(BWindow* window, Function function)
	{
		Sync(window);
		window->Lock();
		auto result = function();
		window->Unlock();
		return result;
	}

	static BPoint
	CentreInWindow(BView* view)
	{
		BWindow* window = view->Window();
		window->Lock();
		BRect bounds = view->Bounds();
		BPoint centre(
			floorf((bounds.left + bounds.right) / 2), floorf((bounds.top + bounds.bottom) / 2));
		BPoint point = window->ConvertFromScreen(view->ConvertToScreen(centre));
		window->Unlock();
		return point;
	}

	// A click on the named view of the window, through the desktop window. Unless wait is
	// false, returns once the window has handled it. A click that opens an alert must not wait (the
	// window waits for the alert), nor one that closes the window.
	static void
	ClickOn(BWindow* window, const char* name, bool wait = true)
	{
		Sync(window);
		window->Lock();
		BView* view = window->FindView(name);
		window->Unlock();
		ASSERT_NE(view, nullptr) << name;
		ASSERT_TRUE(BPrivate::DesktopInput(window).Click(CentreInWindow(view))) << name;
		if (wait)
			Sync(window);
	}

	static void
	Key(BWindow* window, const char* bytes)
	{
		ASSERT_TRUE(BPrivate::DesktopInput(window).Key(bytes));
		Sync(window);
	}

	static void
	TypeText(BWindow* window, const char* text)
	{
		for (const char* next = text; *next != '\0'; next++) {
			char key[2] = { *next, 0 };
			Key(window, key);
		}
	}

	// The first window whose title is this, once it exists; nullptr after the time-out.
	static BWindow*
	WaitForWindow(const char* title, bigtime_t timeout = 5000000)
	{
		BWindow* found = nullptr;
		wait_until(
			[&] {
				for (int32 i = 0; i < BPrivate::count_windows(); i++) {
					BWindow* window = BPrivate::window_at(i);
					// A window waiting for its alert stays locked: it is not the one looked for.
					if (window == nullptr || window->LockWithTimeout(1000) != B_OK)
						continue;
					bool match = strcmp(window->Title(), title) == 0 && !window->IsHidden();
					window->Unlock();
					if (match) {
						found = window;
						return true;
					}
				}
				return false;
			},
			std::chrono::duration_cast<std::chrono::milliseconds>(
				std::chrono::microseconds(timeout)));
		return found;
	}

	TempSettingsRoot fRoot;
	std::string fUserDir;
	VeskList* fContacts = nullptr;
	MessageRecorder* fRecorder = nullptr;
	BMessenger fSavedApp;
};

#endif // EVENT_WINDOW_FIXTURE_H
