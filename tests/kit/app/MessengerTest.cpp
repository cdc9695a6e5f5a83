/*
 * Runs real loopers and checks what BMessenger and BInvoker deliver to them: replies, error codes
 * and targets. A test gives an Answerer its callback, starts the loop through Running or Run,
 * sends from its own thread, then reads the reply or waits on a Recorder. Callbacks run on the
 * looper's thread, so results they hand back go through atomics, replies or a Recorder. Loopers
 * are heap objects that Quit deletes; handlers are locals, taken off their looper under its lock
 * before they are destroyed.
 */
#include "Recorder.h"

#include <Application.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A looper that answers as its test tells it to.
class Answerer : public BLooper {
public:
	Answerer() :
		BLooper("answerer")
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		// With no callback set, messages take the BLooper default, so a test that sends nothing
		// can leave it empty.
		if (fAnswer)
			fAnswer(this, message);
		else
			BLooper::MessageReceived(message);
	}

	// Set this before the loop starts, since nothing guards it against the looper's thread. Locals
	// it captures by reference must outlive the loop.
	std::function<void(Answerer*, BMessage*)> fAnswer;
};

// Ties the loop's life to a scope. Declare it after the locals the callback captures: destruction
// runs in reverse, so the loop ends before they go.
struct Running {
	explicit Running(BLooper* looper) :
		fLooper(looper)
	{
		fLooper->Run();
	}

	~Running()
	{
		// Quit must be called with the lock held, and it deletes the looper, so fLooper dangles
		// afterwards.
		if (fLooper->Lock())
			fLooper->Quit();
	}

	BLooper* fLooper;
};

} // namespace

TEST(Messenger, SynchronousSendGetsTheReply)
{
	Answerer* looper = new Answerer;
	looper->fAnswer = [](Answerer*, BMessage* message) {
		EXPECT_TRUE(message->IsSourceWaiting());
		BMessage reply('rply');
		reply.AddInt32("double", message->FindInt32("value") * 2);
		EXPECT_EQ(message->SendReply(&reply), B_OK);
		// The first reply uses up the sender's wait, so a second is refused and the source no
		// longer counts as waiting.
		EXPECT_EQ(message->SendReply(&reply), B_DUPLICATE_REPLY);
		EXPECT_FALSE(message->IsSourceWaiting());
	};
	Running running(looper);
	BMessenger messenger(NULL, looper);
	EXPECT_TRUE(messenger.IsValid());
	EXPECT_TRUE(messenger.IsTargetLocal());

	BMessage question('askk');
	question.AddInt32("value", 21);
	BMessage reply;
	// The two timeouts are in microseconds: delivery may take forever, the reply two seconds. The
	// callback doubles 21, hence the 42 below.
	ASSERT_EQ(messenger.SendMessage(&question, &reply, B_INFINITE_TIMEOUT, 2000000), B_OK);
	EXPECT_EQ(reply.what, static_cast<uint32>('rply'));
	EXPECT_EQ(reply.FindInt32("double"), 42);
	EXPECT_TRUE(reply.IsReply());
	ASSERT_NE(reply.Previous(), nullptr);
	EXPECT_EQ(reply.Previous()->what, static_cast<uint32>('askk'));
}

TEST(Messenger, ReplyTimeOutAndNoReplyWhenDroppedUnanswered)
{
	Answerer* looper = new Answerer;
	Signal release;
	std::atomic<BMessage*> kept { NULL };
	looper->fAnswer = [&](Answerer* self, BMessage* message) {
		// Holds the loop inside this callback, so the sender's 30 ms reply timeout runs out first.
		if (message->what == 'slow')
			release.Wait();
		// Detaching takes the message from the loop, which would otherwise delete it when the
		// callback returns. The atomic pointer hands it to the answering thread.
		if (message->what == 'keep')
			kept = self->DetachCurrentMessage();
		// 'drop' and 'slow' are deleted unanswered by the loop.
	};
	Running running(looper);
	BMessenger messenger(NULL, looper);

	BMessage reply('none');
	bigtime_t start = system_time();
	BMessage slow('slow');
	EXPECT_EQ(messenger.SendMessage(&slow, &reply, B_INFINITE_TIMEOUT, 30000), B_TIMED_OUT);
	EXPECT_GE(system_time() - start, 30000);
	// A timed-out send leaves the caller's reply message as it was.
	EXPECT_EQ(reply.what, static_cast<uint32>('none'));
	// Frees the loop only after the timeout was seen. Without this, 'drop' would queue behind
	// 'slow' until Wait gave up after its default five seconds.
	release.Set();

	// The send itself succeeds even though nobody answers; only the code in the reply tells the
	// two cases apart.
	ASSERT_EQ(messenger.SendMessage('drop', &reply), B_OK);
	EXPECT_EQ(reply.what, static_cast<uint32>(B_NO_REPLY));

	// A detached message keeps the sender waiting until its new owner answers it.
	std::thread answerLater([&] {
		// Polls until the callback has stored the message, which cannot happen before the 'keep'
		// send below.
		while (kept.load() == NULL)
			snooze(1000);
		BMessage late('late');
		kept.load()->SendReply(&late);
		delete kept.load();
	});
	ASSERT_EQ(messenger.SendMessage('keep', &reply), B_OK);
	EXPECT_EQ(reply.what, static_cast<uint32>('late'));
	answerLater.join();
}

