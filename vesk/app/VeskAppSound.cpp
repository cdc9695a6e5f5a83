// What the application relies on that is not a window of its own: playing a sound file.

#include "SoundChoice.h"
#include "VeskApp.h"

#include <Entry.h>
#include <MediaDefs.h>
#include <Trace.h>
#include <cstdio>

namespace {

const BPrivate::TraceArea trace("App:\t");

} // namespace

void
VeskApp::_PlaySoundFile(const char* path)
{
	// Nothing chosen for the slot.
	if (path == nullptr || path[0] == '\0')
		return;
	// A theme event: the desktop's theme has it or plays nothing.
	if (is_sound_event(path)) {
		play_event_sound(path, true, true);
		return;
	}
	BEntry entry(path);
	entry_ref ref;
	if (entry.InitCheck() != B_OK || !entry.Exists() || entry.GetRef(&ref) != B_OK) {
		trace("Sorry, could not play sound file = '%s'\n", path);
		return;
	}
	// Mixed, queued, in the background.
	play_sound(&ref, true, true, true);
}
