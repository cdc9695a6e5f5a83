// The windows and services the application opens that are not in the tree yet. Each is called
// where the application would open it, with what it would be given, and says in a trace line that
// it is not there yet; nothing pretends to have opened. Each function is replaced by the real
// call when its window or service lands.

#include "VeskApp.h"

#include <Entry.h>
#include <MediaDefs.h>
#include <cstdio>

namespace {

void
not_there_yet(const char* what)
{
	std::printf("App:\tPLACEHOLDER: %s is not there yet\n", what);
	std::fflush(stdout);
}

} // namespace

void
VeskApp::_OpenIdentityWindow()
{
	// VeskUserInfo(), which shows itself.
	not_there_yet("the identity window");
}

void
VeskApp::_OpenPreferencesWindow()
{
	// VeskPrefWindow(BRect(100, 100, 600, 440)).
	not_there_yet("the preferences window");
}

void
VeskApp::_OpenSearchWindow()
{
	// VeskAUWindow(frame, fServer) at (X - 300, 27, X - 50, 227).
	not_there_yet("the search window");
}

void
VeskApp::_PlaySoundFile(const char* path)
{
	BEntry entry(path);
	entry_ref ref;
	if (entry.InitCheck() != B_OK || !entry.Exists() || entry.GetRef(&ref) != B_OK) {
		std::printf("App:\tSorry, could not play sound file = '%s'\n", path);
		std::fflush(stdout);
		return;
	}
	// Mixed, queued, in the background.
	play_sound(&ref, true, true, true);
}
