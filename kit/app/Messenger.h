#ifndef _MESSENGER_H
#define _MESSENGER_H

// An address of a handler in a looper of this process. A messenger holds tokens, not pointers, so
// it stays safe to use after its target is gone: it then reports !IsValid() and sending fails with
// B_BAD_PORT_ID (looper gone) or B_BAD_HANDLER (handler gone or moved to another looper).

#include <OS.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	BMessenger();
	// The running application with this signature (case does not matter); team is ignored.
	BMessenger(const char* signature, team_id team = -1, status_t* result = NULL);
	// The handler in its looper; a NULL handler means the looper's preferred handler.
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	BMessenger(const BMessenger& other);
	~BMessenger();

	BMessenger& operator=(const BMessenger& other);
	bool operator==(const BMessenger& other) const;

	bool
	operator!=(const BMessenger& other) const
	{
		return !(*this == other);
	}

	bool operator<(const BMessenger& other) const;

	bool IsTargetLocal() const;
	// The target handler (NULL when the target is the preferred handler) and its looper.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;
	bool IsValid() const;

	team_id
	Team() const
	{
		return fTeam;
	}

	// Queues a copy of the message; replies go to replyTo (or to the application when NULL).
	// Never blocks: the timeout is kept for callers of the platform's interface.
	status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
	status_t SendMessage(
		BMessage* message, BHandler* replyTo = NULL, bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(
		BMessage* message, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT) const;

	// Sends and waits for the answer. B_TIMED_OUT when none came in replyTimeout; a reply of what
	// B_NO_REPLY when the target deleted the message unanswered. Sending synchronously to the
	// looper whose thread (or lock) the caller holds would never return: B_WOULD_BLOCK.
	status_t SendMessage(uint32 command, BMessage* reply) const;
	status_t SendMessage(BMessage* message, BMessage* reply,
		bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	// Tokens, for the flattened form of a message.
	int32
	_LooperToken() const
	{
		return fLooperToken;
	}

	int32
	_HandlerToken() const
	{
		return fHandlerToken;
	}

	void _SetTo(int32 looperToken, int32 handlerToken, team_id team);

private:
	int32 fLooperToken;
	int32 fHandlerToken;
	team_id fTeam;
};

#endif // _MESSENGER_H
