#ifndef ADMIN_CHANNEL_H
#define ADMIN_CHANNEL_H

// The administration commands while a server runs. A serving server keeps its database to itself
// (no other process can open it, and the log's index is in the server's memory rather than in a
// shared file), so the commands go to it over a Unix socket beside the database, which only the
// server's own user may use. A command is its words, each ended by a NUL; the answer is the exit
// status as one digit, what goes to standard output, a NUL, and what goes to standard error.

#include <SupportDefs.h>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AdminChannel {
public:
	// Runs one command with what it writes collected in out and err; returns its exit status.
	using Handler =
		std::function<int(const std::vector<std::string>& command, FILE* out, FILE* err)>;

	explicit AdminChannel(const std::string& database);
	~AdminChannel();

	AdminChannel(const AdminChannel&) = delete;
	AdminChannel& operator=(const AdminChannel&) = delete;

	// Listens (a stale socket of a server that died is replaced) and answers on a thread of its
	// own, one command at a time.
	bool Start(Handler handler, std::string* error);
	void Stop();

	static std::string SocketFor(const std::string& database);
	// False when no server answers on the database's socket; the caller then opens the file.
	static bool Send(const std::string& database, const std::vector<std::string>& command,
		int* status, FILE* out, FILE* err);

private:
	void _Serve();
	void _Answer(int connection);

	std::string fPath;
	Handler fHandler;
	int fListener = -1;
	int fWake = -1;
	int fWakeWrite = -1;
	std::thread fThread;
};

#endif // ADMIN_CHANNEL_H
