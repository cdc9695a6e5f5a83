#ifndef _DESKTOP_CLIPBOARD_H
#define _DESKTOP_CLIPBOARD_H

// For the kit's tests only (the kit_testing target): the text on the desktop's clipboard, as
// another program would paste it.

#include <SupportDefs.h>
#include <string>

namespace BPrivate {

status_t desktop_clipboard_text(std::string* text);

} // namespace BPrivate

#endif // _DESKTOP_CLIPBOARD_H
