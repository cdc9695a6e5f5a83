#ifndef RUNNING_APPLICATION_H
#define RUNNING_APPLICATION_H

// For the kit's tests only (the kit_testing target): an application running its loop for a test,
// beside the test program's display. The main thread belongs to the display already, so the
// application's host only waits for the application to end; its windows are the real windows of
// the process. A test that needs its own kind of application passes what makes it.

#include <Application.h>
#include <MainThreadHost.h>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

class RunningApplication {
public:
	explicit RunningApplication(const char* signature) :
		RunningApplication([signature] { return new BApplication(signature); })
	{
	}

	// The application is made, by make, on the thread that runs it.
	explicit RunningApplication(std::function<BApplication*()> make) :
		fPreviousHost(BPrivate::main_thread_host())
	{
		BPrivate::set_main_thread_host(&fHost);
		// Made on the thread that runs it: a new looper belongs to the thread that made it.
		std::promise<void> made;
		fThread = std::thread([this, &make, &made] {
			fApplication = make();
			made.set_value();
			fApplication->Run();
		});
		made.get_future().wait();
	}

	~RunningApplication()
	{
		fApplication->PostMessage(B_QUIT_REQUESTED);
		fThread.join();
		delete fApplication;
		BPrivate::set_main_thread_host(fPreviousHost);
	}

	BApplication*
	Application() const
	{
		return fApplication;
	}

private:
	class Host : public BPrivate::MainThreadHost {
	public:
		void
		Run() override
		{
			std::unique_lock<std::mutex> guard(fLock);
			fChanged.wait(guard, [this] { return fStopped; });
		}

		void
		Stop() override
		{
			std::lock_guard<std::mutex> guard(fLock);
			fStopped = true;
			fChanged.notify_all();
		}

		// The test's windows are its own to close.
		bool
		QuitWindows(bool) override
		{
			return true;
		}

	private:
		std::mutex fLock;
		std::condition_variable fChanged;
		bool fStopped = false;
	};

	Host fHost;
	BPrivate::MainThreadHost* fPreviousHost;
	BApplication* fApplication;
	std::thread fThread;
};

#endif // RUNNING_APPLICATION_H
