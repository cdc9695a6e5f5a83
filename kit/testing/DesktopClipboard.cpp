/*
 * Passes the request straight to the display layer and returns its status.
 */
#include "DesktopClipboard.h"

#include <Display.h>

namespace BPrivate {

status_t
desktop_clipboard_text(std::string* text)
{
	return display_clipboard_get_text(text);
}

} // namespace BPrivate
