// Taking the client's Deskbar icon off the shelf while it lives there, as the application does
// when it quits. The icon lives in the Deskbar's own thread, which cannot answer the conversation
// that takes a replicant off while it waits for the removal, so the removal must go without
// it. Aim: a few milliseconds; a conversation that waited out its time-outs would show as most
// of a second or more.

#include "InterfaceBench.h"
#include "VeskDeskbarView.h"

#include <Archivable.h>
#include <Bitmap.h>
#include <Deskbar.h>
#include <benchmark/benchmark.h>

namespace {

void
BM_RemoveTheLiveIcon(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		VeskDeskbarView view(static_cast<BBitmap*>(nullptr));
		bool added = BDeskbar().AddItem(&view) == B_OK;
		state.ResumeTiming();
		if (!added || BDeskbar().RemoveItem("VeskDeskbarView") != B_OK) {
			state.SkipWithError("the icon did not go on the shelf or off it");
			break;
		}
	}
}

BENCHMARK(BM_RemoveTheLiveIcon)->Unit(benchmark::kMillisecond);

} // namespace

int
main(int argc, char** argv)
{
	start_display();
	// The Deskbar brings the icon to life from its archive, as the client's own registration
	// lets it (linked only with the rest of the application).
	BPrivate::register_instantiation_func("VeskDeskbarView", VeskDeskbarView::Instantiate);
	return run_benchmarks(argc, argv);
}
