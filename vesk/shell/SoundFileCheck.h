#ifndef SOUND_FILE_CHECK_H
#define SOUND_FILE_CHECK_H

// Whether a file chosen for an event sound can be played, looked at without playing it.

#include <SupportDefs.h>

// B_OK for a readable WAV or Ogg file; B_ENTRY_NOT_FOUND when there is no file at the path (or
// it is a directory), B_PERMISSION_DENIED when it cannot be read, B_MEDIA_BAD_FORMAT when it
// is not sound the player reads.
status_t check_sound_file(const char* path);

// The reason, for an alert: "does not exist", "cannot be read", ...
const char* sound_file_problem(status_t status);

#endif // SOUND_FILE_CHECK_H
