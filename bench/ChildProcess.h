#ifndef BENCH_CHILD_PROCESS_H
#define BENCH_CHILD_PROCESS_H

// The benchmarks' programs run as users run them: a child process with a pipe to its standard
// input and both output streams read into lines, of which only those the benchmark asks to keep
// (by their beginning) are kept, so a chatty client costs the reader little.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class ChildProcess {
public:
	// Keeps the lines that hold one of `keep`, or every line when it is empty.
	ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
		const std::vector<std::string>& keep = {}) :
		fKeep(keep)
	{
		int in[2];
		int out[2];
		if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
			return;
		fPid = fork();
		if (fPid == 0) {
			dup2(in[0], 0);
			dup2(out[1], 1);
			dup2(out[1], 2);
			for (const std::string& one : environment)
				putenv(const_cast<char*>(one.c_str()));
			std::vector<char*> args;
			for (const std::string& one : argv)
				args.push_back(const_cast<char*>(one.c_str()));
			args.push_back(nullptr);
			execv(args[0], args.data());
			_exit(127);
		}
		close(in[0]);
		close(out[1]);
		fIn = in[1];
		fOut = out[0];
		fReader = std::thread([this] { _Read(); });
	}

	~ChildProcess() { Finish(SIGTERM); }

	// Closes its input, signals it unless `signal` is 0, and waits for its end; its exit status.
	int
	Finish(int signal = 0)
	{
		int status = -1;
		if (fIn >= 0) {
			close(fIn);
			fIn = -1;
		}
		if (fPid > 0) {
			if (signal != 0)
				kill(fPid, signal);
			waitpid(fPid, &status, 0);
			fPid = -1;
		}
		if (fReader.joinable())
			fReader.join();
		if (fOut >= 0) {
			close(fOut);
			fOut = -1;
		}
		return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	pid_t
	Pid() const
	{
		return fPid;
	}

	void
	Send(const std::string& line)
	{
		std::string text = line + "\n";
		if (write(fIn, text.data(), text.size()) != ssize_t(text.size()))
			fprintf(stderr, "could not write to the client\n");
	}

	// The first line after `from` that holds `text`, and its index + 1 in *at; empty on time-out.
	std::string
	WaitFor(const std::string& text, size_t from, std::chrono::milliseconds timeout,
		size_t* at = nullptr)
	{
		std::unique_lock<std::mutex> guard(fLock);
		std::string found;
		fChanged.wait_for(guard, timeout, [&] {
			for (size_t index = from; index < fLines.size(); index++) {
				if (fLines[index].find(text) != std::string::npos) {
					found = fLines[index];
					if (at != nullptr)
						*at = index + 1;
					return true;
				}
			}
			return false;
		});
		return found;
	}

	size_t
	Lines()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fLines.size();
	}

private:
	void
	_Read()
	{
		std::string partial;
		char buffer[65536];
		ssize_t got;
		while ((got = read(fOut, buffer, sizeof(buffer))) > 0) {
			partial.append(buffer, got);
			size_t end;
			std::lock_guard<std::mutex> guard(fLock);
			while ((end = partial.find('\n')) != std::string::npos) {
				std::string line = partial.substr(0, end);
				bool kept = fKeep.empty();
				for (const std::string& wanted : fKeep)
					kept = kept || line.find(wanted) != std::string::npos;
				if (kept)
					fLines.push_back(std::move(line));
				partial.erase(0, end + 1);
			}
			fChanged.notify_all();
		}
	}

	std::vector<std::string> fKeep;
	pid_t fPid = -1;
	int fIn = -1;
	int fOut = -1;
	std::thread fReader;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<std::string> fLines;
};

inline int
run_child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
	const std::string& input)
{
	ChildProcess process(argv, environment);
	if (process.Pid() <= 0)
		return -1;
	process.Send(input);
	return process.Finish();
}

#endif // BENCH_CHILD_PROCESS_H
