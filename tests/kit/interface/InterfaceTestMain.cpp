// The tests run on a thread of their own while the main thread runs the display, the way a
// program's main thread does inside BApplication::Run.

#include "QtLeakSuppressions.h"

#include <MainThreadHost.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

int
main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	::testing::InitGoogleTest(&argc, argv);
	// The display's host, as BApplication uses it: started here, run here, and when it stops it
	// quits every window and waits for their threads, so main returns with none left.
	// The host is a weak symbol: a test program whose code pulls in no display has none, and its
	// tests need no main thread of the display's.
	if (BPrivate::display_main_thread_host == nullptr)
		return RUN_ALL_TESTS();
	BPrivate::MainThreadHost* host = BPrivate::display_main_thread_host();
	host->Start(nullptr);
	int result = 0;
	std::thread tests([&result, host] {
		result = RUN_ALL_TESTS();
		host->Stop();
	});
	host->Run();
	tests.join();
	return result;
}
