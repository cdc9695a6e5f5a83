#include "RecentSequences.h"

#include <gtest/gtest.h>

TEST(RecentSequences, KnowsARepeatUntilTheWindowMovesPastIt)
{
	RecentSequences recent;
	EXPECT_FALSE(recent.CheckAndAdd(7));
	EXPECT_TRUE(recent.CheckAndAdd(7));
	// Out of order within the window is fine: each number is new once.
	EXPECT_FALSE(recent.CheckAndAdd(3));
	EXPECT_TRUE(recent.CheckAndAdd(3));

	// kRecentSequences newer numbers later, 7 and 3 have left the window; the newest have not.
	for (uint32 i = 0; i < kRecentSequences; i++)
		EXPECT_FALSE(recent.CheckAndAdd(static_cast<uint16>(100 + i)));
	EXPECT_FALSE(recent.CheckAndAdd(7));
	EXPECT_FALSE(recent.CheckAndAdd(3));
	EXPECT_TRUE(recent.CheckAndAdd(static_cast<uint16>(100 + kRecentSequences - 1)));
}

TEST(RecentSequences, ACounterThatWrapsIsNewAgain)
{
	RecentSequences recent;
	for (uint32 turn = 0; turn < 3; turn++) {
		for (uint32 sequence = 0; sequence < 65536; sequence++)
			ASSERT_FALSE(recent.CheckAndAdd(static_cast<uint16>(sequence)))
				<< "turn " << turn << ", sequence " << sequence;
	}
	EXPECT_TRUE(recent.CheckAndAdd(65535));
}

TEST(RecentSequences, ClearForgetsEverything)
{
	RecentSequences recent;
	for (uint16 sequence = 0; sequence < 10; sequence++)
		recent.CheckAndAdd(sequence);
	recent.Clear();
	for (uint16 sequence = 0; sequence < 10; sequence++)
		EXPECT_FALSE(recent.CheckAndAdd(sequence));
}
