// A program with windows and no BApplication ends cleanly however it ends: its display thread is
// stopped and joined before the static destructors (Qt's among them) run. The fault this guards
// against struck about one run in fifty, so each way of ending is tried many times.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int kRuns = 40;

// The wait status of one run of the probe; what it wrote on standard error goes to errors.
int
run_probe(const char* mode, char** environment = environ, std::string* errors = nullptr)
{
	const char* arguments[] = { VESK_EXIT_PROBE, mode, nullptr };
	int pipe[2];
	if (pipe2(pipe, O_CLOEXEC) != 0)
		return -1;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
	pid_t child;
	int spawned = posix_spawn(
		&child, VESK_EXIT_PROBE, &actions, nullptr, const_cast<char**>(arguments), environment);
	posix_spawn_file_actions_destroy(&actions);
	close(pipe[1]);
	std::string text;
	char buffer[512];
	ssize_t got;
	while ((got = read(pipe[0], buffer, sizeof(buffer))) != 0) {
		if (got > 0)
			text.append(buffer, got);
		else if (errno != EINTR)
			break;
	}
	close(pipe[0]);
	if (spawned != 0)
		return -1;
	int status = -1;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
	if (errors != nullptr)
		*errors = text;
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
			std::string errors;
			std::string ended = describe(run_probe(item.mode, environ, &errors));
			if (ended != item.expected && failures++ == 0)
				first = ended + ", saying:\n" + errors;
		}
		EXPECT_EQ(failures, 0) << item.mode << ": " << failures << " of " << kRuns
							   << " runs ended otherwise, the first with " << first;
	}
}

TEST(Exit, WithoutADisplayTheProgramSaysSoAndFails)
{
	// The environment as it is, less everything that names a display.
	std::vector<std::string> kept;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string variable(*entry);
		if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0
			&& variable.rfind("QT_QPA_PLATFORM=", 0) != 0)
			kept.push_back(variable);
	}

	const char* const cases[] = { nullptr, "DISPLAY=:213" };
	for (const char* display : cases) {
		std::vector<std::string> variables = kept;
		if (display != nullptr)
			variables.push_back(display);
		std::vector<char*> environment;
		for (std::string& variable : variables)
			environment.push_back(variable.data());
		environment.push_back(nullptr);

		std::string errors;
		int status = run_probe("desktop", environment.data(), &errors);
		std::string name = display != nullptr ? display : "no DISPLAY";
		EXPECT_EQ(describe(status), "exit 1") << name << ": " << errors;
		EXPECT_NE(errors.find("no display was found"), std::string::npos) << name << ": " << errors;
		EXPECT_NE(errors.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << name;
	}
}
