#ifndef STATUS_TABLE_H
#define STATUS_TABLE_H

// Presence codes, the process-wide table that names and colours them, and the name tables that
// settings keys ("Color_%s", "Sound_%s") and the preferences window are built from.

#include <GraphicsDefs.h>
#include <SupportDefs.h>

// The ICQ codes, and two of our own for offline and for not yet authorised.
const int32 STATUS_ONLINE = 0;
const int32 STATUS_AWAY = 1;
const int32 STATUS_NA = 5;
const int32 STATUS_OCCUPIED = 17;
const int32 STATUS_DND = 19;
const int32 STATUS_FREE_FOR_CHAT = 32;
const int32 STATUS_AVAILABLE = 113;
const int32 STATUS_INVISIBLE = 256;
const int32 STATUS_OFFLINE = -1;
const int32 STATUS_UNAUTHORISED = -66;

const int32 kStatusCount = 10;
const int32 kSoundCount = 7;

struct StatusEntry {
	int32 status;
	// Aligned so that it can be read and written whole, as one word, from two threads.
	alignas(uint32) rgb_color colour;
	const char* name;
};

// Each row's colour before the user chooses one, in the rows' order. They keep at least 3:1
// contrast with the list's white and with a selected row's grey, so a name's colour reads as its
// status.
inline constexpr rgb_color kDefaultStatusColours[kStatusCount] = {
	{ 75, 96, 154, 255 },
	{ 101, 117, 170, 255 },
	{ 51, 136, 51, 255 },
	{ 51, 136, 51, 255 },
	{ 48, 123, 193, 255 },
	{ 48, 123, 193, 255 },
	{ 127, 0, 0, 255 },
	{ 127, 0, 0, 255 },
	{ 51, 136, 51, 255 },
	{ 144, 64, 221, 255 },
};

// Row order matters: lookups stop at the first match, and "Online" comes before the statuses
// that share its colour.
extern StatusEntry StatusTable[kStatusCount];
extern const char* const ListItemNames[kStatusCount];

// A status as a screen reader says it ("on line", "away"); "off line" for a code it does not know.
const char* status_words(int32 status);

// Indexed by the sound slot passed to PlaySound.
extern const char* const SoundNames[kSoundCount];

// The Status menu's command for a status (MSG_STATUS_OFFLINE for any status without one).
uint32 status_command(int32 status);

#endif // STATUS_TABLE_H
