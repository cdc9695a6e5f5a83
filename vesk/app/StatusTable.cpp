/*
 * Holds the status colours and labels, the names behind stored colour settings, the sound names
 * and the mapping from a status to its menu command. The arrays are read by position, so their
 * order matters.
 */
#include "StatusTable.h"

#include "Messages.h"

StatusEntry StatusTable[kStatusCount] = {
	{ STATUS_OFFLINE, { 75, 96, 154, 255 }, "Offline" },
	{ STATUS_INVISIBLE, { 143, 166, 240, 255 }, "Invisible" },
	{ STATUS_ONLINE, { 90, 240, 90, 255 }, "Online" },
	{ STATUS_AVAILABLE, { 90, 240, 90, 255 }, "Available" },
	{ STATUS_AWAY, { 64, 162, 255, 255 }, "Away" },
	{ STATUS_NA, { 64, 162, 255, 255 }, "Not Available" },
	{ STATUS_OCCUPIED, { 127, 0, 0, 255 }, "Occupied" },
	{ STATUS_DND, { 127, 0, 0, 255 }, "Do Not Disturb" },
	{ STATUS_FREE_FOR_CHAT, { 90, 240, 90, 255 }, "Free for Chat" },
	{ STATUS_UNAUTHORISED, { 144, 64, 221, 255 }, "Unauthorised" },
};

// Same order as StatusTable. The application builds preference keys from these, such as
// "Color_Away", so a renamed entry no longer finds its saved colour.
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

// The position is the number given to PlaySound: 4 is "Incoming URL".
const char* const SoundNames[kSoundCount] = {
	"Online Alert",
	"Incoming Message",
	"Incoming Chat",
	"Incoming File",
	"Incoming URL",
	"Connection successful",
	"Authorisation Request",
};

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
		// STATUS_AVAILABLE and STATUS_UNAUTHORISED also end here.
		default:
			return MSG_STATUS_OFFLINE;
	}
}
