#ifndef RECENT_SEQUENCES_H
#define RECENT_SEQUENCES_H

// The server's sequence numbers handled lately, to tell a repeat (our acknowledgement was lost and
// the server sent the packet again) from a new packet. Only the newest kRecentSequences numbers are
// kept: the server's counter is 16 bits wide and wraps within a long session, and a number it hands
// out again after wrapping is a new packet, while a repeat follows its first copy within seconds.

#include <SupportDefs.h>
#include <array>
#include <bitset>

const size_t kRecentSequences = 4096;

class RecentSequences {
public:
	RecentSequences();

	// Forgets every number (the server numbers afresh for a new login).
	void Clear();
	// True when the number is among the recent ones; otherwise records it, forgetting the oldest
	// once the window is full, and answers false.
	bool CheckAndAdd(uint16 sequence);

private:
	std::bitset<65536> fRecent;
	// The recorded numbers in arrival order, a ring; fOldest is the next to forget.
	std::array<uint16, kRecentSequences> fOrder;
	size_t fOldest;
	size_t fCount;
};

#endif // RECENT_SEQUENCES_H
