#ifndef DESKTOP_TRASH_H
#define DESKTOP_TRASH_H

// Moving a file to the desktop's trash (the freedesktop trash, through GIO), where the file
// manager can restore it from. The path is a platform path, as the other storage calls take.

#include <SupportDefs.h>
#include <string>

// B_OK once the file is in the trash; otherwise an error, with the desktop's reason in *reason
// (when given), and the file stays where it was.
status_t move_to_trash(const char* path, std::string* reason = nullptr);

#endif // DESKTOP_TRASH_H
