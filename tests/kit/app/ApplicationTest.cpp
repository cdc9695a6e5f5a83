/*
 * Runs real application loops and checks how they start, refuse to quit and end. TestApp's hooks
 * append what they see to a list on the loop's thread, and the test body compares that list once
 * Run() has returned. Callbacks and flags are set before Run(), which blocks until the loop ends.
 * FakeHost takes the main thread's event loop; it is installed before the application is
 * constructed and taken out after the application is destroyed.
 */
#include "Recorder.h"

#include <Application.h>
#include <MainThreadHost.h>
#include <Message.h>
#include <Messenger.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

class TestApp : public BApplication {
public:
	TestApp() :
		BApplication("application/x-vnd.Vesk-apptest")
	{
	}

	void
	ReadyToRun() override
	{
		fOrder.push_back(B_READY_TO_RUN);
		fLoopThread = find_thread(NULL);
		if (fOnReady)
			fOnReady(this);
	}

	bool
	QuitRequested() override
	{
		fOrder.push_back(B_QUIT_REQUESTED);
		fQuitRequests++;
		return fAllowQuit.load();
	}

	void
	MessageReceived(BMessage* message) override
	{
		fOrder.push_back(message->what);
		// The new answer applies to quit requests handled after this message, so its place in the
		// queue matters.
		if (message->what == 'allw')
			fAllowQuit = true;
		BApplication::MessageReceived(message);
	}

	// No lock guards this list: hooks append on the loop's thread, so read it after Run() has
	// returned.
	std::vector<uint32> fOrder;
	std::atomic<int> fQuitRequests { 0 };
	std::atomic<bool> fAllowQuit { true };
	std::function<void(TestApp*)> fOnReady;
	thread_id fLoopThread = -1;
};

// A stand-in for the display server's event loop on the main thread.
class FakeHost : public BPrivate::MainThreadHost {
public:
	void
	Run() override
	{
		std::unique_lock<std::mutex> lock(fLock);
		fRanOn = find_thread(NULL);
		fRunning = true;
		// The wait lets go of fLock, so others can see fRunning. fStopped is tested before
		// sleeping and is not set back, so a host serves one run.
		fChanged.wait(lock, [&] { return fStopped; });
		fRunning = false;
	}

	void
	Stop() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStopped = true;
		fStopCalls++;
		fChanged.notify_all();
	}

	bool
	QuitWindows(bool force) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fQuitCalls.push_back(force);
		return force || fWindowsAgree;
	}

	std::vector<bool> fQuitCalls;
	bool fWindowsAgree = true;

	std::mutex fLock;
	std::condition_variable fChanged;
	bool fStopped = false;
	bool fRunning = false;
	int fStopCalls = 0;
	thread_id fRanOn = -1;
};

} // namespace

