/*
 * Runs real BLooper threads and checks locking, message order, dispatch to handlers and filters,
 * quitting, scripting and handler chains. TestLooper calls an optional hook on the loop's thread
 * and then records the message, so a test can act inside the loop and wait from outside for a
 * count of recorded messages. RunningLooper starts a looper and quits it at the end of the scope.
 * Handlers are added to or removed from a running looper only under its lock, and those living on
 * the stack are removed before they go away.
 */
#include "Recorder.h"
#include "WaitUntil.h"

#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A looper whose own MessageReceived records, and which reports its deletion.
class TestLooper : public BLooper {
public:
	TestLooper(const char* name = "test looper", Signal* deleted = NULL) :
		BLooper(name),
		fDeleted(deleted)
	{
	}

	~TestLooper() override
	{
		// Set while destruction is only beginning: the members and the BLooper base are torn down
		// after a waiter may have woken.
		if (fDeleted != NULL)
			fDeleted->Set();
	}

	void
	MessageReceived(BMessage* message) override
	{
		// The hook runs before the message is recorded, so once WaitFor() has counted a message,
		// whatever its hook wrote is there to read.
		if (fOnMessage)
			fOnMessage(this, message);
		fRecorder.Record(message);
		// What a client looper does with what it does not know.
		if (message->what == B_GET_PROPERTY || message->what == B_SET_PROPERTY)
			BLooper::MessageReceived(message);
	}

	void
	MessageQueueEmptied() override
	{
		fEmptied++;
	}

	// Runs on the looper's thread with no locking of its own, so assign it before posting the
	// messages it should see.
	std::function<void(TestLooper*, BMessage*)> fOnMessage;
	Recorder fRecorder;
	// Counted on the looper's thread and read from the test's, hence atomic.
	std::atomic<int> fEmptied { 0 };

private:
	// Not owned and may be NULL. It must outlive the looper, whose destructor writes to it.
	Signal* fDeleted;
};

// Starts a looper and quits it (from outside) when the test ends.
struct RunningLooper {
	// Takes over a looper that has not been run yet; the caller must neither run nor delete it.
	explicit RunningLooper(TestLooper* looper) :
		fLooper(looper)
	{
		fLooper->Run();
	}

	~RunningLooper()
	{
		// Quit() is called with the lock held and deletes the looper, so neither Unlock() nor
		// delete may follow.
		if (fLooper != NULL && fLooper->Lock())
			fLooper->Quit();
	}

	TestLooper*
	operator->()
	{
		return fLooper;
	}

	TestLooper* fLooper;
};

} // namespace

