// The windows of the shell and the search that the application opens on a user's request.
// Each shows itself and deletes itself when it closes; the application keeps no pointer to any.

#include "VeskAUWindow.h"
#include "VeskApp.h"
#include "VeskContactInfoWindow.h"
#include "VeskList.h"
#include "VeskPrefWindow.h"
#include "VeskUserInfo.h"
#include "VeskWindow.h"

#include <Rect.h>
#include <string>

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

void
VeskApp::_OpenContactInfoWindow(uint32 uin)
{
	std::string name;
	if (_LockMainWindow()) {
		int32 index = fContactList != nullptr ? fContactList->IndexOfContact(uin) : -1;
		if (index >= 0)
			name = fContactList->Store().FullName(index);
		_UnlockMainWindow();
	}
	float x = fScreenFrame.right - kWindowPlacementInset;
	new VeskContactInfoWindow(BRect(x - 320, 60, x, 290), fServer, uin, name.c_str());
}
