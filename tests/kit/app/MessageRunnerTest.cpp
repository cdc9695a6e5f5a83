// Periodic messages: a count that runs out, a runner deleted mid-way, changed intervals and
// refused arguments, all sent to a real loop.

#include "Recorder.h"
#include "WaitUntil.h"

#include <Looper.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <gtest/gtest.h>

namespace {

const uint32 kTick = 'tick';
const uint32 kMark = 'mark';

class MessageRunnerTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		fLooper = new BLooper("runner target");
		fRecorder = new Recorder;
		fLooper->AddHandler(fRecorder);
		fLooper->SetPreferredHandler(fRecorder);
		fLooper->Run();
	}

	void
	TearDown() override
	{
		fLooper->Lock();
		fLooper->RemoveHandler(fRecorder);
		fLooper->Quit();
		delete fRecorder;
	}

	// How many ticks arrived before a marker posted now. The marker itself is waited for: ticks
	// queued ahead of it are still coming.
	size_t
	TicksSoFar()
	{
		fMarks++;
		fLooper->PostMessage(kMark, fRecorder);
		EXPECT_TRUE(fRecorder->WaitForWhat(kMark, fMarks));
		size_t ticks = 0;
		size_t marks = 0;
		for (uint32 what : fRecorder->Whats()) {
			marks += what == kMark;
			if (marks == fMarks)
				break;
			ticks += what == kTick;
		}
		return ticks;
	}

	BLooper* fLooper;
	Recorder* fRecorder;
	size_t fMarks = 0;
};

} // namespace

TEST_F(MessageRunnerTest, SendsItsCountThenStops)
{
	BMessage tick(kTick);
	tick.AddInt32("n", 7);
	BMessageRunner runner(BMessenger(nullptr, fLooper), &tick, 2000, 3);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	ASSERT_TRUE(fRecorder->WaitFor(3));
	EXPECT_EQ(fRecorder->Seen()[0].GetInt32("n", 0), 7) << "a copy of the message itself";
	// A count run out leaves nothing to ask about.
	bigtime_t interval = 0;
	int32 count = 0;
	wait_until([&] { return runner.GetInfo(&interval, &count) != B_OK; });
	EXPECT_EQ(runner.GetInfo(&interval, &count), B_BAD_VALUE);
	EXPECT_EQ(TicksSoFar(), 3u);
}

TEST_F(MessageRunnerTest, NothingIsSentOnceTheRunnerIsDeleted)
{
	BMessageRunner* runner =
		new BMessageRunner(BMessenger(nullptr, fLooper), BMessage(kTick), 1000);
	ASSERT_TRUE(fRecorder->WaitFor(2));
	delete runner;
	size_t ticks = TicksSoFar();
	// Longer than many intervals: had it gone on, ticks would have come in between.
	snooze(20000);
	EXPECT_EQ(TicksSoFar(), ticks);
}

TEST_F(MessageRunnerTest, IntervalAndCountCanChangeAndBadArgumentsAreRefused)
{
	BMessageRunner runner(BMessenger(nullptr, fLooper), BMessage(kTick), 60000000);
	EXPECT_EQ(runner.SetInterval(1000), B_OK);
	EXPECT_EQ(runner.SetCount(2), B_OK);
	bigtime_t interval = 0;
	int32 count = 0;
	ASSERT_EQ(runner.GetInfo(&interval, &count), B_OK);
	EXPECT_EQ(interval, 1000);
	EXPECT_EQ(count, 2);
	ASSERT_TRUE(fRecorder->WaitFor(2)) << "the new interval applies at once";
	EXPECT_EQ(runner.SetInterval(0), B_BAD_VALUE);

	EXPECT_EQ(BMessageRunner(BMessenger(nullptr, fLooper), nullptr, 1000).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(
		BMessageRunner(BMessenger(nullptr, fLooper), BMessage(kTick), 0).InitCheck(), B_BAD_VALUE);

	// To a target that is gone: nothing happens, and nothing breaks.
	BLooper* gone = new BLooper("gone");
	BMessenger goneMessenger(nullptr, gone);
	gone->Lock();
	gone->Quit();
	BMessageRunner orphan(goneMessenger, BMessage(kTick), 1000, 5);
	EXPECT_EQ(orphan.InitCheck(), B_OK);
	EXPECT_EQ(
		BMessageRunner::StartSending(BMessenger(nullptr, fLooper), nullptr, 1000, 1), B_BAD_VALUE);
	BMessage once(kTick);
	EXPECT_EQ(BMessageRunner::StartSending(BMessenger(nullptr, fLooper), &once, 1000, 1), B_OK);
}
