// The display's lifetime, the thread it runs on, the screen and the clipboard.

#include "Display.h"
#include "DisplayPrivate.h"

#include <MainThreadHost.h>
#include <QtCore/QMetaObject>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace BPrivate {

namespace {

// Never destroyed: the display's state must outlive every thread that may still reach it
// while the process exits.
std::mutex& sLock = *new std::mutex;
std::condition_variable& sCondition = *new std::condition_variable;
QGuiApplication* sApplication = nullptr;
bool sOwnThread = false;
bool sStopRequested = false;
std::thread::id sDisplayThread;
// The display's own thread, when it has one; joined at exit.
std::thread* sOwnDisplayThread = nullptr;
std::atomic<bool> sShutDown { false };
// Ends what still uses the display (the windows) before it stops at exit.
std::atomic<bool (*)(bool)> sWindowQuitter { nullptr };

// QGuiApplication keeps references to these for its whole life.
int sArgumentCount = 1;
char sProgramName[] = "vesk";
char* sArguments[] = { sProgramName, nullptr };

std::mutex sScreenLock;
BRect sScreenFrame(0, 0, 1023, 767);

std::mutex sClipboardLock;
std::string sLocalClipboard;

const char* const kFontFiles[] = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};

bool
is_main_thread()
{
	return syscall(SYS_gettid) == getpid();
}

void
update_screen_frame()
{
	QScreen* screen = QGuiApplication::primaryScreen();
	if (screen == nullptr)
		return;
	QRect geometry = screen->geometry();
	std::lock_guard<std::mutex> guard(sScreenLock);
	sScreenFrame = BRect(geometry.left(), geometry.top(), geometry.right(), geometry.bottom());
}

QGuiApplication*
create_application()
{
	// Without a desktop to talk to, Qt would abort; draw off screen instead, as the tests do.
	if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr
		&& getenv("WAYLAND_DISPLAY") == nullptr)
		setenv("QT_QPA_PLATFORM", "offscreen", 0);

	// A QApplication, not only a QGuiApplication: the tray's icons are Qt Widgets.
	QGuiApplication* application = new QApplication(sArgumentCount, sArguments);
	QGuiApplication::setQuitOnLastWindowClosed(false);

	if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
		for (const char* file : kFontFiles)
			QFontDatabase::addApplicationFont(QString::fromUtf8(file));
	}

	update_screen_frame();
	QObject::connect(application, &QGuiApplication::primaryScreenChanged, application,
		[](QScreen*) { update_screen_frame(); });
	if (QScreen* screen = QGuiApplication::primaryScreen()) {
		QObject::connect(screen, &QScreen::geometryChanged, application,
			[](const QRect&) { update_screen_frame(); });
	}
	return application;
}

// At exit, before any static destructor of Qt's runs: the windows quit, then the display's own
// thread leaves its loop (after the desktop windows their kit windows let go are deleted) and
// is joined. Runs at most once however often it was registered.
void
shut_down_own_thread()
{
	if (sShutDown.exchange(true))
		return;
	std::thread* thread;
	{
		std::lock_guard<std::mutex> guard(sLock);
		thread = sOwnDisplayThread;
		sOwnDisplayThread = nullptr;
	}
	if (thread == nullptr)
		return;
	if (bool (*quitter)(bool) = sWindowQuitter.load())
		quitter(true);
	QMetaObject::invokeMethod(
		sApplication, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
	thread->join();
	delete thread;
}

// The host that BApplication::Run gives the main thread to.
class DisplayHost : public MainThreadHost {
public:
	void
	Start() override
	{
		display_start();
	}

	void
	Run() override
	{
		display_run();
		// The application has ended: no window may outlive it, and none may still be
		// finishing on its thread while main() returns and the process tears down.
		QuitWindows(true);
	}

	void
	Stop() override
	{
		display_stop();
	}

	bool
	QuitWindows(bool force) override
	{
		bool (*quitter)(bool) = sWindowQuitter.load();
		return quitter == nullptr || quitter(force);
	}
};

} // namespace

QGuiApplication*
display_application()
{
	return sApplication;
}

bool
display_is_display_thread()
{
	return sApplication != nullptr && std::this_thread::get_id() == sDisplayThread;
}

