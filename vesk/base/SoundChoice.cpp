/*
 * Maps a sound slot to its preferences key and to the choice stored there. Loading builds the key,
 * reads the text and falls back on the slot's default. Slots outside 0 to 6 give empty names, not
 * a read past the tables.
 */
#include "SoundChoice.h"

#include "VeskPreferences.h"

#include <cstring>

const char* const kVeskSoundsKey = "enablesounds";

namespace {

// By slot, in the order of SoundNames.
const char* const kDefaultSounds[kSoundCount] = {
	"service-login", // Online Alert
	"message-new-instant", // Incoming Message
	"message-new-instant", // Incoming Chat
	"message-new-instant", // Incoming File
	"message-new-instant", // Incoming URL
	"service-login", // Connection successful
	"dialog-warning", // Authorisation Request
};

} // namespace

const char*
default_sound(int32 slot)
{
	return slot >= 0 && slot < kSoundCount ? kDefaultSounds[slot] : "";
}

bool
is_sound_event(const char* choice)
{
	if (choice == nullptr || choice[0] == '\0')
		return false;
	// Paths fail here: "/boot/home/a.wav" is refused at its first slash.
	for (const char* next = choice; *next != '\0'; next++) {
		char c = *next;
		if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
			return false;
	}
	return true;
}

std::string
sound_key(int32 slot)
{
	return std::string("Sound_") + (slot >= 0 && slot < kSoundCount ? SoundNames[slot] : "");
}

std::string
load_sound(VeskPreferences& prefs, int32 slot)
{
	char stored[512];
	ssize_t length = prefs.LoadString(sound_key(slot).c_str(), stored, sizeof(stored));
	// A saved empty string has length 1, its NUL, so it stays silent; only an absent one takes the
	// default.
	if (length <= 0 || std::strcmp(stored, "/boot/home/") == 0)
		return default_sound(slot);
	return stored;
}
