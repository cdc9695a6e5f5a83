// Time to draw and present a window of 100 list-like rows (an icon, a name in a colour, a
// selected row), the way the contact list and the history window draw. Aim: under 5 ms a frame.

#include "InterfaceBench.h"

#include <Bitmap.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Benchmarks repainting a window of rows. The window is built and shown once, outside the timed
// loop; each iteration invalidates the whole view and requests the update under the window lock.
// Row height comes from the plain font, so the window is resized after the view has measured it.
const int kRows = 100;

class RowsView : public BView {
public:
	RowsView(BRect frame) :
		BView(frame, "rows", B_FOLLOW_ALL, B_WILL_DRAW),
		fIcon(BRect(0, 0, 15, 15), B_CMAP8)
	{
		BScreen screen;
		uint8 pixels[256];
		for (int i = 0; i < 256; i++) {
			int x = i % 16 - 8;
			int y = i / 16 - 8;
			// Offsets run from -8 to 7: i = 136 gives 0, 0 and a green pixel, i = 0 gives 128 and
			// the value 255, which B_OP_OVER leaves undrawn.
			pixels[i] = x * x + y * y < 40 ? screen.IndexForColor(0, 200, 0) : 255;
		}
		fIcon.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
		font_height height;
		be_plain_font->GetHeight(&height);
		fRowHeight = height.ascent + height.descent + height.leading + 1;
	}

	void
	Draw(BRect update) override
	{
		char name[32];
		for (int row = 0; row < kRows; row++) {
			// BRect edges are inclusive, hence the -1: at height 16, row 3 spans 48 to 63.
			BRect frame(0, row * fRowHeight, Bounds().right, (row + 1) * fRowHeight - 1);
			if (!frame.Intersects(update))
				continue;
			if (row == 3) {
				SetHighColor(219, 219, 219);
				FillRect(BRect(fRowHeight + 4, frame.top, frame.right, frame.bottom));
			}
			SetHighColor(
				row % 3 == 0 ? rgb_color { 255, 0, 0, 255 } : rgb_color { 0, 0, 180, 255 });
			std::snprintf(name, sizeof(name), "Contact number %d", row);
			DrawString(name, BPoint(fRowHeight + 6, frame.bottom - 2));
			SetDrawingMode(B_OP_OVER);
			DrawBitmap(&fIcon, BRect(2, frame.top, fRowHeight + 1, frame.top + fRowHeight - 1));
			// Restored so the next row's fill and text don't inherit B_OP_OVER.
			SetDrawingMode(B_OP_COPY);
		}
	}

	float fRowHeight;

private:
	BBitmap fIcon;
};

void
DrawAndPresent100Rows(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(40, 40, 339, 40 + 15 * kRows), "rows", B_TITLED_WINDOW, 0);
	RowsView* rows = new RowsView(window->Bounds());
	window->AddChild(rows);
	window->ResizeTo(299, rows->fRowHeight * kRows - 1);
	window->Show();

	for (auto _ : state) {
		window->Lock();
		rows->Invalidate();
		window->UpdateIfNeeded();
		window->Unlock();
	}

	window->Lock();
	// Quit() needs the lock and deletes the window with its attached view.
	window->Quit();
}

// Wall time, since app_server's work isn't in this thread's CPU time.
BENCHMARK(DrawAndPresent100Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int
main(int argc, char** argv)
{
	start_display();
	return run_benchmarks(argc, argv);
}
