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
	// Only the recorded bits: a session that saw few packets (most) is cleared without wiping
	// the whole 8 KB map.
	if (fCount < kRecentSequences / 8) {
		for (size_t index = 0; index < fCount; index++)
			fRecent.reset(fOrder[(fOldest + index) % kRecentSequences]);
	} else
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
