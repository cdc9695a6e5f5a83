// The windows of the shell and the search that the application opens on a user's request.
// Each shows itself and deletes itself when it closes; the application keeps no pointer to any.

#include "VeskAUWindow.h"
#include "VeskApp.h"
#include "VeskPrefWindow.h"
#include "VeskUserInfo.h"

#include <Rect.h>

namespace {

// The search window is placed from X, this far left of the screen's right edge.
const float kWindowPlacementInset = 245;

} // namespace

void
VeskApp::_OpenIdentityWindow()
{
	new VeskUserInfo();
}

void
VeskApp::_OpenSearchWindow()
{
	float x = fScreenFrame.right - kWindowPlacementInset;
	new VeskAUWindow(BRect(x - 300, 27, x - 50, 227), fServer);
}

void
VeskApp::_OpenPreferencesWindow()
{
	new VeskPrefWindow(BRect(100, 100, 600, 440));
}