TEST(Looper, ConstructedLockedAndRunReleasesIt)
{
	TestLooper* looper = new TestLooper;
	// The constructing thread holds the new looper's lock once, which is why handlers and filters
	// can be added before Run() without calling Lock().
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->CountLocks(), 1);
	EXPECT_EQ(looper->LockingThread(), find_thread(NULL));
	thread_id thread = looper->Run();
	EXPECT_GT(thread, 0);
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_FALSE(looper->IsLocked());
	// A second Run() is refused and leaves the running loop as it is.
	EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);
	Signal deleted;
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, HandlesMessagesInArrivalOrderFromManyThreads)
{
	RunningLooper looper(new TestLooper);
	const int kThreads = 8;
	const int kEach = 2000;
	std::vector<std::thread> posters;
	for (int t = 0; t < kThreads; t++) {
		// The thread number is captured by value because the loop variable changes while the
		// posters run.
		posters.emplace_back([&, t] {
			for (int i = 0; i < kEach; i++) {
				BMessage message('seq ');
				message.AddInt32("thread", t);
				message.AddInt32("index", i);
				// A failed ASSERT here leaves only this poster's lambda; the test itself then
				// fails at the count below.
				ASSERT_EQ(looper->PostMessage(&message), B_OK);
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	ASSERT_TRUE(looper->fRecorder.WaitFor(kThreads * kEach));
	// Per poster the order is kept; all arrive exactly once.
	std::vector<int> next(kThreads, 0);
	// next[t] is the index expected next from poster t. After 0 and 1 from poster 3 it is 2, so a
	// lost message (index 3) and a repeated one (index 1) both fail.
	for (const BMessage& message : looper->fRecorder.Seen()) {
		int32 thread = message.FindInt32("thread");
		ASSERT_EQ(message.FindInt32("index"), next[thread]) << "thread " << thread;
		next[thread]++;
	}
	for (int t = 0; t < kThreads; t++)
		EXPECT_EQ(next[t], kEach);
	EXPECT_GT(looper->fEmptied.load(), 0);
}

TEST(Looper, PostCopiesTheMessageAndTheLoopHoldsTheLock)
{
	RunningLooper looper(new TestLooper);
	std::atomic<bool> lockedDuringDispatch { false };
	std::atomic<bool> current { false };
	// The captured locals are destroyed before the looper, which was declared first, so the test
	// has to wait for each message that runs this hook.
	looper->fOnMessage = [&](TestLooper* self, BMessage* message) {
		lockedDuringDispatch = self->IsLocked() && self->LockingThread() == self->Thread();
		current = self->CurrentMessage() == message && message->WasDelivered();
		EXPECT_EQ(BLooper::LooperForThread(find_thread(NULL)), self);
	};
	BMessage message('copy');
	message.AddString("text", "before");
	looper->PostMessage(&message);
	// Changing the original after posting must not reach the looper, which works on its own copy.
	message.ReplaceString("text", "after");
	ASSERT_TRUE(looper->fRecorder.WaitFor(1));
	EXPECT_STREQ(looper->fRecorder.Seen()[0].FindString("text"), "before");
	EXPECT_TRUE(lockedDuringDispatch.load());
	EXPECT_TRUE(current.load());
	// Only the copy was dispatched, so the original is not marked as delivered.
	EXPECT_FALSE(message.WasDelivered());
}

TEST(Looper, DetachedMessageIsPassedOnUnchanged)
{
	RunningLooper first(new TestLooper("first"));
	RunningLooper second(new TestLooper("second"));
	BMessage* detached = NULL;
	first->fOnMessage = [&](TestLooper* self, BMessage* message) {
		if (message->what != 'pass')
			return;
		// Detaching makes the hook's side the owner. The object stays alive, which
		// MessageReceived() needs, as it still records the message after the hook returns.
		detached = self->DetachCurrentMessage();
		EXPECT_EQ(self->CurrentMessage(), nullptr);
		// Posting copies the message, so the detached one remains valid and must still be deleted
		// by the test.
		second->PostMessage(detached);
	};
	BMessage message('pass');
	message.AddInt32("uin", 1234);
	message.AddString("msg", "hello");
	first->PostMessage(&message);
	// Once the next message is through, the first loop is done with the detached one.
	first->PostMessage('next');
	ASSERT_TRUE(second->fRecorder.WaitFor(1));
	ASSERT_TRUE(first->fRecorder.WaitFor(2));
	BMessage passed = second->fRecorder.Seen()[0];
	EXPECT_EQ(passed.what, 'pass');
	EXPECT_EQ(passed.FindInt32("uin"), 1234);
	EXPECT_STREQ(passed.FindString("msg"), "hello");
	// The loop left the detached message alone: it is still ours to read and delete.
	ASSERT_NE(detached, nullptr);
	EXPECT_STREQ(detached->FindString("msg"), "hello");
	delete detached;
}

TEST(Looper, LockingFromAnotherThreadWaitsForTheCurrentMessage)
{
	RunningLooper looper(new TestLooper);
	Signal busy;
	Signal release;
	looper->fOnMessage = [&](TestLooper*, BMessage* message) {
		if (message->what == 'busy') {
			busy.Set();
			// Keeps the loop inside this message, and so holding the looper's lock, until the test
			// releases it. Wait() gives up after its default five seconds, so a failed test does
			// not hang here.
			release.Wait();
		}
	};
	looper->PostMessage('busy');
	ASSERT_TRUE(busy.Wait());
	bigtime_t start = system_time();
	EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT);
	EXPECT_GE(system_time() - start, 20000);
	// The loop's thread holds the lock at this moment; IsLocked() answers for the calling thread.
	EXPECT_FALSE(looper->IsLocked());
	// A request that timed out is taken off the count. The releaser below depends on this: it
	// reads any nonzero count as the new Lock() waiting.
	EXPECT_EQ(looper->CountLockRequests(), 0);

	// A waiting locker gets in as soon as the message is done, ahead of what is queued.
	looper->PostMessage('next');
	// The message may end only once our Lock is waiting, or the loop could take 'next' first.
	std::thread releaser([&] {
		wait_until([&] { return looper->CountLockRequests() != 0; });
		release.Set();
	});
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	// 'next' was queued before the lock was granted. If the loop had got in first, it would be
	// recorded here too.
	EXPECT_EQ(looper->fRecorder.Whats(), std::vector<uint32> { 'busy' });
	// The owning thread may lock again without blocking, but each Lock() needs its own Unlock()
	// before the loop can go on to 'next'.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CountLocks(), 2);
	looper->Unlock();
	looper->Unlock();
	releaser.join();
	ASSERT_TRUE(looper->fRecorder.WaitFor(2));
}

TEST(Looper, HandlersPreferredHandlerAndTargets)
{
	TestLooper* looper = new TestLooper;
	Recorder handler("handler");
	Recorder preferred("preferred");
	Recorder stranger("stranger");
	looper->AddHandler(&handler);
	looper->AddHandler(&preferred);
	// The looper is its own first handler, at index 0, so the two added ones are at 1 and 2.
	EXPECT_EQ(looper->CountHandlers(), 3);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->IndexOf(&preferred), 2);
	EXPECT_EQ(handler.Looper(), looper);
	RunningLooper running(looper);

	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(&preferred);
	looper->Unlock();
	// Posting without a handler argument goes to the looper itself, an explicit NULL goes to the
	// preferred handler, and a handler belonging to no looper is refused at once.
	looper->PostMessage('self');
	BMessage toPreferred('pref');
	looper->PostMessage(&toPreferred, NULL);
	looper->PostMessage('hndl', &handler);
	EXPECT_EQ(looper->PostMessage('strg', &stranger), B_MISMATCHED_VALUES);
	ASSERT_TRUE(looper->fRecorder.WaitFor(1));
	ASSERT_TRUE(preferred.WaitFor(1));
	ASSERT_TRUE(handler.WaitFor(1));
	EXPECT_EQ(looper->fRecorder.Whats(), std::vector<uint32> { 'self' });
	EXPECT_EQ(preferred.Whats(), std::vector<uint32> { 'pref' });
	EXPECT_EQ(handler.Whats(), std::vector<uint32> { 'hndl' });

	// A message for a handler removed after posting is dropped, not misdelivered.
	ASSERT_TRUE(looper->Lock());
	// Posted with the lock held, so the loop cannot dispatch it before the handler is removed.
	looper->PostMessage('late', &handler);
	EXPECT_TRUE(looper->RemoveHandler(&handler));
	EXPECT_FALSE(looper->RemoveHandler(&handler));
	EXPECT_EQ(handler.Looper(), nullptr);
	looper->Unlock();
	// Queued behind 'late', so its arrival proves that 'late' has been dealt with, and the
	// handler's count of 1 is then final.
	looper->PostMessage('sync');
	ASSERT_TRUE(looper->fRecorder.WaitFor(2));
	EXPECT_EQ(handler.Whats().size(), 1u);
	ASSERT_TRUE(looper->Lock());
	// Removing the preferred handler also clears the preference, so no pointer to it is left
	// behind.
	looper->RemoveHandler(&preferred);
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	looper->Unlock();
}

namespace {

filter_result
skip_hook(BMessage*, BHandler**, BMessageFilter*)
{
	return B_SKIP_MESSAGE;
}

class RetargetFilter : public BMessageFilter {
public:
	RetargetFilter(uint32 what, BHandler* to) :
		BMessageFilter(what),
		fTo(to)
	{
	}

	filter_result
	Filter(BMessage* message, BHandler** target) override
	{
		// Marks the message so the test can tell that a filter's changes travel with it to the new
		// target.
		message->AddBool("retargeted", true);
		*target = fTo;
		return B_DISPATCH_MESSAGE;
	}

	// Not owned; it has to belong to the same looper as the filtered handler.
	BHandler* fTo;
};

// Records the order in which filters see a message.
class OrderFilter : public BMessageFilter {
public:
	OrderFilter(const char* tag, std::vector<std::string>* log) :
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE),
		fTag(tag),
		fLog(log)
	{
	}

	filter_result
	Filter(BMessage*, BHandler**) override
	{
		fLog->push_back(fTag);
		return B_DISPATCH_MESSAGE;
	}

	const char* fTag;
	// Written on the looper's thread, so the test reads it under the looper's lock.
	std::vector<std::string>* fLog;
};

} // namespace

// Each of the three messages passes both order filters first. Then 'skip' is dropped by skip_hook,
// 'move' is redirected to the other handler, and 'pass' meets only filters whose delivery or
// source does not match, so it arrives. That gives six log entries but one message per recorder.
TEST(Looper, FiltersSkipPassAndRetarget)
{
	TestLooper* looper = new TestLooper;
	Recorder handler("handler");
	Recorder other("other");
	looper->AddHandler(&handler);
	looper->AddHandler(&other);
	std::vector<std::string> order;
	looper->AddCommonFilter(new OrderFilter("common", &order));
	handler.AddFilter(new OrderFilter("handler", &order));
	handler.AddFilter(new BMessageFilter(B_PROGRAMMED_DELIVERY, B_LOCAL_SOURCE, 'skip', skip_hook));
	handler.AddFilter(new RetargetFilter('move', &other));
	// Filters for drag-and-drop or other processes never match here.
	handler.AddFilter(new BMessageFilter(B_DROPPED_DELIVERY, B_ANY_SOURCE, 'pass', skip_hook));
	handler.AddFilter(new BMessageFilter(B_ANY_DELIVERY, B_REMOTE_SOURCE, 'pass', skip_hook));
	EXPECT_EQ(static_cast<BMessageFilter*>(handler.FilterList()->ItemAt(0))->Looper(), looper);
	RunningLooper running(looper);

	looper->PostMessage('skip', &handler);
	looper->PostMessage('move', &handler);
	looper->PostMessage('pass', &handler);
	// 'pass' is posted last, so its arrival means that 'skip' and 'move' have already been
	// filtered.
	ASSERT_TRUE(handler.WaitFor(1));
	ASSERT_TRUE(other.WaitFor(1));
	EXPECT_EQ(handler.Whats(), std::vector<uint32> { 'pass' });
	EXPECT_EQ(other.Whats(), std::vector<uint32> { 'move' });
	EXPECT_TRUE(other.Seen()[0].FindBool("retargeted"));
	ASSERT_TRUE(looper->Lock());
	// Common filter first, then the handler's, for each of the three.
	std::vector<std::string> expected = { "common", "handler", "common", "handler", "common",
		"handler" };
	EXPECT_EQ(order, expected);
	BMessageFilter* common = static_cast<BMessageFilter*>(looper->CommonFilterList()->ItemAt(0));
	EXPECT_TRUE(looper->RemoveCommonFilter(common));
	// Removing a common filter hands it back to the caller, who has to delete it.
	delete common;
	looper->RemoveHandler(&handler);
	looper->RemoveHandler(&other);
	looper->Unlock();
}

TEST(Looper, QuitFromItsOwnThreadEndsAfterTheCurrentMessage)
{
	Signal deleted;
	// Not wrapped in RunningLooper: this looper deletes itself, and a wrapper would be left with a
	// dangling pointer.
	TestLooper* looper = new TestLooper("quitter", &deleted);
	looper->fOnMessage = [](TestLooper* self, BMessage* message) {
		if (message->what == 'quit')
			self->Quit();
	};
	looper->Run();
	BMessenger messenger(NULL, looper);
	// Through the messenger: once 'quit' is handled the looper may be deleted at any moment.
	EXPECT_EQ(messenger.SendMessage('quit'), B_OK);
	// The result is not checked, since the looper may or may not be gone already.
	messenger.SendMessage('gone');
	ASSERT_TRUE(deleted.Wait());
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage('more'), B_BAD_PORT_ID);
}

