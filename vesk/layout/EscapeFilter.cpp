/*
 * Turns a plain Escape key press into a command posted to the window, through a filter that sees
 * key presses before the focused view does.
 */
#include "EscapeFilter.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Window.h>
#include <cstring>

namespace {

class EscapeFilter : public BMessageFilter {
public:
	explicit EscapeFilter(uint32 command) :
		BMessageFilter(B_KEY_DOWN),
		fCommand(command)
	{
	}

	filter_result
	Filter(BMessage* message, BHandler**) override
	{
		const char* bytes = nullptr;
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		// Lock keys are left out of the mask, so Escape still works with Caps Lock on.
		const uint32 kHeld = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;
		if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr
			|| std::strcmp(bytes, "\x1b") != 0 || (modifiers & kHeld) != 0)
			return B_DISPATCH_MESSAGE;
		Looper()->PostMessage(fCommand);
		return B_SKIP_MESSAGE;
	}

private:
	uint32 fCommand;
};

} // namespace

void
close_on_escape(BWindow* window, uint32 command)
{
	// The window owns the filter from here on.
	window->AddCommonFilter(new EscapeFilter(command));
}
