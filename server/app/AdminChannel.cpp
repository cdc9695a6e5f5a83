/*
 * Lets a second process run commands inside the one serving a database, over a Unix socket whose
 * path derives from the database's. Start() binds the socket and starts one thread, on which
 * _Serve() takes connections in turn and _Answer() passes each command to the handler. Send() is
 * the client's side: it writes the words and shuts its sending side to end the request, and the
 * server closing the connection ends the answer. Stop() wakes the thread through a pipe and joins
 * it before closing the descriptors it polls.
 */
#include "AdminChannel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Far more than any command or answer: a list of users is a line each.
const size_t kMessageLimit = 16 << 20;

bool
address_of(const std::string& path, sockaddr_un* address, std::string* error)
{
	*address = {};
	address->sun_family = AF_UNIX;
	// A path exactly as long as sun_path is refused too, since the NUL copied with it needs a
	// byte: of Linux's 108, 107 are left for the path.
	if (path.size() >= sizeof(address->sun_path)) {
		if (error != nullptr)
			*error = "the administration socket's path is too long: " + path;
		return false;
	}
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return true;
}

// Each word ends in a NUL, so empty words survive: "add" and "" make five bytes, which _Answer()
// cuts apart again.
std::string
joined(const std::vector<std::string>& words)
{
	std::string message;
	for (const std::string& word : words) {
		message += word;
		message += '\0';
	}
	return message;
}

// Everything the peer sends until it shuts its side, waiting at most timeoutMs for each part (-1:
// as long as it takes); false when it is too long or too slow.
bool
receive_whole(int socket, std::string* message, int timeoutMs)
{
	message->clear();
	char buffer[65536];
	while (true) {
		pollfd fd = { socket, POLLIN, 0 };
		if (poll(&fd, 1, timeoutMs) <= 0)
			return false;
		ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return false;
		if (got == 0)
			return true;
		message->append(buffer, static_cast<size_t>(got));
		if (message->size() > kMessageLimit)
			return false;
	}
}

bool
send_whole(int socket, const std::string& message)
{
	size_t sent = 0;
	while (sent < message.size()) {
		// send() may take only a part, so the loop goes on from there. MSG_NOSIGNAL makes a
		// vanished peer an error here instead of a SIGPIPE, which by default ends the process.
		ssize_t result = send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
		if (result < 0 && errno == EINTR)
			continue;
		if (result <= 0)
			return false;
		sent += static_cast<size_t>(result);
	}
	return true;
}

std::string
answer_of(int status, const std::string& out, const std::string& err)
{
	// One status digit, the output, a NUL, then the errors. The remainder keeps the status to one
	// character: 12 travels as 2.
	std::string answer = std::to_string(status % 10);
	answer += out;
	answer += '\0';
	answer += err;
	return answer;
}

// What a handler wrote to a memory stream, and the stream closed.
std::string
taken(FILE* stream, char** buffer, size_t* size)
{
	// Closing the stream makes the buffer and size final; the buffer is then ours to free.
	fclose(stream);
	std::string text(*buffer, *size);
	free(*buffer);
	return text;
}

} // namespace

AdminChannel::AdminChannel(const std::string& database) :
	fPath(SocketFor(database))
{
}

AdminChannel::~AdminChannel()
{
	Stop();
}

std::string
AdminChannel::SocketFor(const std::string& database)
{
	return database + ".control";
}

bool
AdminChannel::Start(Handler handler, std::string* error)
{
	fHandler = std::move(handler);
	sockaddr_un address;
	if (!address_of(fPath, &address, error))
		return false;
	fListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fListener < 0) {
		*error = std::string("socket: ") + strerror(errno);
		return false;
	}
	// Only a server holding the database gets here: a socket left at the path is a dead one's.
	unlink(fPath.c_str());
	// Owner-only from the start; the peer's user is checked as well.
	mode_t mask = umask(0077);
	int bound = bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	umask(mask);
	int pipeFds[2];
	if (bound != 0 || listen(fListener, 8) != 0 || pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
		*error = "cannot listen on " + fPath + ": " + strerror(errno);
		close(fListener);
		fListener = -1;
		return false;
	}
	fWake = pipeFds[0];
	fWakeWrite = pipeFds[1];
	// Started last, because the thread reads fListener and fWake as soon as it runs.
	fThread = std::thread([this] { _Serve(); });
	return true;
}

