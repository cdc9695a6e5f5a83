#ifndef KIT_TEST_RECORDER_H
#define KIT_TEST_RECORDER_H

// A handler that records what reaches it, and lets a test wait for it without fixed sleeps.

#include <Handler.h>
#include <Message.h>
#include <OS.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class Recorder : public BHandler {
public:
	Recorder(const char* name = "recorder") :
		BHandler(name)
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		Record(message);
	}

	void
	Record(BMessage* message)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fSeen.push_back(*message);
		fArrived.notify_all();
	}

	// True once count messages arrived within timeout microseconds.
	bool
	WaitFor(size_t count, bigtime_t timeout = 5000000)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fArrived.wait_for(
			lock, std::chrono::microseconds(timeout), [&] { return fSeen.size() >= count; });
	}

	// True once count messages with that code arrived within timeout microseconds.
	bool
	WaitForWhat(uint32 what, size_t count, bigtime_t timeout = 5000000)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fArrived.wait_for(lock, std::chrono::microseconds(timeout), [&] {
			size_t seen = 0;
			for (const BMessage& message : fSeen)
				seen += message.what == what;
			return seen >= count;
		});
	}

	std::vector<BMessage>
	Seen()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fSeen;
	}

	std::vector<uint32>
	Whats()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<uint32> whats;
		for (const BMessage& message : fSeen)
			whats.push_back(message.what);
		return whats;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fSeen;
};

// Flags an event across threads.
class Signal {
public:
	void
	Set()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fSet = true;
		fChanged.notify_all();
	}

	bool
	Wait(bigtime_t timeout = 5000000)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::microseconds(timeout), [&] { return fSet; });
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fSet = false;
};

#endif // KIT_TEST_RECORDER_H
