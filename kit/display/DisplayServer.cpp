// The display's lifetime, the thread it runs on, the screen and the clipboard.

#include "Display.h"
#include "DisplayAccessible.h"
#include "DisplayPrivate.h"

#include <MainThreadHost.h>
#include <OS.h>
#include <QtCore/QMetaObject>
#include <QtCore/QSocketNotifier>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#ifdef VESK_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace BPrivate {

namespace {

void guard_main_thread_exit();

// Never destroyed: the display's state must outlive every thread that may still reach it
// while the process exits.
std::mutex& sLock = *new std::mutex;
std::condition_variable& sCondition = *new std::condition_variable;
QGuiApplication* sApplication = nullptr;
std::atomic<bool> sOwnThread { false };
bool sStopRequested = false;
std::thread::id sDisplayThread;
// The display's own thread, when it has one; joined at exit.
std::thread* sOwnDisplayThread = nullptr;
std::atomic<bool> sShutDown { false };
// Ends what still uses the display (the windows) before it stops at exit.
std::atomic<bool (*)(bool)> sWindowQuitter { nullptr };

// QGuiApplication keeps references to these for its whole life. The program name is the X
// window class's instance part.
int sArgumentCount = 1;
char sProgramName[B_OS_NAME_LENGTH] = "";
char* sArguments[] = { sProgramName, nullptr };
// The application's name as the desktop shows it (the window class): the last part of its
// signature, or the program's file name.
std::string& sApplicationName = *new std::string;

std::mutex sScreenLock;
BRect sScreenFrame(0, 0, 1023, 767);
float sScreenScale = 1;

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
	sScreenScale = static_cast<float>(screen->devicePixelRatio());
}

void
no_display(const std::string& reason)
{
	std::fprintf(stderr,
		"%s: no display was found (%s).\nTo run without one, set QT_QPA_PLATFORM=offscreen.\n",
		program_invocation_short_name, reason.c_str());
	std::exit(1);
}

// Before Qt is asked for a display: without one it would abort, or with none named wait for ever
// on nothing; the program says what is wrong and how to run headless instead.
void
check_display()
{
	if (getenv("QT_QPA_PLATFORM") != nullptr)
		return;
	const char* wayland = getenv("WAYLAND_DISPLAY");
	if (wayland != nullptr && wayland[0] != '\0')
		return;
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
		no_display("DISPLAY is not set");
#ifdef VESK_HAVE_XCB
	xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
	bool reached = xcb_connection_has_error(connection) == 0;
	xcb_disconnect(connection);
	if (!reached)
		no_display(std::string("no X server answers at DISPLAY=") + display);
#endif
}

// What the kit asks of the display thread, in order. Posted through a queue of our own under a
// plain mutex and woken through a pipe the display thread watches, so a sanitizer sees each
// hand-over (Qt's cross-thread event queue is invisible to it); one byte wakes the display
// thread for whatever is queued by then.
std::mutex& sPostLock = *new std::mutex;
std::deque<std::function<void()>>& sPosted = *new std::deque<std::function<void()>>;
bool sWakeQueued = false;
int sWakePipe[2] = { -1, -1 };

// One at a time: a call that runs the event loop itself (a test's grab) may come back in here,
// and the calls still go in the order they were posted.
void
run_posted()
{
	char bytes[16];
	while (read(sWakePipe[0], bytes, sizeof(bytes)) > 0) { }
	while (true) {
		std::function<void()> function;
		{
			std::lock_guard<std::mutex> guard(sPostLock);
			if (sPosted.empty()) {
				sWakeQueued = false;
				return;
			}
			function = std::move(sPosted.front());
			sPosted.pop_front();
		}
		function();
	}
}

QGuiApplication*
create_application()
{
	std::string name =
		sApplicationName.empty() ? std::string(program_invocation_short_name) : sApplicationName;
	std::string instance = name;
	for (char& c : instance)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	snprintf(sProgramName, sizeof(sProgramName), "%s", instance.c_str());
	// A QApplication, not only a QGuiApplication: the tray's icons are Qt Widgets.
	QGuiApplication* application = new QApplication(sArgumentCount, sArguments);
	QGuiApplication::setQuitOnLastWindowClosed(false);
	QGuiApplication::setApplicationName(QString::fromStdString(name));
	QGuiApplication::setDesktopFileName(QString::fromStdString(instance));
	QGuiApplication::setWindowIcon(application_icon());
	install_accessibility();

	if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
		for (const char* file : kFontFiles)
			QFontDatabase::addApplicationFont(QString::fromUtf8(file));
	}

	// The kit's calls, from any thread (see display_post).
	if (pipe2(sWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		std::perror("display: no pipe to wake the display thread through");
		std::exit(1);
	}
	QSocketNotifier* posted = new QSocketNotifier(sWakePipe[0], QSocketNotifier::Read, application);
	QObject::connect(posted, &QSocketNotifier::activated, application, [] { run_posted(); });

	update_screen_frame();
	QObject::connect(application, &QGuiApplication::primaryScreenChanged, application,
		[](QScreen*) { update_screen_frame(); });
	if (QScreen* screen = QGuiApplication::primaryScreen()) {
		QObject::connect(screen, &QScreen::geometryChanged, application,
			[](const QRect&) { update_screen_frame(); });
	}
	return application;
}

