// The windows of the shell and the search that the application opens on a user's request.
// Each shows itself and deletes itself when it closes; the application keeps no pointer to any.

#include "VeskApp.h"
#include "VeskUserInfo.h"

void
VeskApp::_OpenIdentityWindow()
{
	new VeskUserInfo();
}