TEST(Messenger, AnswerComesBackThroughAPassedOnMessage)
{
	Answerer* front = new Answerer;
	Answerer* back = new Answerer;
	back->fAnswer = [](Answerer*, BMessage* message) { message->SendReply('back'); };
	front->fAnswer = [&](Answerer* self, BMessage*) {
		// Posting copies; the detached original is still ours to delete.
		BMessage* detached = self->DetachCurrentMessage();
		// The copy must carry the way back to the first sender. Deleting the original afterwards
		// must not end the wait with B_NO_REPLY, as 'back' is the expected answer.
		back->PostMessage(detached);
		delete detached;
	};
	// Started first so that it is ready when front forwards, and, being destroyed last, still
	// there until front has stopped.
	Running runningBack(back);
	Running runningFront(front);
	BMessage reply;
	BMessage forwarded('fwd ');
	ASSERT_EQ(
		BMessenger(NULL, front).SendMessage(&forwarded, &reply, B_INFINITE_TIMEOUT, 5000000), B_OK);
	EXPECT_EQ(reply.what, static_cast<uint32>('back'));
}

TEST(Messenger, SynchronousSendToOwnLoopDoesNotDeadlock)
{
	Answerer* looper = new Answerer;
	std::atomic<status_t> fromInside { B_OK };
	looper->fAnswer = [&](Answerer* self, BMessage* message) {
		if (message->what != 'self')
			return;
		BMessage reply;
		// This runs on the looper's own thread, which could not fetch 'loop' while waiting for its
		// answer, so the send must refuse at once.
		fromInside = BMessenger(NULL, self).SendMessage('loop', &reply);
	};
	Running running(looper);
	BMessenger messenger(NULL, looper);
	messenger.SendMessage('self');

	// Holding the target's lock from outside would block the loop just the same.
	ASSERT_TRUE(looper->Lock());
	BMessage reply;
	EXPECT_EQ(messenger.SendMessage('lock', &reply), B_WOULD_BLOCK);
	looper->Unlock();
	BMessage sync;
	// Works as a barrier: 'sync' is queued behind 'self', so once it has come back, fromInside has
	// been stored. That started as B_OK, so the check below cannot pass unless the callback ran.
	ASSERT_EQ(messenger.SendMessage('sync', &sync), B_OK);
	EXPECT_EQ(fromInside.load(), B_WOULD_BLOCK);
}

TEST(Messenger, RepliesReachTheNamedHandlerAsynchronously)
{
	Answerer* server = new Answerer;
	server->fAnswer = [](Answerer*, BMessage* message) {
		BMessage reply('ansr');
		reply.AddString("to", "you");
		message->SendReply(&reply);
	};
	Answerer* client = new Answerer;
	Recorder replies("replies");
	client->AddHandler(&replies);
	Running runningServer(server);
	Running runningClient(client);

	// Returns without waiting for the answer. The reply is dispatched by client's loop, which is
	// why the handler is attached to a running looper first.
	BMessenger(NULL, server).SendMessage('ask ', &replies);
	ASSERT_TRUE(replies.WaitFor(1));
	BMessage reply = replies.Seen()[0];
	EXPECT_EQ(reply.what, static_cast<uint32>('ansr'));
	EXPECT_TRUE(reply.IsReply());
	ASSERT_TRUE(client->Lock());
	client->RemoveHandler(&replies);
	client->Unlock();
}

