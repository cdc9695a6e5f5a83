#ifndef _MESSAGE_PRIVATE_H
#define _MESSAGE_PRIVATE_H

// Kit-internal access to a message's delivery state, and the rendezvous of a synchronous send.

#include <Message.h>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace BPrivate {

// Token meaning "the looper's preferred handler".
const int32 kPreferredHandlerToken = -2;
const int32 kNoToken = -1;

// Where the answer to a synchronous send is handed over. The first answer wins.
class ReplySlot {
public:
	~ReplySlot() { delete fReply; }

	// Takes the reply; false (and the reply is deleted) when an answer was already given.
	bool Fulfill(BMessage* reply);
	bool IsDone();
	// B_OK with the reply moved out, or B_TIMED_OUT; deadline in system_time, may be infinite.
	status_t Wait(bigtime_t deadline, BMessage** reply);

private:
	std::mutex fLock;
	std::condition_variable fDone;
	bool fAnswered = false;
	BMessage* fReply = NULL;
};

// Held by every copy of a message the sender waits for; when the last copy goes unanswered the
// sender gets B_NO_REPLY instead of waiting in vain.
struct ReplyObligation {
	explicit ReplyObligation(std::shared_ptr<ReplySlot> slot) :
		fSlot(std::move(slot))
	{
	}

	~ReplyObligation();

	std::shared_ptr<ReplySlot> fSlot;
};

class MessageAccess {
public:
	// The copy the kit queues: it keeps a waiting sender waiting, as the original did.
	static BMessage*
	CopyForDelivery(const BMessage* original)
	{
		BMessage* copy = new BMessage(*original);
		copy->fObligation = original->_Obligation();
		copy->fWeakObligation.reset();
		return copy;
	}

	static int32
	TargetToken(const BMessage* message)
	{
		return message->fTargetToken;
	}

	static void
	SetDelivery(BMessage* message, int32 targetToken, const BMessenger* replyTo)
	{
		message->fTargetToken = targetToken;
		message->fWasDelivered = true;
		message->fHasReplyTarget = replyTo != NULL && replyTo->IsValid();
		message->fReplyTarget = message->fHasReplyTarget ? *replyTo : BMessenger();
	}

	// Makes the message one whose sender waits on slot; the reply goes nowhere else.
	static void
	SetWaiting(BMessage* message, std::shared_ptr<ReplySlot> slot)
	{
		message->fObligation = std::make_shared<ReplyObligation>(std::move(slot));
		message->fWeakObligation.reset();
		message->fHasReplyTarget = false;
		message->fReplyTarget = BMessenger();
	}

	static void
	Retarget(BMessage* message, int32 targetToken)
	{
		message->fTargetToken = targetToken;
	}

	static void MarkReply(BMessage* reply, const BMessage* original);
};

} // namespace BPrivate

#endif // _MESSAGE_PRIVATE_H
