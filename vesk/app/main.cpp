/*
 * Runs the client's message loop until it quits.
 */
#include "VeskApp.h"

int
main()
{
	VeskApp* app = new VeskApp;
	app->Run();
	// Unlike other loopers, a BApplication does not delete itself.
	delete app;
	return 0;
}