void
display_start()
{
	std::unique_lock<std::mutex> guard(sLock);
	if (sApplication != nullptr || sShutDown)
		return;

	if (is_main_thread()) {
		sApplication = create_application();
		sDisplayThread = std::this_thread::get_id();
		sCondition.notify_all();
		return;
	}

	// Not on the main thread: the display gets a thread of its own, which must also be the
	// one that made the application object.
	sOwnThread = true;
	sOwnDisplayThread = new std::thread([] {
		QGuiApplication* application = create_application();
		{
			std::lock_guard<std::mutex> guard(sLock);
			sApplication = application;
			sDisplayThread = std::this_thread::get_id();
		}
		sCondition.notify_all();
		application->exec();
		// What the windows left queued (their desktop windows' deletion) is done here, on the
		// thread that owns them.
		QCoreApplication::sendPostedEvents();
	});
	sCondition.wait(guard, [] { return sApplication != nullptr; });
	// After Qt made its globals, so that this runs before their destructors.
	atexit(shut_down_own_thread);
}

void
display_note_new_globals()
{
	// Qt makes some of its globals lazily (a window's first showing); registering again keeps
	// the shutdown ahead of their destructors too.
	if (sOwnThread && !sShutDown)
		atexit(shut_down_own_thread);
}

void
display_set_window_quitter(bool (*quitter)(bool force))
{
	sWindowQuitter.store(quitter);
}

MainThreadHost*
display_main_thread_host()
{
	static DisplayHost* host = new DisplayHost;
	return host;
}

bool
display_started()
{
	std::lock_guard<std::mutex> guard(sLock);
	return sApplication != nullptr;
}

bool
display_wait_started(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(sLock);
	return sCondition.wait_for(
		guard, std::chrono::microseconds(timeout), [] { return sApplication != nullptr; });
}

bool
display_on_main_thread()
{
	return is_main_thread();
}

void
display_run()
{
	display_start();
	std::unique_lock<std::mutex> guard(sLock);
	if (sOwnThread || std::this_thread::get_id() != sDisplayThread) {
		sCondition.wait(guard, [] { return sStopRequested; });
		sStopRequested = false;
		return;
	}
	while (!sStopRequested) {
		guard.unlock();
		sApplication->exec();
		guard.lock();
	}
	sStopRequested = false;
}

void
display_stop()
{
	{
		std::lock_guard<std::mutex> guard(sLock);
		sStopRequested = true;
		if (sApplication != nullptr && !sOwnThread) {
			QMetaObject::invokeMethod(
				sApplication, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
		}
	}
	sCondition.notify_all();
}

bool
display_sync(void (*function)(void*), void* data, bigtime_t timeout)
{
	if (!display_started())
		return false;
	if (display_is_display_thread()) {
		function(data);
		return true;
	}

	// 0 waiting, 1 running, 2 done, 3 given up: a call that timed out must never run later,
	// because its data lives on the caller's stack.
	struct State {
		std::mutex lock;
		std::condition_variable done;
		std::atomic<int> phase { 0 };
	};

	auto state = std::make_shared<State>();
	QMetaObject::invokeMethod(
		sApplication,
		[state, function, data] {
			int expected = 0;
			if (!state->phase.compare_exchange_strong(expected, 1))
				return;
			function(data);
			{
				std::lock_guard<std::mutex> guard(state->lock);
				state->phase = 2;
			}
			state->done.notify_all();
		},
		Qt::QueuedConnection);

	std::unique_lock<std::mutex> guard(state->lock);
	if (state->done.wait_for(
			guard, std::chrono::microseconds(timeout), [&] { return state->phase == 2; }))
		return true;
	int expected = 0;
	if (state->phase.compare_exchange_strong(expected, 3))
		return false;
	// It started just now; it is short, so wait for it.
	state->done.wait(guard, [&] { return state->phase == 2; });
	return true;
}

BRect
display_screen_frame()
{
	std::lock_guard<std::mutex> guard(sScreenLock);
	return sScreenFrame;
}

status_t
display_clipboard_set_text(const char* text, size_t length)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	std::string copy(text, length);
	{
		std::lock_guard<std::mutex> guard(sClipboardLock);
		sLocalClipboard = copy;
	}
	display_sync(
		[](void* data) {
			const std::string& value = *static_cast<std::string*>(data);
			if (QClipboard* clipboard = QGuiApplication::clipboard())
				clipboard->setText(QString::fromUtf8(value.data(), value.size()));
		},
		&copy, 500000);
	return B_OK;
}

status_t
display_clipboard_get_text(std::string* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;

	struct Query {
		std::string text;
		bool answered = false;
	} query;

	bool ran = display_sync(
		[](void* data) {
			Query* query = static_cast<Query*>(data);
			if (QClipboard* clipboard = QGuiApplication::clipboard()) {
				query->text = clipboard->text().toStdString();
				query->answered = true;
			}
		},
		&query, 500000);
	if (ran && query.answered) {
		*text = query.text;
		return B_OK;
	}
	std::lock_guard<std::mutex> guard(sClipboardLock);
	*text = sLocalClipboard;
	return B_OK;
}

} // namespace BPrivate
