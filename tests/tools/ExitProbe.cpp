// A program with windows and no BApplication, the way the draw benchmark is one, that ends in the
// way its argument names with its window still open: "return" from main, "exit" (status 3), or
// "signal" (SIGTERM to itself). The exit tests run it many times and look at how it ended. With
// "desktop" it uses whatever display its environment names instead of drawing off screen.

#include "../kit/interface/QtLeakSuppressions.h"

#include <Screen.h>
#include <View.h>
#include <Window.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class StripesView : public BView {
public:
	StripesView(BRect frame) :
		BView(frame, "stripes", B_FOLLOW_ALL, B_WILL_DRAW)
	{
	}

	void
	Draw(BRect) override
	{
		for (int32 i = 0; i < 20; i++) {
			SetHighColor(i % 2 == 0 ? 200 : 20, 40, 120);
			FillRect(BRect(0, i * 5, Bounds().right, i * 5 + 4));
		}
		DrawString("Exit probe", BPoint(4, 40));
	}
};

} // namespace

int
main(int argc, char** argv)
{
	const char* mode = argc > 1 ? argv[1] : "return";
	if (std::strcmp(mode, "desktop") != 0)
		setenv("QT_QPA_PLATFORM", "offscreen", 0);
	// Started from another thread, the display gets a thread of its own.
	std::thread([] { BScreen screen; }).join();

	BWindow* window = new BWindow(BRect(20, 20, 219, 119), "probe", B_TITLED_WINDOW, 0);
	StripesView* view = new StripesView(window->Bounds());
	window->AddChild(view);
	window->Show();
	for (int32 i = 0; i < 20; i++) {
		window->Lock();
		view->Invalidate();
		window->UpdateIfNeeded();
		window->Unlock();
	}

	if (std::strcmp(mode, "exit") == 0)
		exit(3);
	if (std::strcmp(mode, "signal") == 0)
		raise(SIGTERM);
	return 0;
}
