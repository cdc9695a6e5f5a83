// Where the display starts: with a BApplication it is on the main thread, whichever of the
// kit's entry points needs it first and on whatever thread. Each test is a process of its own,
// so each sees a display not started yet. This program has no window at all.

#include "../interface/QtLeakSuppressions.h"

#include <Application.h>
#include <DesktopThread.h>
#include <Font.h>
#include <Screen.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Uses the display from the application's thread, as a program's ReadyToRun would, and notes
// where the display runs.
class ProbeApplication : public BApplication {
public:
	explicit ProbeApplication(void (*use)()) :
		BApplication("application/x-vnd.vesk-display-start"),
		fUse(use)
	{
	}

	void
	ReadyToRun() override
	{
		fUse();
		// From yet another thread too: it must not start a second display.
		std::thread([] { BScreen screen; }).join();
		fOnMain = BPrivate::desktop_runs_on_main_thread();
		PostMessage(B_QUIT_REQUESTED);
	}

	void (*fUse)();
	bool fOnMain = false;
};

void
run_on_main_thread(void (*use)())
{
	ProbeApplication application(use);
	application.Run();
	EXPECT_TRUE(application.fOnMain);
}

} // namespace

TEST(DisplayStart, AScreenAskedForFromTheApplicationThreadUsesTheMainThread)
{
	run_on_main_thread([] { EXPECT_TRUE(BScreen().Frame().IsValid()); });
}

TEST(DisplayStart, AFontMeasuredFromTheApplicationThreadUsesTheMainThread)
{
	run_on_main_thread([] { EXPECT_GT(be_plain_font->StringWidth("Vesk"), 0); });
}
