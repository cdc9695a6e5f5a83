#ifndef _MESSAGE_RUNNER_H
#define _MESSAGE_RUNNER_H

// Sends a copy of a message to a target every interval, count times (or until deleted when count
// is negative). One thread of the kit's serves every runner of the process. Once the destructor
// has returned nothing more is sent; a target that is gone simply gets nothing.

#include <Message.h>
#include <Messenger.h>
#include <SupportDefs.h>

class BMessageRunner {
public:
	BMessageRunner(
		BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count = -1,
		BMessenger replyTo = BMessenger());
	virtual ~BMessageRunner();

	// B_OK when running; B_BAD_VALUE for a missing message or an interval that is not positive.
	status_t InitCheck() const;

	// A new interval or count starts counting from now.
	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	status_t GetInfo(bigtime_t* interval, int32* count) const;

	// Sends without a runner to keep (count times, then forgets it).
	static status_t StartSending(
		BMessenger target, const BMessage* message, bigtime_t interval, int32 count);

private:
	BMessageRunner(const BMessageRunner&) = delete;
	BMessageRunner& operator=(const BMessageRunner&) = delete;

	void _Init(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
		BMessenger replyTo);

	int32 fToken;
	status_t fStatus;
};

#endif // _MESSAGE_RUNNER_H
