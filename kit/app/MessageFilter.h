#ifndef _MESSAGE_FILTER_H
#define _MESSAGE_FILTER_H

// A test a message passes before its handler sees it. A filter belongs to one handler (AddFilter)
// or to a looper as a common filter (AddCommonFilter), which runs before the handler's own.

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;
class BMessageFilter;

enum filter_result { B_SKIP_MESSAGE, B_DISPATCH_MESSAGE };

typedef filter_result (*filter_hook)(BMessage* message, BHandler** target, BMessageFilter* filter);

enum message_delivery { B_ANY_DELIVERY, B_DROPPED_DELIVERY, B_PROGRAMMED_DELIVERY };

enum message_source { B_ANY_SOURCE, B_REMOTE_SOURCE, B_LOCAL_SOURCE };

class BMessageFilter {
public:
	BMessageFilter(uint32 what, filter_hook func = NULL);
	BMessageFilter(message_delivery delivery, message_source source, filter_hook func = NULL);
	BMessageFilter(
		message_delivery delivery, message_source source, uint32 what, filter_hook func = NULL);
	BMessageFilter(const BMessageFilter& filter);
	BMessageFilter(const BMessageFilter* filter);
	virtual ~BMessageFilter();

	BMessageFilter& operator=(const BMessageFilter& from);

	// Called only when the filter's hook function is NULL. Setting *target to another handler of
	// the same looper retargets the message; setting it to NULL drops it.
	virtual filter_result Filter(BMessage* message, BHandler** target);

	message_delivery
	MessageDelivery() const
	{
		return fDelivery;
	}

	message_source
	MessageSource() const
	{
		return fSource;
	}

	uint32
	Command() const
	{
		return fWhat;
	}

	bool
	FiltersAnyCommand() const
	{
		return fFiltersAny;
	}

	BLooper*
	Looper() const
	{
		return fLooper;
	}

	// Kit use: whether this filter applies to the message, and running it.
	bool _Matches(const BMessage* message) const;
	filter_result _Run(BMessage* message, BHandler** target);

	void
	_SetLooper(BLooper* looper)
	{
		fLooper = looper;
	}

	filter_hook
	FilterFunction() const
	{
		return fHook;
	}

private:
	bool fFiltersAny;
	uint32 fWhat;
	message_delivery fDelivery;
	message_source fSource;
	BLooper* fLooper;
	filter_hook fHook;
};

#endif // _MESSAGE_FILTER_H
