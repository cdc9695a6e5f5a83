#ifndef APP_TEST_HOST_H
#define APP_TEST_HOST_H

// What the tests of the application running headless share: the host its Run waits in, the
// application started on a thread of its own, and from the fixtures the body of a message a
// contact sends and waiting for a condition with a deadline.

#include "VeskApp.h"

#include <FakeLoginServer.h>
#include <MainThreadHost.h>
#include <ServerBodies.h>
#include <WaitUntil.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk_test {

// The display already runs on the main thread (the test program's main); the application's Run
// only needs somewhere to wait until its loop ends, once per test.
class AppHost : public BPrivate::MainThreadHost {
public:
	void
	Run() override
	{
		std::unique_lock<std::mutex> guard(fLock);
		fChanged.wait(guard, [this] { return fStopped; });
		fStopped = false;
	}

	void
	Stop() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStopped = true;
		fChanged.notify_all();
	}

	bool
	QuitWindows(bool force) override
	{
		return BPrivate::display_main_thread_host()->QuitWindows(force);
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fStopped = false;
};

// Made on the thread that runs it: a new loop is locked by the thread that made it. The thread
// deletes the application once its loop has ended, then sets ended.
inline VeskApp*
start_app(const VeskAppOptions& options, std::thread& runner, std::atomic<bool>* ended = nullptr)
{
	if (ended != nullptr)
		*ended = false;
	std::promise<VeskApp*> made;
	runner = std::thread([options, &made, ended] {
		VeskApp* app = new VeskApp(options);
		made.set_value(app);
		app->Run();
		delete app;
		if (ended != nullptr)
			*ended = true;
	});
	return made.get_future().get();
}

using ::message_body;
using ::wait_until;

} // namespace vesk_test

#endif // APP_TEST_HOST_H
