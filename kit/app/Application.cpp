#include <AppDefs.h>
#include <Application.h>
#include <LooperPort.h>
#include <MainThreadHost.h>
#include <Message.h>
#include <MessagePrivate.h>
#include <MessageRunner.h>
#include <WindowDirectory.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

std::atomic<BPrivate::MainThreadHost*> sHost { NULL };

// SIGINT and SIGTERM become B_QUIT_REQUESTED through a self-pipe: the handler only writes a byte,
// a watcher thread does the posting, because nothing else is safe inside a signal handler.
int sSignalPipe[2] = { -1, -1 };
std::once_flag sSignalSetup;
struct sigaction sOldInt;
struct sigaction sOldTerm;
bool sHandlersInstalled = false;
// The running application's looper token, read by the watcher without touching be_app.
std::atomic<int32> sAppToken { -1 };

void
on_signal(int signal)
{
	int savedErrno = errno;
	unsigned char byte = static_cast<unsigned char>(signal);
	ssize_t ignored = write(sSignalPipe[1], &byte, 1);
	(void)ignored;
	errno = savedErrno;
}

status_t
watch_signals(void*)
{
	while (true) {
		unsigned char byte;
		ssize_t got = read(sSignalPipe[0], &byte, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return B_ERROR;
		BMessenger app;
		app._SetTo(sAppToken.load(), BPrivate::kPreferredHandlerToken, current_team());
		app.SendMessage(B_QUIT_REQUESTED);
	}
}

void
setup_signal_watcher()
{
	if (pipe2(sSignalPipe, O_CLOEXEC) != 0)
		return;
	// A full pipe must not block the handler; one pending byte is enough anyway.
	fcntl(sSignalPipe[1], F_SETFL, fcntl(sSignalPipe[1], F_GETFL) | O_NONBLOCK);
	thread_id watcher = spawn_thread(watch_signals, "signal watcher", B_NORMAL_PRIORITY, NULL);
	if (watcher >= 0)
		resume_thread(watcher);
}

void
install_signal_handlers()
{
	std::call_once(sSignalSetup, setup_signal_watcher);
	if (sSignalPipe[1] < 0 || sHandlersInstalled)
		return;
	struct sigaction action;
	std::memset(&action, 0, sizeof(action));
	action.sa_handler = on_signal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGINT, &action, &sOldInt);
	sigaction(SIGTERM, &action, &sOldTerm);
	sHandlersInstalled = true;
}

void
restore_signal_handlers()
{
	if (!sHandlersInstalled)
		return;
	sigaction(SIGINT, &sOldInt, NULL);
	sigaction(SIGTERM, &sOldTerm, NULL);
	sHandlersInstalled = false;
}

} // namespace

namespace BPrivate {

void
set_main_thread_host(MainThreadHost* host)
{
	sHost.store(host);
}

MainThreadHost*
main_thread_host()
{
	if (MainThreadHost* host = sHost.load())
		return host;
	if (display_main_thread_host != NULL)
		return display_main_thread_host();
	return NULL;
}

} // namespace BPrivate

BApplication::BApplication(const char* signature) :
	BLooper(signature, B_NORMAL_PRIORITY)
{
	_Init(signature, NULL);
}

BApplication::BApplication(const char* signature, status_t* error) :
	BLooper(signature, B_NORMAL_PRIORITY)
{
	_Init(signature, error);
}

void
BApplication::_Init(const char* signature, status_t* error)
{
	fDeleteOnQuit = false;
	fSignature = signature != NULL ? strdup(signature) : NULL;
	fReadyToRunDone = false;
	fPulseRate = 0;
	fPulseRunner = NULL;
	fInitStatus = B_OK;

	if (signature == NULL || signature[0] == '\0')
		fInitStatus = B_BAD_VALUE;
	else if (be_app != NULL)
		fInitStatus = B_ALREADY_RUNNING;
	else
		fInitStatus = BPrivate::registry::AddApplication(signature, _Token());

	if (error != NULL)
		*error = fInitStatus;
	if (fInitStatus != B_OK) {
		if (error == NULL)
			debugger("BApplication: bad signature or a second application object");
		return;
	}
	be_app = this;
	be_app_messenger = BMessenger(NULL, this);
	sAppToken.store(_Token());
	install_signal_handlers();
	// The display starts here, on the thread that makes the application (the main thread), before
	// any window, font or screen could start it on another.
	if (BPrivate::MainThreadHost* host = BPrivate::main_thread_host())
		host->Start(signature);
}

BApplication::~BApplication()
{
	SetPulseRate(0);
	if (be_app == this) {
		restore_signal_handlers();
		sAppToken.store(-1);
		BPrivate::registry::RemoveApplication(_Token());
		be_app = NULL;
		be_app_messenger = BMessenger();
	}
	std::free(fSignature);
	// BLooper's destructor expects its lock held by the deleting thread.
	if (!IsLocked())
		Lock();
}

const char*
BApplication::Signature() const
{
	return fSignature;
}

