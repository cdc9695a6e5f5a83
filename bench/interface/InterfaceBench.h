#ifndef INTERFACE_BENCH_H
#define INTERFACE_BENCH_H

// What the interface kit's benchmarks share.

#include <ListView.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <Window.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <thread>

// One scroll step per iteration of a shown list, as the scroll bar's arrow does it: one row,
// drawn and shown, turning back at either end.
inline void
scroll_step_rows(benchmark::State& state, BWindow* window, BListView* list)
{
	window->Lock();
	float step = list->ItemAt(0)->Height();
	float bottom = list->ItemFrame(list->CountItems() - 1).bottom - list->Bounds().Height();
	window->Unlock();

	float direction = 1;
	for (auto _ : state) {
		window->Lock();
		float top = list->Bounds().top;
		if (top + direction * step > bottom || top + direction * step < 0)
			direction = -direction;
		list->ScrollBar(B_VERTICAL)->SetValue(top + direction * step);
		window->UpdateIfNeeded();
		window->Unlock();
	}
}

// No BApplication: the display is started from another thread, so it gets a thread of its own
// and presenting reaches a running display. It is stopped and joined at exit.
inline void
start_display()
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	std::thread([] { BScreen screen; }).join();
}

inline int
run_benchmarks(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

#endif // INTERFACE_BENCH_H