void
AdminChannel::Stop()
{
	if (fThread.joinable()) {
		// The byte makes the pipe readable, which ends the poll in _Serve(). A command already
		// running finishes first, as the join waits for it.
		char one = 1;
		if (write(fWakeWrite, &one, 1) < 0) { }
		fThread.join();
	}
	if (fListener >= 0)
		unlink(fPath.c_str());
	for (int* fd : { &fListener, &fWake, &fWakeWrite }) {
		if (*fd >= 0)
			close(*fd);
		*fd = -1;
	}
}

void
AdminChannel::_Serve()
{
	pthread_setname_np(pthread_self(), "vesk-admin");
	pollfd fds[2] = { { fListener, POLLIN, 0 }, { fWake, POLLIN, 0 } };
	while (true) {
		if (poll(fds, 2, -1) < 0 && errno != EINTR)
			return;
		// Looked at before the listener, so that stopping wins over connections still waiting.
		if (fds[1].revents != 0)
			return;
		if (fds[0].revents == 0)
			continue;
		int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0)
			continue;
		// The handler runs on this thread, so commands never overlap; later clients wait in the
		// listen queue.
		_Answer(connection);
		close(connection);
	}
}

void
AdminChannel::_Answer(int connection)
{
	// The socket's mode keeps others out already; this holds even if its folder is opened up.
	ucred peer = {};
	socklen_t length = sizeof(peer);
	// The kernel supplies these credentials, not the client. The user must match exactly, so even
	// root is refused unless the server runs as root.
	if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
		|| peer.uid != geteuid()) {
		send_whole(connection,
			answer_of(1, "", "vesk-server: only the server's own user may run commands\n"));
		return;
	}
	// A client that sends nothing must not hold the commands up for long.
	std::string message;
	if (!receive_whole(connection, &message, 5000))
		return;
	std::vector<std::string> command;
	size_t start = 0;
	// Only words closed by a NUL count; bytes after the last one are dropped.
	for (size_t end; (end = message.find('\0', start)) != std::string::npos; start = end + 1)
		command.push_back(message.substr(start, end - start));

	char* outText = nullptr;
	size_t outSize = 0;
	char* errText = nullptr;
	size_t errSize = 0;
	FILE* out = open_memstream(&outText, &outSize);
	FILE* err = open_memstream(&errText, &errSize);
	if (out == nullptr || err == nullptr) {
		if (out != nullptr)
			taken(out, &outText, &outSize);
		if (err != nullptr)
			taken(err, &errText, &errSize);
		send_whole(connection, answer_of(1, "", "vesk-server: the server is out of memory\n"));
		return;
	}
	// A request without words never reaches the handler and is answered with status 2.
	int status = command.empty() ? 2 : fHandler(command, out, err);
	std::string outTaken = taken(out, &outText, &outSize);
	send_whole(connection, answer_of(status, outTaken, taken(err, &errText, &errSize)));
}

bool
AdminChannel::Send(const std::string& database, const std::vector<std::string>& command,
	int* status, FILE* out, FILE* err)
{
	sockaddr_un address;
	// False means that no server was reached and nothing was sent. Once connected the result is
	// true, and a missing or malformed answer shows as status 1.
	if (!address_of(SocketFor(database), &address, nullptr))
		return false;
	int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (connection < 0)
		return false;
	if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		close(connection);
		return false;
	}
	std::string answer;
	// Without the shutdown the server would go on waiting for more words. The answer has no time
	// limit, since a command may take long.
	bool answered = send_whole(connection, joined(command)) && shutdown(connection, SHUT_WR) == 0
		&& receive_whole(connection, &answer, -1);
	close(connection);
	// The search starts behind the status digit. For "0ok", a NUL and "bad", split is 3: "ok" goes
	// to out and "bad" to err.
	size_t split = answer.find('\0', 1);
	if (!answered || answer.empty() || answer[0] < '0' || answer[0] > '9'
		|| split == std::string::npos) {
		fprintf(err, "vesk-server: the server serving %s did not answer the command\n",
			database.c_str());
		*status = 1;
		return true;
	}
	fwrite(answer.data() + 1, 1, split - 1, out);
	fwrite(answer.data() + split + 1, 1, answer.size() - split - 1, err);
	*status = answer[0] - '0';
	return true;
}