TEST(Messenger, SurvivesItsTargetGoingAway)
{
	Answerer* looper = new Answerer;
	Recorder handler("handler");
	looper->AddHandler(&handler);
	looper->Run();
	BMessenger toHandler(&handler);
	BMessenger toLooper(NULL, looper);
	BLooper* found = NULL;
	EXPECT_EQ(toHandler.Target(&found), &handler);
	EXPECT_EQ(found, looper);
	// A messenger made from a looper alone names no handler, yet still fills in the looper.
	EXPECT_EQ(toLooper.Target(&found), nullptr);
	EXPECT_EQ(found, looper);
	// Success leaves the looper locked for the caller, hence the Unlock that follows.
	EXPECT_TRUE(toHandler.LockTarget());
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();

	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&handler);
	looper->Unlock();
	// Removing the handler invalidates the messenger aimed at it, while the one aimed at the
	// looper goes on working.
	EXPECT_FALSE(toHandler.IsValid());
	EXPECT_EQ(toHandler.SendMessage('hndl'), B_BAD_HANDLER);
	EXPECT_TRUE(toLooper.IsValid());

	ASSERT_TRUE(looper->Lock());
	// The looper is deleted here, so from now on only the messengers may be used, not the pointer.
	looper->Quit();
	EXPECT_FALSE(toLooper.IsValid());
	EXPECT_EQ(toLooper.SendMessage('gone'), B_BAD_PORT_ID);
	BMessage reply;
	EXPECT_EQ(toLooper.SendMessage('gone', &reply), B_BAD_PORT_ID);
	EXPECT_EQ(toLooper.LockTargetWithTimeout(1000), B_BAD_PORT_ID);
	// found still holds the old looper from above, so the null check shows that Target clears it.
	EXPECT_EQ(toLooper.Target(&found), nullptr);
	EXPECT_EQ(found, nullptr);

	BMessenger none;
	EXPECT_FALSE(none.IsValid());
	EXPECT_EQ(none.SendMessage('none'), B_BAD_PORT_ID);
	status_t result;
	// The handler was removed above and belongs to no looper, so there is nothing to deliver
	// through.
	BMessenger loose(&handler, NULL, &result);
	EXPECT_EQ(result, B_MISMATCHED_VALUES);
	EXPECT_FALSE(loose.IsValid());
}

TEST(Messenger, TravelsInsideAMessageAndComparesByTarget)
{
	Answerer* looper = new Answerer;
	Running running(looper);
	BMessenger messenger(NULL, looper);
	BMessage carrier('carr');
	carrier.AddMessenger("target", messenger);
	// Going through flat bytes shows that the target survives as data, not as a shared object.
	std::vector<char> flat(static_cast<size_t>(carrier.FlattenedSize()));
	ASSERT_EQ(carrier.Flatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
	BMessage restored;
	ASSERT_EQ(restored.Unflatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
	BMessenger found;
	ASSERT_EQ(restored.FindMessenger("target", &found), B_OK);
	EXPECT_EQ(found, messenger);
	EXPECT_FALSE(found < messenger || messenger < found);
	EXPECT_NE(found, BMessenger());
	EXPECT_TRUE(found.IsValid());
	// A failed lookup also resets the output: found was valid just before.
	EXPECT_EQ(restored.FindMessenger("missing", &found), B_NAME_NOT_FOUND);
	EXPECT_FALSE(found.IsValid());
}

TEST(Messenger, FindsARunningApplicationBySignature)
{
	status_t result = B_OK;
	BMessenger before("application/x-vnd.Vesk-test", -1, &result);
	EXPECT_FALSE(before.IsValid());
	EXPECT_NE(result, B_OK);
	{
		BApplication app("application/x-vnd.Vesk-test");
		// The different letter case shows that signatures match regardless of case.
		BMessenger found("Application/X-Vnd.Vesk-Test", -1, &result);
		EXPECT_EQ(result, B_OK);
		EXPECT_TRUE(found.IsValid());
		EXPECT_EQ(found, be_app_messenger);
	}
	EXPECT_FALSE(BMessenger("application/x-vnd.Vesk-test").IsValid());
}

TEST(Invoker, SendsACopyWithWhenAndSource)
{
	Answerer* looper = new Answerer;
	Recorder target("target");
	looper->AddHandler(&target);
	Running running(looper);

	// The invoker owns the message it is given; the one passed to Invoke below stays the caller's.
	BInvoker invoker(new BMessage('invk'), &target);
	EXPECT_EQ(invoker.Command(), static_cast<uint32>('invk'));
	BLooper* found = NULL;
	EXPECT_EQ(invoker.Target(&found), &target);
	EXPECT_EQ(found, looper);
	bigtime_t before = system_time();
	ASSERT_EQ(invoker.Invoke(), B_OK);
	BMessage other('othr');
	ASSERT_EQ(invoker.Invoke(&other), B_OK);
	ASSERT_TRUE(target.WaitFor(2));
	std::vector<BMessage> seen = target.Seen();
	EXPECT_EQ(seen[0].what, static_cast<uint32>('invk'));
	EXPECT_EQ(seen[1].what, static_cast<uint32>('othr'));
	EXPECT_GE(seen[0].FindInt64("when"), before);
	void* source = NULL;
	EXPECT_EQ(seen[0].FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, &invoker);
	// The preset message itself is untouched.
	EXPECT_FALSE(invoker.Message()->HasInt64("when"));

	BInvoker empty;
	// Without a message there is nothing to send; once one is set, the missing target is what
	// fails.
	EXPECT_EQ(empty.Invoke(), B_BAD_VALUE);
	empty.SetMessage(new BMessage('nowh'));
	EXPECT_EQ(empty.Invoke(), B_BAD_PORT_ID);
	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&target);
	looper->Unlock();
}
