// From a key arriving at the desktop window to that window painting the view the key changed:
// what a person feels as typing lag. The key takes the whole real path (a Qt key event, the
// display's translation, the window's queue, KeyDown, drawing, presenting, the desktop window's
// paint). Aim: well under a millisecond, so the display must not wait for Qt's update timer.

#include "InterfaceBench.h"

#include <DesktopInput.h>
#include <DesktopPicture.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <thread>

namespace {

// Changes its colour with every key, as a text view redraws its line.
class KeyView : public BView {
public:
	KeyView(BRect frame) :
		BView(frame, "keys", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE)
	{
	}

	void
	KeyDown(const char*, int32) override
	{
		fKeys++;
		Invalidate(BRect(0, 0, 40, 20));
	}

	void
	Draw(BRect) override
	{
		SetHighColor(fKeys % 2 == 0 ? 200 : 20, 80, 160);
		FillRect(BRect(0, 0, 40, 20));
		DrawString("typed", BPoint(4, 36));
	}

private:
	int32 fKeys = 0;
};

void
KeyToRepaint(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(40, 40, 239, 139), "keys", B_TITLED_WINDOW, 0);
	KeyView* view = new KeyView(window->Bounds());
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	BPrivate::DesktopInput desktop(window);
	// The first showing paints the whole window; wait for it.
	while (BPrivate::DesktopPicture::PaintCount(window) == 0)
		std::this_thread::yield();

	for (auto _ : state) {
		uint32 painted = BPrivate::DesktopPicture::PaintCount(window);
		desktop.Key("a");
		while (BPrivate::DesktopPicture::PaintCount(window) == painted)
			std::this_thread::yield();
	}

	window->Lock();
	window->Quit();
}

BENCHMARK(KeyToRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int
main(int argc, char** argv)
{
	start_display();
	return run_benchmarks(argc, argv);
}
