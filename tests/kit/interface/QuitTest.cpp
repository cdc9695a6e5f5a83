// Quitting windows: alerts whose waiter must hear of their end, busy windows, and a forced quit
// that returns only once every window loop is over.

#include <Alert.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <WaitUntil.h>
#include <Window.h>
#include <WindowList.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

const uint32 kBusy = 'busy';

// An alert asked on a thread of its own, as a window thread asks it; its answer arrives through
// a future, so a test can see that Go() returned at all.
struct AskedAlert {
	std::promise<BMessenger> made;
	std::promise<int32> answer;
	std::thread thread;

	AskedAlert()
	{
		thread = std::thread([this] {
			BAlert* alert = new BAlert("question", "Really?", "No", "Yes");
			made.set_value(BMessenger(nullptr, alert));
			answer.set_value(alert->Go());
		});
	}

	// The alert's messenger once its loop runs (Go() has shown it and is waiting).
	BMessenger
	Shown()
	{
		BMessenger messenger = made.get_future().get();
		BMessage reply;
		BMessage sync('sync');
		EXPECT_EQ(messenger.SendMessage(&sync, &reply, 10000000, 10000000), B_OK);
		return messenger;
	}

	// Go()'s result, or -2 when it did not return in time (the thread is then left behind).
	int32
	Answer(std::future<int32>& future)
	{
		if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
			thread.detach();
			return -2;
		}
		thread.join();
		return future.get();
	}
};

// A window that stays inside one message until the test lets it go.
class BusyWindow : public BWindow {
public:
	BusyWindow() :
		BWindow(BRect(10, 10, 109, 109), "busy", B_TITLED_WINDOW, 0),
		fEntered(create_sem(0, "entered")),
		fRelease(create_sem(0, "release"))
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == kBusy) {
			release_sem(fEntered);
			acquire_sem(fRelease);
			return;
		}
		BWindow::MessageReceived(message);
	}

	sem_id fEntered;
	sem_id fRelease;
};

} // namespace

TEST(Quit, AnAlertQuitOrDeletedUnderItsWaiterMakesGoReturnMinusOne)
{
	struct Case {
		const char* how;
		void (*end)(const BMessenger& alert);
	};

	const Case cases[] = {
		{ "quit from another thread",
			[](const BMessenger& alert) {
				BLooper* looper = nullptr;
				ASSERT_EQ(alert.LockTarget(), true);
				alert.Target(&looper);
				looper->Quit();
			} },
		{ "every window force-quit",
			[](const BMessenger&) { EXPECT_TRUE(BPrivate::quit_all_windows(true)); } },
	};
	for (const Case& item : cases) {
		AskedAlert asked;
		std::future<int32> answer = asked.answer.get_future();
		BMessenger alert = asked.Shown();
		item.end(alert);
		EXPECT_EQ(asked.Answer(answer), -1) << item.how;
		EXPECT_FALSE(alert.IsValid()) << item.how;
	}
}

TEST(Quit, ABusyWindowRefusesAPoliteQuitAndAForcedOneWaitsForItsLoopToEnd)
{
	BusyWindow* window = new BusyWindow;
	sem_id entered = window->fEntered;
	sem_id release = window->fRelease;
	window->Show();
	BMessenger messenger(nullptr, window);
	window->PostMessage(kBusy);
	ASSERT_EQ(acquire_sem_etc(entered, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK);

	// It cannot be asked, so it has not agreed.
	EXPECT_FALSE(BPrivate::quit_all_windows(false));
	EXPECT_TRUE(messenger.IsValid());

	std::promise<bool> quitReturned;
	std::future<bool> returned = quitReturned.get_future();
	std::thread quitter([&] {
		BPrivate::quit_all_windows(true);
		// Read at the moment the forced quit returns.
		quitReturned.set_value(messenger.IsValid());
	});
	// The forced quit has given up asking and told the window to quit when it can.
	wait_until([&] { return window->CountQueuedMessages() != 0; }, std::chrono::seconds(10));
	EXPECT_EQ(returned.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
		<< "returned while the window's loop still ran";
	release_sem(release);
	ASSERT_EQ(returned.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_FALSE(returned.get()) << "the window was still there when the forced quit returned";
	quitter.join();
	delete_sem(entered);
	delete_sem(release);
}
