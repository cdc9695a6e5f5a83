#ifndef VESK_LIST_COLOURS_H
#define VESK_LIST_COLOURS_H

// The status colour lookups of the contact list. VeskList inherits them, so VeskList::GetColour
// and VeskList::SetColour are these; they work on the process-wide StatusTable and need no list.

#include <GraphicsDefs.h>
#include <SupportDefs.h>

class VeskListColours {
public:
	// The colour of the first row whose name matches exactly; opaque black when none does.
	static rgb_color GetColour(const char* name);
	// The colour of the first row with that status; opaque black when none has it.
	static rgb_color GetColour(int32 status);
	// No effect when no row matches.
	static void SetColour(const char* name, rgb_color colour);
	static void SetColour(int32 status, rgb_color colour);
};

#endif // VESK_LIST_COLOURS_H
