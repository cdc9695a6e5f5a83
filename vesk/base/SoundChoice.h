#ifndef SOUND_CHOICE_H
#define SOUND_CHOICE_H

// What each sound slot plays: a sound file (a path), an event of the desktop's sound theme (its
// freedesktop name, as "message-new-instant"), or nothing (the empty string). A slot never set
// plays its theme event, so a first start has sounds without files of its own.

#include "StatusTable.h"

#include <string>

class VeskPreferences;

// The preferences key of the switch for all sounds; on until turned off.
extern const char* const kVeskSoundsKey;

// The theme event a slot plays until the user chooses otherwise.
const char* default_sound(int32 slot);
// Whether the choice names a theme event rather than a file.
bool is_sound_event(const char* choice);
// The slot's choice as stored, or its default when none is stored (or the untouched field of
// earlier versions, "/boot/home/").
std::string load_sound(VeskPreferences& prefs, int32 slot);
// The preferences key of a slot: "Sound_<name>".
std::string sound_key(int32 slot);

#endif // SOUND_CHOICE_H
