#include <AppDefs.h>
#include <Looper.h>
#include <LooperPort.h>
#include <Message.h>
#include <MessagePrivate.h>
#include <Roster.h>
#include <RosterPrivate.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const char* kBookmarkType = "application/x-vnd.Be-bookmark";

std::mutex sOpenerLock;
std::string sOpener = "xdg-open";

BRoster sRoster;

bool
equal_ignoring_case(const char* a, const char* b)
{
	return strcasecmp(a, b) == 0;
}

// The URL as it goes to the opener, or empty when it must not be opened: it comes from other
// people (a received URL event), so only web and mail addresses pass, and nothing the opener
// could take for an option.
std::string
checked_url(const char* url)
{
	if (url == NULL || url[0] == '\0' || url[0] == '-')
		return std::string();
	for (const char* c = url; *c != '\0'; c++) {
		if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
			return std::string();
	}
	std::string text(url);
	if (strncasecmp(url, "www.", 4) == 0)
		return "http://" + text;
	const char* schemes[] = { "http://", "https://", "ftp://", "mailto:" };
	for (const char* scheme : schemes) {
		if (strncasecmp(url, scheme, std::strlen(scheme)) == 0)
			return text;
	}
	return std::string();
}

// The opener's exit, shared by the launcher waiting for it and the thread that collects it.
struct OpenerExit {
	std::mutex lock;
	std::condition_variable done;
	bool exited = false;
	int status = 0;
};

struct Reaping {
	pid_t pid;
	std::shared_ptr<OpenerExit> exit;
};

status_t
reap(void* data)
{
	std::unique_ptr<Reaping> reaping(static_cast<Reaping*>(data));
	int status = 0;
	while (waitpid(reaping->pid, &status, 0) < 0 && errno == EINTR) { }
	{
		std::lock_guard<std::mutex> guard(reaping->exit->lock);
		reaping->exit->exited = true;
		reaping->exit->status = status;
	}
	reaping->exit->done.notify_all();
	return B_OK;
}

// How long the launcher waits to hear that the opener failed. An opener that finds a handler
// usually hands the URL over and ends at once; one that runs the browser itself keeps going, and
// is then taken to have succeeded.
const bigtime_t kOpenerVerdictWait = 1000000;

status_t
open_url(const std::string& url, team_id* team)
{
	std::string opener;
	{
		std::lock_guard<std::mutex> guard(sOpenerLock);
		opener = sOpener;
	}
	std::vector<char*> argv = { const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()),
		NULL };
	pid_t pid;
	int error = posix_spawnp(&pid, opener.c_str(), NULL, NULL, argv.data(), environ);
	if (error != 0)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	// Collect the child's exit so it does not linger as a zombie.
	auto exit = std::make_shared<OpenerExit>();
	thread_id reaper =
		spawn_thread(reap, "url opener reaper", B_LOW_PRIORITY, new Reaping { pid, exit });
	if (reaper < 0) {
		while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) { }
		return B_NO_MORE_THREADS;
	}
	resume_thread(reaper);
	if (team != NULL)
		*team = static_cast<team_id>(pid);

	std::unique_lock<std::mutex> guard(exit->lock);
	if (!exit->done.wait_for(
			guard, std::chrono::microseconds(kOpenerVerdictWait), [&] { return exit->exited; }))
		return B_OK;
	// xdg-open exits with 3 when no tool handles the URL and 4 when the handler failed.
	if (WIFEXITED(exit->status) && WEXITSTATUS(exit->status) == 0)
		return B_OK;
	return B_LAUNCH_FAILED;
}

} // namespace

const BRoster* be_roster = &sRoster;

namespace BPrivate {

status_t
register_signature(const char* signature, BLooper* looper)
{
	if (signature == NULL || signature[0] == '\0' || looper == NULL)
		return B_BAD_VALUE;
	return registry::AddApplication(signature, looper->_Token());
}

void
unregister_signature(BLooper* looper)
{
	if (looper != NULL)
		registry::RemoveApplication(looper->_Token());
}

void
set_url_opener(const char* program)
{
	std::lock_guard<std::mutex> guard(sOpenerLock);
	sOpener = program != NULL ? program : "xdg-open";
}

} // namespace BPrivate

BRoster::BRoster() = default;

BRoster::~BRoster() = default;

bool
BRoster::IsRunning(const char* signature) const
{
	return BMessenger(signature).IsValid();
}

team_id
BRoster::TeamFor(const char* signature) const
{
	BMessenger messenger(signature);
	return messenger.IsValid() ? messenger.Team() : B_ERROR;
}

status_t
BRoster::Broadcast(BMessage* message) const
{
	return Broadcast(message, BMessenger());
}

status_t
BRoster::Broadcast(BMessage* message, BMessenger replyTo) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	for (int32 token : BPrivate::registry::ApplicationTokens()) {
		BMessenger target;
		target._SetTo(token, BPrivate::kPreferredHandlerToken, current_team());
		target.SendMessage(message, replyTo);
	}
	return B_OK;
}

status_t
BRoster::Launch(const char* mimeType, int argc, const char* const* args, team_id* appTeam) const
{
	if (mimeType == NULL || argc < 0 || (argc > 0 && args == NULL))
		return B_BAD_VALUE;
	if (equal_ignoring_case(mimeType, kBookmarkType)) {
		if (argc == 0)
			return B_BAD_VALUE;
		std::vector<std::string> urls;
		for (int i = 0; i < argc; i++) {
			std::string url = checked_url(args[i]);
			if (url.empty())
				return B_BAD_VALUE;
			urls.push_back(url);
		}
		for (const std::string& url : urls) {
			status_t status = open_url(url, appTeam);
			if (status != B_OK)
				return status;
		}
		return B_OK;
	}

	BMessenger running(mimeType);
	if (!running.IsValid())
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	if (argc > 0) {
		BMessage argv(B_ARGV_RECEIVED);
		argv.AddInt32("argc", argc + 1);
		argv.AddString("argv", mimeType);
		for (int i = 0; i < argc; i++)
			argv.AddString("argv", args[i] != NULL ? args[i] : "");
		running.SendMessage(&argv);
	}
	if (appTeam != NULL)
		*appTeam = running.Team();
	return B_ALREADY_RUNNING;
}

status_t
BRoster::Launch(const char* mimeType, BMessage* initialMessage, team_id* appTeam) const
{
	if (mimeType == NULL)
		return B_BAD_VALUE;
	if (equal_ignoring_case(mimeType, kBookmarkType)) {
		const char* url = NULL;
		if (initialMessage == NULL || initialMessage->FindString("url", &url) != B_OK)
			return B_BAD_VALUE;
		return Launch(mimeType, 1, &url, appTeam);
	}
	BMessenger running(mimeType);
	if (!running.IsValid())
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	if (initialMessage != NULL)
		running.SendMessage(initialMessage);
	if (appTeam != NULL)
		*appTeam = running.Team();
	return B_ALREADY_RUNNING;
}