thread_id
BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	// Behind what was posted before Run(): the queue is first in, first out.
	PostMessage(B_READY_TO_RUN);
	thread_id thread = BLooper::Run();
	if (thread < 0)
		return thread;

	BPrivate::MainThreadHost* host = BPrivate::main_thread_host();
	if (host != NULL)
		host->Run();
	status_t ignored;
	wait_for_thread(thread, &ignored);
	fThread = -1;
	BPrivate::registry::SetLooperThread(this, -1);
	// No window may outlive the application: main() tears the process down next.
	if (host != NULL)
		host->QuitWindows(true);
	return thread;
}

void
BApplication::_LoopFinished()
{
	SetPulseRate(0);
	if (BPrivate::MainThreadHost* host = BPrivate::main_thread_host())
		host->Stop();
}

void
BApplication::Quit()
{
	// The loop ends after the current message; Run() returns and main() deletes the object.
	fTerminating = true;
	if (fThread < 0 || find_thread(NULL) != fThread)
		fPort->Close();
}

bool
BApplication::QuitRequested()
{
	// As on the platform: the application quits when every window agrees to.
	if (BPrivate::MainThreadHost* host = BPrivate::main_thread_host())
		return host->QuitWindows(false);
	return true;
}

void
BApplication::ReadyToRun()
{
}

void
BApplication::AboutRequested()
{
}

void
BApplication::Pulse()
{
}

void
BApplication::ArgvReceived(int32, char**)
{
}

void
BApplication::RefsReceived(BMessage*)
{
}

void
BApplication::AppActivated(bool)
{
}

void
BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void
BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_READY_TO_RUN:
			if (!fReadyToRunDone) {
				fReadyToRunDone = true;
				ReadyToRun();
			}
			break;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_PULSE:
			Pulse();
			break;
		case B_APP_ACTIVATED: {
			bool active = true;
			message->FindBool("active", &active);
			AppActivated(active);
			break;
		}
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		default:
			BLooper::DispatchMessage(message, handler);
			break;
	}
}

void
BApplication::SetPulseRate(bigtime_t rate)
{
	// The same periodic messages as a window's pulse.
	delete fPulseRunner;
	fPulseRunner = NULL;
	fPulseRate = rate;
	if (rate > 0)
		fPulseRunner = new BMessageRunner(BMessenger(NULL, this), BMessage(B_PULSE), rate);
}

// "Window" by index (in the order the windows were made) or by name (the window's title). The
// window is another loop: the message goes on to it, with the rest of its specifiers, and it
// answers the sender itself.
BHandler*
BApplication::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != NULL && std::strcmp(property, "Window") == 0) {
		BMessenger window = _FindWindow(specifier, what);
		std::shared_ptr<BPrivate::LooperPort> port;
		if (window.IsValid())
			port = BPrivate::registry::PortFor(window._LooperToken());
		if (!port) {
			BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
			reply.AddInt32("error", what == B_NAME_SPECIFIER ? B_NAME_NOT_FOUND : B_BAD_INDEX);
			reply.AddString("message", "No such window");
			message->SendReply(&reply);
			return NULL;
		}
		message->PopSpecifier();
		BMessage* forward = BPrivate::MessageAccess::CopyForDelivery(message);
		BPrivate::MessageAccess::Retarget(forward, window._LooperToken());
		port->Push(forward);
		return NULL;
	}
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

namespace BPrivate {

namespace {

std::mutex sDirectoryLock;
WindowDirectory sDirectory = { NULL, NULL };

} // namespace

void
set_window_directory(const WindowDirectory& directory)
{
	std::lock_guard<std::mutex> guard(sDirectoryLock);
	sDirectory = directory;
}

WindowDirectory
window_directory()
{
	std::lock_guard<std::mutex> guard(sDirectoryLock);
	return sDirectory;
}

} // namespace BPrivate

BMessenger
BApplication::_FindWindow(BMessage* specifier, int32 what) const
{
	BPrivate::WindowDirectory directory = BPrivate::window_directory();
	if (directory.count == NULL || directory.at == NULL)
		return BMessenger();
	int32 count = directory.count();
	int32 which = -1;
	const char* name = NULL;
	switch (what) {
		case B_INDEX_SPECIFIER:
			specifier->FindInt32("index", &which);
			return directory.at(which);
		case B_REVERSE_INDEX_SPECIFIER:
			if (specifier->FindInt32("index", &which) != B_OK)
				return BMessenger();
			return directory.at(count - 1 - which);
		case B_NAME_SPECIFIER:
			if (specifier->FindString("name", &name) != B_OK || name == NULL)
				return BMessenger();
			for (int32 i = 0; i < count; i++) {
				BMessenger window = directory.at(i);
				// A window busy for long is skipped rather than waited for.
				if (window.LockTargetWithTimeout(500000) != B_OK)
					continue;
				BLooper* looper = NULL;
				window.Target(&looper);
				bool found = looper != NULL && looper->Name() != NULL
					&& std::strcmp(looper->Name(), name) == 0;
				if (looper != NULL)
					looper->Unlock();
				if (found)
					return window;
			}
			return BMessenger();
		default:
			return BMessenger();
	}
}

status_t
BApplication::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-application");
	if (status != B_OK)
		return status;
	return BLooper::GetSupportedSuites(data);
}
