/*
 * Lets a test thread wait for a looper by posting a marker message to a handler of its own and
 * blocking on a condition variable until that handler runs.
 */
#ifndef WINDOW_SYNC_H
#define WINDOW_SYNC_H

// Waiting for a loop: returns once it has handled everything posted to it before.

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

// Call with the looper running and unlocked, or the marker cannot be handled before the ten
// seconds run out.
inline void
sync_with(BLooper* looper)
{
	struct Marker : BHandler {
		std::mutex lock;
		std::condition_variable done;
		bool handled = false;

		void
		MessageReceived(BMessage*) override
		{
			std::lock_guard<std::mutex> guard(lock);
			handled = true;
			done.notify_all();
		}
	};

	Marker* marker = new Marker;
	looper->Lock();
	looper->AddHandler(marker);
	looper->Unlock();
	looper->PostMessage('sync', marker);
	{
		std::unique_lock<std::mutex> guard(marker->lock);
		EXPECT_TRUE(marker->done.wait_for(
			guard, std::chrono::seconds(10), [&] { return marker->handled; }));
	}
	looper->Lock();
	// Before the delete, so the looper keeps no pointer to it.
	looper->RemoveHandler(marker);
	looper->Unlock();
	delete marker;
}

#endif // WINDOW_SYNC_H
