// A program with windows and no BApplication ends cleanly however it ends: its display thread is
// stopped and joined before the static destructors (Qt's among them) run. The fault this guards
// against struck about one run in fifty, so each way of ending is tried many times.

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

const int kRuns = 40;

// The wait status of one run of the probe.
int
run_probe(const char* mode)
{
	const char* arguments[] = { VESK_EXIT_PROBE, mode, nullptr };
	pid_t child;
	if (posix_spawn(
			&child, VESK_EXIT_PROBE, nullptr, nullptr, const_cast<char**>(arguments), environ)
		!= 0)
		return -1;
	int status = -1;
	while (waitpid(child, &status, 0) < 0) { }
	return status;
}

std::string
describe(int status)
{
	if (WIFEXITED(status))
		return "exit " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return std::string("signal ") + strsignal(WTERMSIG(status));
	return "status " + std::to_string(status);
}

} // namespace

TEST(Exit, AProgramWithWindowsAndNoApplicationEndsCleanlyEveryTime)
{
	struct Case {
		const char* mode;
		std::string expected;
	};

	const Case cases[] = {
		{ "return", "exit 0" },
		{ "exit", "exit 3" },
		{ "signal", std::string("signal ") + strsignal(SIGTERM) },
	};
	for (const Case& item : cases) {
		int failures = 0;
		std::string first;
		for (int run = 0; run < kRuns; run++) {
			std::string ended = describe(run_probe(item.mode));
			if (ended != item.expected && failures++ == 0)
				first = ended;
		}
		EXPECT_EQ(failures, 0) << item.mode << ": " << failures << " of " << kRuns
							   << " runs ended otherwise, the first with " << first;
	}
}
