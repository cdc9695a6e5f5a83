#include "VeskApp.h"
#include "VeskExportCommand.h"

int
main(int argc, char** argv)
{
	// The export runs without a display: it never makes the application object.
	if (VeskExportCommand::Wanted(argc, argv))
		return VeskExportCommand(argc, argv).Run();

	VeskApp* app = new VeskApp;
	app->Run();
	delete app;
	return 0;
}
