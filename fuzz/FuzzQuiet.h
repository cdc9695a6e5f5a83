#ifndef FUZZ_QUIET_H
#define FUZZ_QUIET_H

// The code under test traces what it reads to standard output and flushes each line; a target
// drops that output without a system call per line, which would cost more than many inputs.

#include <cstdio>
#include <sys/types.h>

namespace fuzz_quiet {

inline ssize_t
discard(void*, const char*, size_t size)
{
	return static_cast<ssize_t>(size);
}

inline void
quiet()
{
	cookie_io_functions_t functions = {};
	functions.write = discard;
	if (FILE* sink = fopencookie(nullptr, "w", functions)) {
		setvbuf(sink, nullptr, _IOFBF, 1 << 16);
		stdout = sink;
	}
}

} // namespace fuzz_quiet

#endif // FUZZ_QUIET_H
