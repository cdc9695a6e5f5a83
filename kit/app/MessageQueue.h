#ifndef _MESSAGE_QUEUE_H
#define _MESSAGE_QUEUE_H

// A looper's queue as its handlers may look into it (BLooper::MessageQueue()): a window's
// tracking loop takes its mouse moves and the release out of it while it runs. Messages found
// here stay the queue's unless removed; they are valid while the queue is locked.

#include <SupportDefs.h>
#include <memory>

class BMessage;

namespace BPrivate {
class LooperPort;
}

class BMessageQueue {
public:
	explicit BMessageQueue(std::shared_ptr<BPrivate::LooperPort> port);
	~BMessageQueue();

	BMessageQueue(const BMessageQueue&) = delete;
	BMessageQueue& operator=(const BMessageQueue&) = delete;

	// Takes the message; it arrives last.
	void AddMessage(BMessage* message);
	// Takes the message out without deleting it; the caller owns it.
	void RemoveMessage(BMessage* message);
	int32 CountMessages() const;
	bool IsEmpty() const;
	BMessage* FindMessage(int32 index) const;
	BMessage* FindMessage(uint32 what, int32 index = 0) const;
	// The first message, taken out; the caller owns it. NULL when empty.
	BMessage* NextMessage();

	// Nothing is added or taken while the queue is locked (recursive).
	bool Lock();
	void Unlock();

private:
	std::shared_ptr<BPrivate::LooperPort> fPort;
};

#endif // _MESSAGE_QUEUE_H
