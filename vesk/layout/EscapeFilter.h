#ifndef ESCAPE_FILTER_H
#define ESCAPE_FILTER_H

// Escape, without a modifier, closes a window as its Cancel or Close button does: the filter
// posts that button's command to the window. One call installs it.

#include <SupportDefs.h>

class BWindow;

void close_on_escape(BWindow* window, uint32 command);

#endif // ESCAPE_FILTER_H
