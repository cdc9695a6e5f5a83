#include "StatusTable.h"

// The defaults keep at least 3:1 contrast with the list's white and with a selected row's grey,
// so a name's colour reads as its status; colours the user chose are kept as they are.
StatusEntry StatusTable[kStatusCount] = {
	{ STATUS_OFFLINE, { 75, 96, 154, 255 }, "Offline" },
	{ STATUS_INVISIBLE, { 101, 117, 170, 255 }, "Invisible" },
	{ STATUS_ONLINE, { 51, 136, 51, 255 }, "Online" },
	{ STATUS_AVAILABLE, { 51, 136, 51, 255 }, "Available" },
	{ STATUS_AWAY, { 48, 123, 193, 255 }, "Away" },
	{ STATUS_NA, { 48, 123, 193, 255 }, "Not Available" },
	{ STATUS_OCCUPIED, { 127, 0, 0, 255 }, "Occupied" },
	{ STATUS_DND, { 127, 0, 0, 255 }, "Do Not Disturb" },
	{ STATUS_FREE_FOR_CHAT, { 51, 136, 51, 255 }, "Free for Chat" },
	{ STATUS_UNAUTHORISED, { 144, 64, 221, 255 }, "Unauthorised" },
};

const char* const ListItemNames[kStatusCount] = {
	"Offline",
	"Invisible",
	"Online",
	"Available",
	"Away",
	"Not Available",
	"Occupied",
	"Do Not Disturb",
	"Free for Chat",
	"Unauthorised",
};

const char* const SoundNames[kSoundCount] = {
	"Online Alert",
	"Incoming Message",
	"Incoming Chat",
	"Incoming File",
	"Incoming URL",
	"Connection successful",
	"Authorisation Request",
};

const char*
status_words(int32 status)
{
	// The colour and the icon say it on the screen; spoken, the status needs words.
	static const struct {
		int32 status;
		const char* words;
	} kSpoken[] = {
		{ STATUS_ONLINE, "on line" },
		{ STATUS_AVAILABLE, "available" },
		{ STATUS_FREE_FOR_CHAT, "free for chat" },
		{ STATUS_AWAY, "away" },
		{ STATUS_NA, "not available" },
		{ STATUS_OCCUPIED, "occupied" },
		{ STATUS_DND, "do not disturb" },
		{ STATUS_INVISIBLE, "invisible" },
		{ STATUS_OFFLINE, "off line" },
		{ STATUS_UNAUTHORISED, "not authorised yet" },
	};

	for (const auto& spoken : kSpoken) {
		if (spoken.status == status)
			return spoken.words;
	}
	return "off line";
}
