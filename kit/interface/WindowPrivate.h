#ifndef _WINDOW_PRIVATE_H
#define _WINDOW_PRIVATE_H

// What the files of BWindow share among themselves; nothing outside the kit's interface uses it.

#include <Rect.h>
#include <Window.h>
#include <cmath>

namespace BPrivate {

// Private to the window: quit now, without asking (a forced quit of a window that was busy).
const uint32 kMsgQuitNow = '_QNW';
// From the display: a screen reader's request ("op", "id", ...), or with "wanted" a reader that
// began to listen.
const uint32 kMsgAccessible = '_ACC';

// The feel of a menu's window: a pop-up over the window it belongs to, never focused. Within the
// range the enumeration's own values give it (0 to 7), so it is a valid window_feel.
const window_feel kMenuWindowFeel = static_cast<window_feel>(7);

// Windows live on whole pixels.
inline BRect
integral(BRect rect)
{
	return BRect(std::round(rect.left), std::round(rect.top), std::round(rect.right),
		std::round(rect.bottom));
}

} // namespace BPrivate


#endif // _WINDOW_PRIVATE_H
