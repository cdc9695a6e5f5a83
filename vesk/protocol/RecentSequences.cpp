/*
 * Pairs a bitset for instant lookup with a ring that knows which number to forget; both must
 * change together.
 */
#include "RecentSequences.h"

RecentSequences::RecentSequences() :
	fOrder(),
	fOldest(0),
	fCount(0)
{
}

void
RecentSequences::Clear()
{
	fRecent.reset();
	fOldest = 0;
	fCount = 0;
}

bool
RecentSequences::CheckAndAdd(uint16 sequence)
{
	if (fRecent.test(sequence))
		return true;
	if (fCount == kRecentSequences) {
		// The oldest number's bit goes before its slot is overwritten.
		fRecent.reset(fOrder[fOldest]);
		fOrder[fOldest] = sequence;
		fOldest = (fOldest + 1) % kRecentSequences;
	} else {
		fOrder[(fOldest + fCount) % kRecentSequences] = sequence;
		fCount++;
	}
	fRecent.set(sequence);
	return false;
}