TEST(Looper, QuitRequestedDecidesAndQuitFromOutsideWaits)
{
	// Answers B_QUIT_REQUESTED with a flag the test can flip while the loop runs, hence the
	// atomic.
	class Refuser : public TestLooper {
	public:
		Refuser(Signal* deleted) :
			TestLooper("refuser", deleted)
		{
		}

		bool
		QuitRequested() override
		{
			return fAllow.load();
		}

		std::atomic<bool> fAllow { false };
	};

	Signal deleted;
	Refuser* looper = new Refuser(&deleted);
	looper->Run();
	BMessenger messenger(NULL, looper);
	BMessage reply;
	// Sending with a reply blocks until QuitRequested() has been answered, so the refusal is
	// settled before the flag changes.
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_FALSE(reply.FindBool("result"));
	EXPECT_TRUE(messenger.IsValid());
	looper->fAllow = true;
	// Once this is accepted the looper deletes itself, so its pointer must not be used again.
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_TRUE(reply.FindBool("result"));
	ASSERT_TRUE(deleted.Wait());

	// From another thread: Quit returns only after the loop ended and the looper is gone.
	Signal deleted2;
	TestLooper* outside = new TestLooper("outside", &deleted2);
	Signal busy;
	outside->fOnMessage = [&](TestLooper*, BMessage*) { busy.Set(); };
	outside->Run();
	outside->PostMessage('work');
	ASSERT_TRUE(busy.Wait());
	// Leaves messages in the queue, so Quit() is tested with work still waiting.
	for (int i = 0; i < 100; i++)
		outside->PostMessage('left');
	BMessenger outsideMessenger(NULL, outside);
	ASSERT_TRUE(outside->Lock());
	outside->Quit();
	// A zero timeout only polls: the signal must already be set when Quit() returns.
	EXPECT_TRUE(deleted2.Wait(0));
	EXPECT_FALSE(outsideMessenger.IsValid());
	EXPECT_FALSE(outsideMessenger.LockTarget());

	// Quit from outside while the loop sleeps on an empty queue: deleted once, by the quitter.
	std::atomic<int> deletions { 0 };

	class Counted : public TestLooper {
	public:
		explicit Counted(std::atomic<int>* count) :
			TestLooper("counted"),
			fCount(count)
		{
		}

		~Counted() override { fCount->fetch_add(1); }

		std::atomic<int>* fCount;
	};

	// Repeated because the loop may still be finishing 'wake' or already be asleep when Quit()
	// comes. The count must be exactly round + 1 each time: lower would mean Quit() returned too
	// early, higher a second deletion.
	for (int round = 0; round < 20; round++) {
		Counted* idleLooper = new Counted(&deletions);
		idleLooper->Run();
		idleLooper->PostMessage('wake');
		ASSERT_TRUE(idleLooper->fRecorder.WaitFor(1));
		ASSERT_TRUE(idleLooper->Lock());
		idleLooper->Quit();
		ASSERT_EQ(deletions.load(), round + 1);
	}

	// A looper that never ran is simply deleted.
	Signal deleted3;
	TestLooper* idle = new TestLooper("idle", &deleted3);
	// No Lock() is needed, as the constructor left the looper locked by this thread.
	idle->Quit();
	EXPECT_TRUE(deleted3.Wait(0));
}

