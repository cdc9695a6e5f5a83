#include "VeskApp.h"
#include "VeskExportCommand.h"

#include <sys/resource.h>

int
main(int argc, char** argv)
{
	// The export runs without a display: it never makes the application object.
	if (VeskExportCommand::Wanted(argc, argv))
		return VeskExportCommand(argc, argv).Run();

	// Every contact, connection and unread event may want a descriptor: take all we may have.
	rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
		limit.rlim_cur = limit.rlim_max;
		setrlimit(RLIMIT_NOFILE, &limit);
	}

	VeskApp* app = new VeskApp;
	app->Run();
	delete app;
	return 0;
}
