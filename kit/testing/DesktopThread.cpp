/*
 * Asks the display, through a function passed to display_sync, whether its thread's id equals the
 * process id, which on Linux holds for the main thread alone.
 */
#include "DesktopThread.h"

#include <Display.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace BPrivate {

bool
desktop_runs_on_main_thread()
{
	bool onMain = false;
	bool ran = display_sync(
		[](void* data) { *static_cast<bool*>(data) = syscall(SYS_gettid) == getpid(); }, &onMain,
		5000000);
	return ran && onMain;
}

} // namespace BPrivate
