/*
 * Reads and changes row colours in the shared StatusTable, by name or by status code. Each call
 * finds its row by a linear search, then goes through load_colour or store_colour, which keep the
 * access atomic. Changes live in memory only; nothing here saves them.
 */
#include "VeskListColours.h"

#include "StatusTable.h"

#include <atomic>
#include <cstring>

namespace {

const rgb_color kNoColour = { 0, 0, 0, 255 };

// The application thread recolours while the main window's thread draws; a colour is one word,
// so it is loaded and stored whole and no lock is needed.
rgb_color
load_colour(StatusEntry& entry)
{
	// atomic_ref needs the alignment that StatusEntry gives the field. Relaxed order is enough
	// because no other data is published along with the colour.
	return std::atomic_ref<rgb_color>(entry.colour).load(std::memory_order_relaxed);
}

void
store_colour(StatusEntry& entry, rgb_color colour)
{
	std::atomic_ref<rgb_color>(entry.colour).store(colour, std::memory_order_relaxed);
}

StatusEntry*
find_by_name(const char* name)
{
	// strcmp must not see a null, so a null name counts as no match.
	if (name == nullptr)
		return nullptr;
	for (StatusEntry& entry : StatusTable) {
		if (entry.name != nullptr && strcmp(entry.name, name) == 0)
			return &entry;
	}
	return nullptr;
}

StatusEntry*
find_by_status(int32 status)
{
	for (StatusEntry& entry : StatusTable) {
		if (entry.status == status)
			return &entry;
	}
	return nullptr;
}

} // namespace

rgb_color
VeskListColours::GetColour(const char* name)
{
	StatusEntry* entry = find_by_name(name);
	return entry != nullptr ? load_colour(*entry) : kNoColour;
}

rgb_color
VeskListColours::GetColour(int32 status)
{
	StatusEntry* entry = find_by_status(status);
	return entry != nullptr ? load_colour(*entry) : kNoColour;
}

void
VeskListColours::SetColour(const char* name, rgb_color colour)
{
	if (StatusEntry* entry = find_by_name(name))
		store_colour(*entry, colour);
}

void
VeskListColours::SetColour(int32 status, rgb_color colour)
{
	if (StatusEntry* entry = find_by_status(status))
		store_colour(*entry, colour);
}
