#ifndef _PROPERTY_INFO_H
#define _PROPERTY_INFO_H

// A handler's scripting properties as a table: each entry names a property, the commands it
// answers (B_GET_PROPERTY, B_SET_PROPERTY ...) and the specifier forms it takes, with a line of
// usage and the types of its data. Lists end at the first 0; an empty command list accepts any
// command, an empty specifier list the direct form only. The table ends with an entry whose
// name is NULL.

#include <SupportDefs.h>

class BMessage;

struct property_info {
	const char* name;
	uint32 commands[10];
	uint32 specifiers[10];
	const char* usage;
	uint32 extra_data;
	uint32 types[10];
};

class BPropertyInfo {
public:
	// The table stays the caller's and must outlive this object.
	explicit BPropertyInfo(const property_info* properties = NULL);

	// The index of the entry that answers this message's command for the property under this
	// specifier form, or B_ERROR.
	int32 FindMatch(BMessage* message, int32 index, BMessage* specifier, int32 form,
		const char* property, void* data = NULL) const;

	const property_info*
	Properties() const
	{
		return fProperties;
	}

	int32 CountProperties() const;

	// Adds one "property" string per entry to a B_GET_SUPPORTED_SUITES reply.
	status_t AddTo(BMessage* data) const;

private:
	const property_info* fProperties;
};

#endif // _PROPERTY_INFO_H
