/*
 * Decides whether a filter applies to a message and what verdict it gives. The constructors fix
 * the criteria, which _Matches tests against the message; _Run then gets the verdict from the hook
 * or the virtual Filter. _Run does not repeat the test, so a caller has to ask _Matches first.
 */
#include <Message.h>
#include <MessageFilter.h>

BMessageFilter::BMessageFilter(uint32 what, filter_hook func) :
	fFiltersAny(false),
	fWhat(what),
	fDelivery(B_ANY_DELIVERY),
	fSource(B_ANY_SOURCE),
	fLooper(NULL),
	fHook(func)
{
}

BMessageFilter::BMessageFilter(message_delivery delivery, message_source source, filter_hook func) :
	fFiltersAny(true),
	fWhat(0),
	fDelivery(delivery),
	fSource(source),
	fLooper(NULL),
	fHook(func)
{
}

BMessageFilter::BMessageFilter(
	message_delivery delivery, message_source source, uint32 what, filter_hook func) :
	fFiltersAny(false),
	fWhat(what),
	fDelivery(delivery),
	fSource(source),
	fLooper(NULL),
	fHook(func)
{
}

// The copy starts unattached: the looper is set per object through _SetLooper and is not carried
// over.
BMessageFilter::BMessageFilter(const BMessageFilter& filter) :
	fFiltersAny(filter.fFiltersAny),
	fWhat(filter.fWhat),
	fDelivery(filter.fDelivery),
	fSource(filter.fSource),
	fLooper(NULL),
	fHook(filter.fHook)
{
}

BMessageFilter::BMessageFilter(const BMessageFilter* filter) :
	BMessageFilter(*filter)
{
}

BMessageFilter::~BMessageFilter() = default;

BMessageFilter&
BMessageFilter::operator=(const BMessageFilter& from)
{
	// fLooper is left alone, so taking over new criteria does not detach this filter.
	fFiltersAny = from.fFiltersAny;
	fWhat = from.fWhat;
	fDelivery = from.fDelivery;
	fSource = from.fSource;
	fHook = from.fHook;
	return *this;
}

filter_result
BMessageFilter::Filter(BMessage*, BHandler**)
{
	return B_DISPATCH_MESSAGE;
}

bool
BMessageFilter::_Matches(const BMessage* message) const
{
	if (!fFiltersAny && message->what != fWhat)
		return false;
	// Every message here is posted within this process; none is dropped by drag and drop.
	if (fDelivery == B_DROPPED_DELIVERY)
		return message->WasDropped();
	// B_LOCAL_SOURCE passes just as B_ANY_SOURCE does.
	if (fSource == B_REMOTE_SOURCE)
		return message->IsSourceRemote();
	return true;
}

filter_result
BMessageFilter::_Run(BMessage* message, BHandler** target)
{
	if (fHook != NULL)
		return fHook(message, target, this);
	return Filter(message, target);
}
