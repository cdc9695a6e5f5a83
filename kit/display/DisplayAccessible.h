#ifndef _DISPLAY_ACCESSIBLE_H
#define _DISPLAY_ACCESSIBLE_H

// The windows' accessible trees as Qt's accessibility layer (and through it the desktop's
// AT-SPI bus) sees them. Display thread only.

#include "Display.h"

namespace BPrivate {

// Once, when the display's application is made: the factory that answers for the kit's
// windows and the watch on whether an assistive technology listens.
void install_accessibility();
// A desktop window was made or is about to go.
void accessible_window_made(const std::shared_ptr<DisplayWindow::Data>& data);
void accessible_window_gone(DisplayWindow::Data* data);
void accessible_window_tree(DisplayWindow::Data* data, std::shared_ptr<const BAccessibleTree> tree);

} // namespace BPrivate

#endif // _DISPLAY_ACCESSIBLE_H
