#ifndef APP_TEST_HOST_H
#define APP_TEST_HOST_H

// What the tests of the application running headless share: the host its Run waits in, the body
// of a message a contact sends, and waiting for a condition with a deadline.

#include <FakeLoginServer.h>
#include <MainThreadHost.h>
#include <WaitUntil.h>
#include <chrono>
#include <condition_variable>
#include <functional>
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

inline std::vector<uint8>
message_body(uint32 from, uint16 type, const std::string& text)
{
	std::vector<uint8> body;
	FakeLoginServer::Put32(body, from);
	FakeLoginServer::Put16(body, type);
	FakeLoginServer::Put16(body, static_cast<uint16>(text.size() + 1));
	body.insert(body.end(), text.begin(), text.end());
	body.push_back(0);
	return body;
}

using ::wait_until;

} // namespace vesk_test

#endif // APP_TEST_HOST_H
