#ifndef _PROPERTY_SCRIPTING_H
#define _PROPERTY_SCRIPTING_H

// What the scripting of views and windows shares: a table of properties, each with what a get puts
// in "result" and what a set takes from "data", and the replies to a request for one of them.
// Private to the kit's interface.

#include <Message.h>
#include <PropertyInfo.h>
#include <cstddef>
#include <cstring>

namespace BPrivate {

template <typename Target> struct PropertyAccessor {
	const char* property;
	void (*get)(Target* target, BMessage* reply);
	status_t (*set)(Target* target, BMessage* request);
};

// Tells the sender of a request its specifier could not be resolved.
inline void
reply_not_understood(BMessage* message, status_t error, const char* text)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	reply.AddString("message", text);
	message->SendReply(&reply);
}

// Answers a get or set of one of the properties in the table the accessors serve; false when the
// message's current specifier names none of them.
template <typename Target, std::size_t Count>
bool
handle_property_scripting(Target* target, BMessage* message, const property_info* properties,
	const PropertyAccessor<Target> (&accessors)[Count])
{
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property = nullptr;
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| property == nullptr)
		return false;
	int32 match = BPropertyInfo(properties).FindMatch(message, index, &specifier, form, property);
	if (match < 0)
		return false;
	const PropertyAccessor<Target>* accessor = nullptr;
	for (const PropertyAccessor<Target>& candidate : accessors) {
		if (accessor == nullptr && std::strcmp(candidate.property, properties[match].name) == 0)
			accessor = &candidate;
	}
	if (accessor == nullptr)
		return false;

	BMessage reply(B_REPLY);
	status_t error = B_OK;
	if (message->what == B_GET_PROPERTY)
		accessor->get(target, &reply);
	else
		error = accessor->set(target, message);
	if (error != B_OK)
		reply.what = B_MESSAGE_NOT_UNDERSTOOD;
	reply.AddInt32("error", error);
	message->SendReply(&reply);
	return true;
}

} // namespace BPrivate

#endif // _PROPERTY_SCRIPTING_H
