#ifndef _INVOKER_H
#define _INVOKER_H

// Something that sends a preset message to a target when invoked: the model of every control and
// menu item.

#include <AppDefs.h>
#include <Messenger.h>
#include <OS.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	// Takes the message.
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	// Takes the message and deletes the previous one.
	virtual status_t SetMessage(BMessage* message);

	BMessage*
	Message() const
	{
		return fMessage;
	}

	uint32 Command() const;

	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	virtual status_t SetTarget(BMessenger messenger);

	bool
	IsTargetLocal() const
	{
		return fMessenger.IsTargetLocal();
	}

	BHandler* Target(BLooper** looper = NULL) const;

	BMessenger
	Messenger() const
	{
		return fMessenger;
	}

	virtual status_t SetHandlerForReply(BHandler* handler);

	BHandler*
	HandlerForReply() const
	{
		return fReplyTo;
	}

	// Sends a copy of message (or of the preset message when NULL) with "when" (int64 system
	// time) and "source" (pointer to this invoker) added. B_BAD_VALUE when there is no message.
	virtual status_t Invoke(BMessage* message = NULL);
	status_t InvokeNotify(BMessage* message, uint32 kind = B_CONTROL_INVOKED);
	status_t SetTimeout(bigtime_t timeout);

	bigtime_t
	Timeout() const
	{
		return fTimeout;
	}

private:
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	BMessage* fMessage;
	BMessenger fMessenger;
	BHandler* fReplyTo;
	bigtime_t fTimeout;
};

#endif // _INVOKER_H
