/*
 * Walks a property table up to its NULL name and finds the entry for a scripting request by name,
 * command and specifier form.
 */
#include "PropertyInfo.h"

#include <Message.h>
#include <cstring>

namespace {

bool
listed(const uint32* list, uint32 value)
{
	// A full list has no 0 to end it, so the bound of 10, the array's size, stops the scan.
	for (int32 i = 0; i < 10 && list[i] != 0; i++) {
		if (list[i] == value)
			return true;
	}
	return false;
}

} // namespace

BPropertyInfo::BPropertyInfo(const property_info* properties) :
	fProperties(properties)
{
}

int32
BPropertyInfo::CountProperties() const
{
	int32 count = 0;
	while (fProperties != NULL && fProperties[count].name != NULL)
		count++;
	return count;
}

int32
BPropertyInfo::FindMatch(
	BMessage* message, int32, BMessage*, int32 form, const char* property, void*) const
{
	if (message == NULL || property == NULL)
		return B_ERROR;
	int32 count = CountProperties();
	for (int32 i = 0; i < count; i++) {
		const property_info& entry = fProperties[i];
		if (std::strcmp(entry.name, property) != 0)
			continue;
		// A misfit only moves the search on, so a property may have several entries for different
		// commands or forms; the first that fits wins.
		if (entry.commands[0] != 0 && !listed(entry.commands, message->what))
			continue;
		bool formFits = entry.specifiers[0] == 0
			? form == B_DIRECT_SPECIFIER
			: listed(entry.specifiers, static_cast<uint32>(form));
		if (formFits)
			return i;
	}
	return B_ERROR;
}

status_t
BPropertyInfo::AddTo(BMessage* data) const
{
	if (data == NULL)
		return B_BAD_VALUE;
	int32 count = CountProperties();
	for (int32 i = 0; i < count; i++) {
		status_t status = data->AddString("property", fProperties[i].name);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}