// Qt makes many of its globals on first use, each with its destructor registered then; painting
// once here, with what the kit draws (fills, lines, curves, text, images, clipping), makes them
// now, before the display's own thread registers its exit shutdown, which then runs ahead of
// their destruction.
void
make_painting_globals(bool displayThread)
{
	QImage image(64, 32, QImage::Format_RGB32);
	image.fill(Qt::white);
	QPainter painter(&image);
	painter.setClipRegion(QRegion(0, 0, 60, 30));
	painter.setRenderHint(QPainter::Antialiasing, true);
	painter.setRenderHint(QPainter::TextAntialiasing, true);
	painter.setPen(QPen(Qt::black, 1));
	painter.drawLine(0, 0, 10, 10);
	painter.drawEllipse(QRectF(2, 2, 8, 8));
	painter.fillRect(QRect(0, 0, 4, 4), QColor(10, 20, 30, 128));
	painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
	painter.drawText(QPointF(2, 20), QStringLiteral("Vesk"));
	painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
	painter.drawText(QPointF(2, 28), QStringLiteral("Vesk"));
	QImage small(4, 4, QImage::Format_ARGB32);
	small.fill(Qt::transparent);
	painter.drawImage(QRectF(40, 2, 8, 8), small);
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	painter.drawImage(QPointF(50, 2), image.copy(0, 0, 4, 4));
	painter.end();
	// And the accessibility cache, which Qt makes for the first window it hears of.
	if (displayThread) {
		QWindow window;
		QAccessible::queryAccessibleInterface(&window);
	}
}

// Threads other than the main and display threads that made Qt objects (pictures, painters,
// fonts). Qt tears down its part of such a thread in a thread-specific value's destructor after
// the thread has otherwise ended; the process must not run Qt's static destructors under that,
// so at exit it waits for their count to drop, counted by a thread-specific value made after
// Qt's own (whose destructor therefore runs after it).
std::mutex& sUsersLock = *new std::mutex;
std::condition_variable& sUsersGone = *new std::condition_variable;
int32 sUsers = 0;
pthread_key_t sUserKey;
std::once_flag sUserKeyOnce;
thread_local bool tCountedUser = false;
// How long the exit waits for such threads; one that never ends must not hold it for ever.
const bigtime_t kUsersTimeout = 5000000;

void
user_thread_ended(void*)
{
	std::lock_guard<std::mutex> guard(sUsersLock);
	sUsers--;
	sUsersGone.notify_all();
}

// Waits for every counted thread but the caller's to end; false when the time ran out.
bool
wait_for_users(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(sUsersLock);
	return sUsersGone.wait_for(guard, std::chrono::microseconds(timeout),
		[] { return sUsers - (tCountedUser ? 1 : 0) <= 0; });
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
	wait_for_users(kUsersTimeout);
	display_post([] { QCoreApplication::exit(0); });
	thread->join();
	delete thread;
}

// The host that BApplication::Run gives the main thread to.
class DisplayHost : public MainThreadHost {
public:
	void
	Start(const char* signature) override
	{
		if (signature != nullptr) {
			// "application/x-vnd.Vesk" is "Vesk" to the desktop.
			std::string name(signature);
			size_t last = name.find_last_of("./");
			if (last != std::string::npos)
				name = name.substr(last + 1);
			std::lock_guard<std::mutex> guard(sLock);
			if (sApplication == nullptr && !name.empty())
				sApplicationName = name;
		}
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

	// Forced at the application's end: then the threads that used Qt are waited for too, since
	// main() returns next.
	bool
	QuitWindows(bool force) override
	{
		bool (*quitter)(bool) = sWindowQuitter.load();
		bool quit = quitter == nullptr || quitter(force);
		if (force)
			wait_for_users(kUsersTimeout);
		return quit;
	}
};

} // namespace

void
display_post(std::function<void()> function)
{
	guard_main_thread_exit();
	bool wake;
	{
		std::lock_guard<std::mutex> guard(sPostLock);
		sPosted.push_back(std::move(function));
		wake = !sWakeQueued;
		sWakeQueued = true;
	}
	if (wake) {
		char byte = 0;
		while (write(sWakePipe[1], &byte, 1) < 0 && errno == EINTR) { }
	}
}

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
	check_display();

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
		make_painting_globals(true);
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
	// After Qt made its globals (on both threads), so that this runs before their destructors.
	make_painting_globals(false);
	atexit(shut_down_own_thread);
}

namespace {

// The main thread's thread_local objects are destroyed first thing when the process ends
// (return from main or exit), before any exit handler or static destructor: the display's own
// thread is shut down from there, ahead of every global Qt made, however late it made it. The
// exit handlers registered above remain for a program whose main thread never touched the kit.
struct MainThreadExit {
	~MainThreadExit() { shut_down_own_thread(); }
};

void
guard_main_thread_exit()
{
	if (!sOwnThread || !is_main_thread())
		return;
	static thread_local MainThreadExit tExit;
	(void)tExit;
}

} // namespace

void
display_count_thread()
{
	guard_main_thread_exit();
	if (tCountedUser || is_main_thread() || display_is_display_thread())
		return;
	tCountedUser = true;
	std::call_once(sUserKeyOnce, [] { pthread_key_create(&sUserKey, user_thread_ended); });
	{
		std::lock_guard<std::mutex> guard(sUsersLock);
		sUsers++;
	}
	pthread_setspecific(sUserKey, &sUserKey);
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
			display_post([] { QCoreApplication::exit(0); });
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
	display_post([state, function, data] {
		int expected = 0;
		if (!state->phase.compare_exchange_strong(expected, 1))
			return;
		function(data);
		// Told under the lock: once the caller sees the call done it may drop the state.
		std::lock_guard<std::mutex> guard(state->lock);
		state->phase = 2;
		state->done.notify_all();
	});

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

float
display_scale()
{
	std::lock_guard<std::mutex> guard(sScreenLock);
	return sScreenScale;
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
