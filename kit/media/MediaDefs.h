#ifndef _MEDIA_DEFS_H
#define _MEDIA_DEFS_H

// Event sounds. A sound file (WAV or Ogg Vorbis) is played through the desktop's event-sound
// service (libcanberra: the sound server, or the sound card directly).

#include <Errors.h>
#include <SupportDefs.h>

struct entry_ref;

#define B_MEDIA_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4000)

enum {
	// No sound server or sound card to play on.
	B_MEDIA_SYSTEM_FAILURE = B_MEDIA_ERROR_BASE + 0x100,
	// A file the player cannot read as sound.
	B_MEDIA_BAD_FORMAT = B_MEDIA_ERROR_BASE + 0x10b
};

typedef int32 sound_handle;

// Plays the file. Sounds always mix with what else is playing (mix is accepted for the
// platform's interface). With queue, the sound waits until the queued sounds before it have
// finished; with background the call returns at once, otherwise when the sound has finished.
// Returns a handle (positive), or a negative status: B_ENTRY_NOT_FOUND for a ref that names no
// readable file, B_MEDIA_SYSTEM_FAILURE when there is nothing to play on, B_MEDIA_BAD_FORMAT for
// a file that is not sound. A queued sound that fails later fails quietly.
sound_handle play_sound(const entry_ref* soundRef, bool mix, bool queue, bool background);
// The same for an event of the desktop's sound theme, by its freedesktop name
// ("message-new-instant", "service-login", ...); an event the theme lacks gives a negative
// status (a queued one fails quietly, as a queued file does).
sound_handle play_event_sound(const char* eventID, bool queue, bool background);
// Stops a sound, or takes it out of the queue; B_BAD_VALUE for an unknown handle.
status_t stop_sound(sound_handle sound);
// Waits until the sound has finished and returns how it ended (B_OK when it played through).
status_t wait_for_sound(sound_handle sound);

#endif // _MEDIA_DEFS_H
