// The window's pulse: a thread of its own posts B_PULSE at the window's rate.

#include "WindowLink.h"
#include "WindowPrivate.h"

#include <Message.h>
#include <chrono>

void
BWindow::SetPulseRate(bigtime_t rate)
{
	if (rate < 0)
		return;
	fPulseRate = rate;
	if (fPulse != nullptr) {
		std::lock_guard<std::mutex> guard(fPulse->lock);
		fPulse->rate = rate;
		fPulse->changed.notify_all();
	}
	if (rate > 0)
		_StartPulse();
}

bigtime_t
BWindow::PulseRate() const
{
	return fPulseRate;
}

void
BWindow::_StartPulse()
{
	if (fPulse != nullptr || fPulseRate <= 0)
		return;
	fPulse = std::make_unique<PulseThread>();
	fPulse->rate = fPulseRate;
	PulseThread* pulse = fPulse.get();
	std::shared_ptr<BPrivate::WindowLink> link = fLink;
	pulse->thread = std::thread([pulse, link] {
		std::unique_lock<std::mutex> guard(pulse->lock);
		while (!pulse->stop) {
			// A stop or a new rate wakes the wait early.
			bigtime_t rate = pulse->rate;
			if (pulse->changed.wait_for(guard, std::chrono::microseconds(rate),
					[&] { return pulse->stop || pulse->rate != rate; }))
				continue;
			BMessage message(B_PULSE);
			link->Post(&message);
		}
	});
}

void
BWindow::_StopPulse()
{
	if (fPulse == nullptr)
		return;
	{
		std::lock_guard<std::mutex> guard(fPulse->lock);
		fPulse->stop = true;
	}
	fPulse->changed.notify_all();
	fPulse->thread.join();
	fPulse.reset();
}
