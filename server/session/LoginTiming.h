#ifndef LOGIN_TIMING_H
#define LOGIN_TIMING_H

// Where the time of one password login went inside the server, in microseconds: from the shard
// reading it to the worker starting the check (the queue and the user's record), the check itself,
// and from its end to the reply leaving.

#include <SupportDefs.h>

struct LoginTiming {
	int64 queued = 0;
	int64 hash = 0;
	int64 reply = 0;
};

#endif // LOGIN_TIMING_H
