#include <Application.h>
#include <cstdio>

// Until the client's application object arrives, a bare application that runs until it is asked
// to quit (SIGINT, SIGTERM or B_QUIT_REQUESTED).
int
main()
{
	BApplication app("application/x-vnd.Vesk");
	std::printf("App:\tVesk started\n");
	std::fflush(stdout);
	app.Run();
	std::printf("App:\tVesk quit\n");
	std::fflush(stdout);
	return 0;
}
