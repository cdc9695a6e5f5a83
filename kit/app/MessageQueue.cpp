/*
 * Lets a looper's handlers look into its queue by passing their calls on to the shared LooperPort,
 * which holds the messages; this object stores none itself.
 */
#include <LooperPort.h>
#include <Message.h>
#include <MessageQueue.h>

BMessageQueue::BMessageQueue(std::shared_ptr<BPrivate::LooperPort> port) :
	fPort(std::move(port))
{
}

BMessageQueue::~BMessageQueue() = default;

void
BMessageQueue::AddMessage(BMessage* message)
{
	if (message != NULL)
		fPort->Push(message);
}

void
BMessageQueue::RemoveMessage(BMessage* message)
{
	if (message != NULL)
		fPort->RemoveQueued(message);
}

int32
BMessageQueue::CountMessages() const
{
	return fPort->CountQueued();
}

bool
BMessageQueue::IsEmpty() const
{
	return fPort->IsEmpty();
}

BMessage*
BMessageQueue::FindMessage(int32 index) const
{
	return fPort->QueuedAt(index);
}

BMessage*
BMessageQueue::FindMessage(uint32 what, int32 index) const
{
	return fPort->FindQueued(what, index);
}

BMessage*
BMessageQueue::NextMessage()
{
	// The lock spans both the look and the removal, so no other thread can take the same message
	// in between.
	fPort->LockQueue();
	BMessage* message = fPort->QueuedAt(0);
	if (message != NULL)
		fPort->RemoveQueued(message);
	fPort->UnlockQueue();
	return message;
}

bool
BMessageQueue::Lock()
{
	fPort->LockQueue();
	return true;
}

void
BMessageQueue::Unlock()
{
	fPort->UnlockQueue();
}
