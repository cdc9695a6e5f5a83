/*
 * Holds the status rows, the label tables and two translations from a status code, to spoken words
 * and to a menu message. The rows take their starting colours by position from
 * kDefaultStatusColours, so moving a row means moving its colour too. StatusTable can be written
 * while running; the label tables are constant.
 */
#include "StatusTable.h"

#include "Messages.h"

// Colours the user chose replace the defaults here as they are.
StatusEntry StatusTable[kStatusCount] = {
	{ STATUS_OFFLINE, kDefaultStatusColours[0], "Offline" },
	{ STATUS_INVISIBLE, kDefaultStatusColours[1], "Invisible" },
	{ STATUS_ONLINE, kDefaultStatusColours[2], "Online" },
	{ STATUS_AVAILABLE, kDefaultStatusColours[3], "Available" },
	{ STATUS_AWAY, kDefaultStatusColours[4], "Away" },
	{ STATUS_NA, kDefaultStatusColours[5], "Not Available" },
	{ STATUS_OCCUPIED, kDefaultStatusColours[6], "Occupied" },
	{ STATUS_DND, kDefaultStatusColours[7], "Do Not Disturb" },
	{ STATUS_FREE_FOR_CHAT, kDefaultStatusColours[8], "Free for Chat" },
	{ STATUS_UNAUTHORISED, kDefaultStatusColours[9], "Unauthorised" },
};

// Same row order as StatusTable, so one index fits both.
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

// The index is the slot, shared with kDefaultSounds, and the text becomes part of a settings key:
// slot 1 is stored under "Sound_Incoming Message". Rewording an entry would leave choices already
// saved under the old key unread.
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

	// The codes run from -66 to 256 with gaps, so they are searched for rather than used as an
	// index.
	for (const auto& spoken : kSpoken) {
		if (spoken.status == status)
			return spoken.words;
	}
	return "off line";
}

// The Status menu's command for a status.
uint32
status_command(int32 status)
{
	switch (status) {
		case STATUS_ONLINE:
			return MSG_STATUS_ONLINE;
		case STATUS_AWAY:
			return MSG_STATUS_AWAY;
		case STATUS_NA:
			return MSG_STATUS_EXTENDED_AWAY;
		case STATUS_OCCUPIED:
			return MSG_STATUS_OCCUPIED;
		case STATUS_DND:
			return MSG_STATUS_DND;
		case STATUS_FREE_FOR_CHAT:
			return MSG_STATUS_FREE_FOR_CHAT;
		case STATUS_INVISIBLE:
			return MSG_STATUS_INVISIBLE;
		// Available and unauthorised have no case of their own and end here, together with offline
		// and unknown codes.
		default:
			return MSG_STATUS_OFFLINE;
	}
}
