// The window's pulse: B_PULSE at the window's rate from a message runner, while a view that
// needs it is attached; the window hands it to those views.

#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Window.h>

void
BWindow::SetPulseRate(bigtime_t rate)
{
	if (rate < 0)
		return;
	fPulseRate = rate;
	if (rate == 0) {
		_StopPulse();
		return;
	}
	if (fPulse != nullptr)
		fPulse->SetInterval(rate);
	else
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
	fPulse =
		std::make_unique<BMessageRunner>(BMessenger(nullptr, this), BMessage(B_PULSE), fPulseRate);
}

void
BWindow::_StopPulse()
{
	fPulse.reset();
}