TEST(Looper, ScriptingDefaultsAnswerOrRefuse)
{
	RunningLooper looper(new TestLooper("scripted"));
	BMessenger messenger(NULL, looper.fLooper);

	BMessage suites(B_GET_PROPERTY);
	suites.AddSpecifier("Suites");
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(&suites, &reply), B_OK);
	// The looper's own suite comes first, followed by the one it inherits from BHandler.
	EXPECT_STREQ(reply.FindString("suites", 0), "suite/vnd.Be-looper");
	EXPECT_STREQ(reply.FindString("suites", 1), "suite/vnd.Be-handler");

	BMessage name(B_GET_PROPERTY);
	name.AddSpecifier("InternalName");
	ASSERT_EQ(messenger.SendMessage(&name, &reply), B_OK);
	EXPECT_STREQ(reply.FindString("result"), "scripted");

	BMessage unknown(B_SET_PROPERTY);
	unknown.AddSpecifier("Frobnicate");
	// B_OK says only that a reply came back; the refusal itself is in the reply.
	ASSERT_EQ(messenger.SendMessage(&unknown, &reply), B_OK);
	EXPECT_EQ(reply.what, static_cast<uint32>(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_EQ(reply.FindInt32("error"), B_BAD_SCRIPT_SYNTAX);

	// "Handler" by index reaches that handler.
	Recorder handler("indexed");
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(&handler);
	looper->Unlock();
	BMessage indexed('idxd');
	// Index 0 is the looper itself, so the handler just added is at 1.
	indexed.AddSpecifier("Handler", 1);
	ASSERT_EQ(messenger.SendMessage(&indexed), B_OK);
	ASSERT_TRUE(handler.WaitFor(1));
	EXPECT_EQ(handler.Whats(), std::vector<uint32> { 'idxd' });
	ASSERT_TRUE(looper->Lock());
	// The handler is destroyed before the looper, which was declared earlier, so it must be
	// detached here.
	looper->RemoveHandler(&handler);
	looper->Unlock();
}

TEST(Looper, NextHandlerChainPassesOnAndACycleEnds)
{
	RunningLooper looper(new TestLooper("chained"));
	BHandler first("first");
	BHandler second("second");
	Recorder last("last");
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(&first);
	looper->AddHandler(&second);
	looper->AddHandler(&last);
	first.SetNextHandler(&second);
	second.SetNextHandler(&last);
	looper->Unlock();
	// A plain BHandler does not know 'pass' and hands it to its next handler: first, second, then
	// last, which records it.
	looper->PostMessage('pass', &first);
	ASSERT_TRUE(last.WaitFor(1));

	// A loop in the chain drops the message instead of spinning the looper forever.
	ASSERT_TRUE(looper->Lock());
	second.SetNextHandler(&first);
	looper->Unlock();
	looper->PostMessage('loop', &first);
	// Goes to the looper itself. It can only be recorded if the loop got out of the
	// first-second-first cycle.
	looper->PostMessage('next');
	ASSERT_TRUE(looper->fRecorder.WaitFor(1));
	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&first);
	looper->RemoveHandler(&second);
	looper->RemoveHandler(&last);
	looper->Unlock();
}
