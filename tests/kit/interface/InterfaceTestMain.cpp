// The tests run on a thread of their own while the main thread runs the display, the way a
// program's main thread does inside BApplication::Run.

#include <Display.h>
#include <WindowList.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

// Under the leak checker: fontconfig and Qt keep caches for the life of the process on purpose.
extern "C" const char*
__lsan_default_suppressions()
{
	return "leak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libQt6Core.so\n";
}

int
main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	::testing::InitGoogleTest(&argc, argv);
	BPrivate::display_start();
	int result = 0;
	std::thread tests([&result] {
		result = RUN_ALL_TESTS();
		BPrivate::display_stop();
	});
	BPrivate::display_run();
	tests.join();
	// Windows a test let go may still be winding down on their own threads: they end before
	// main returns and the process tears down its globals.
	BPrivate::quit_all_windows(true);
	return result;
}