TEST(Application, RunReturnsAfterQuitAndReadyToRunComesFirst)
{
	TestApp app;
	EXPECT_EQ(app.InitCheck(), B_OK);
	EXPECT_EQ(be_app, &app);
	EXPECT_STREQ(app.Signature(), "application/x-vnd.Vesk-apptest");
	// Posted before Run(), handled before ReadyToRun, as argv and refs are on the platform.
	app.PostMessage('erly');
	app.fOnReady = [](TestApp* self) { self->PostMessage(B_QUIT_REQUESTED); };
	thread_id loop = app.Run();
	EXPECT_GT(loop, 0);
	std::vector<uint32> expected = { 'erly', B_READY_TO_RUN, B_QUIT_REQUESTED };
	EXPECT_EQ(app.fOrder, expected);
	// The application loop ran on a thread of its own.
	EXPECT_NE(app.fLoopThread, find_thread(NULL));
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(Application, QuitRequestedCanRefuse)
{
	TestApp app;
	app.fAllowQuit = false;
	app.fOnReady = [](TestApp* self) {
		// The first request is refused, 'allw' then changes the answer, and the second is
		// accepted. Had the refusal ended the loop, the count would be 1 instead of 2.
		self->PostMessage(B_QUIT_REQUESTED);
		self->PostMessage('allw');
		self->PostMessage(B_QUIT_REQUESTED);
	};
	app.Run();
	EXPECT_EQ(app.fQuitRequests.load(), 2);
}

TEST(Application, OnlyOneApplicationObject)
{
	TestApp app;
	status_t error = B_OK;
	BApplication second("application/x-vnd.Vesk-second", &error);
	EXPECT_EQ(error, B_ALREADY_RUNNING);
	EXPECT_EQ(be_app, &app);
	// The missing signature is reported as such even though an application already exists.
	BApplication unnamed(NULL, &error);
	EXPECT_EQ(error, B_BAD_VALUE);
}

TEST(Application, SigtermArrivesAsAQuitRequest)
{
	TestApp app;
	app.fOnReady = [](TestApp*) { raise(SIGTERM); };
	app.Run();
	EXPECT_EQ(app.fQuitRequests.load(), 1);
	EXPECT_EQ(app.fOrder.back(), static_cast<uint32>(B_QUIT_REQUESTED));
}

TEST(Application, SigintArrivesAsAQuitRequest)
{
	TestApp app;
	std::thread sender;
	// Unlike raise(), kill() addresses the whole process, so the signal need not land on the
	// thread that sends it.
	app.fOnReady = [&](TestApp*) { sender = std::thread([] { kill(getpid(), SIGINT); }); };
	app.Run();
	sender.join();
	EXPECT_EQ(app.fQuitRequests.load(), 1);
}

TEST(Application, MainThreadHostRunsOnTheCallerAndIsStoppedAtTheEnd)
{
	FakeHost host;
	BPrivate::set_main_thread_host(&host);
	{
		TestApp app;
		std::atomic<bool> hostWasRunning { false };
		app.fOnReady = [&](TestApp* self) {
			// Let the host get going, then quit from outside, as a window's close would.
			std::thread([&, self] {
				// Waits about five seconds at most (5000 times 1 ms). The quit request goes out
				// even then, so a host that does not start fails the check below instead of
				// hanging the test.
				for (int i = 0; i < 5000; i++) {
					{
						std::lock_guard<std::mutex> guard(host.fLock);
						if (host.fRunning) {
							hostWasRunning = true;
							break;
						}
					}
					snooze(1000);
				}
				BMessenger(NULL, self).SendMessage(B_QUIT_REQUESTED);
			}).detach();
		};
		app.Run();
		EXPECT_TRUE(hostWasRunning.load());
	}
	BPrivate::set_main_thread_host(NULL);
	EXPECT_EQ(host.fRanOn, find_thread(NULL));
	EXPECT_EQ(host.fStopCalls, 1);
	EXPECT_FALSE(host.fRunning);
	// TestApp answers quit requests itself; the end of Run() still closes every window.
	EXPECT_EQ(host.fQuitCalls, std::vector<bool> { true });
}

TEST(Application, AWindowThatRefusesKeepsTheApplicationRunning)
{
	class RefusingHost : public FakeHost {
	public:
		bool
		QuitWindows(bool force) override
		{
			// The answer is taken before the flag changes: the first call returns false, the next
			// one true.
			bool agree = FakeHost::QuitWindows(force);
			// Agree the second time round.
			fWindowsAgree = true;
			return agree;
		}
	};

	RefusingHost host;
	host.fWindowsAgree = false;
	// Stopped before it runs: the host's Run() must then return at once.
	host.Stop();
	BPrivate::set_main_thread_host(&host);
	{
		// QuitRequested() is not overridden here, so the base class answers it by asking the
		// host's windows.
		class DefaultApp : public BApplication {
		public:
			DefaultApp() :
				BApplication("application/x-vnd.Vesk-refusal")
			{
			}

			void
			ReadyToRun() override
			{
				PostMessage(B_QUIT_REQUESTED);
				PostMessage(B_QUIT_REQUESTED);
			}
		};

		DefaultApp app;
		app.Run();
	}
	BPrivate::set_main_thread_host(NULL);
	// The first request asks without force and is refused, the second asks again and is accepted,
	// and the end of Run() then closes with force.
	std::vector<bool> expected = { false, false, true };
	EXPECT_EQ(host.fQuitCalls, expected);
}

TEST(Application, PulseArrivesAtTheRate)
{
	class PulseApp : public TestApp {
	public:
		void
		Pulse() override
		{
			if (++fPulses == 3)
				Quit();
		}

		int fPulses = 0;
	};

	PulseApp app;
	app.SetPulseRate(5000);
	app.Run();
	EXPECT_EQ(app.fPulses, 3);
}
