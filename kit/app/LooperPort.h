#ifndef _LOOPER_PORT_H
#define _LOOPER_PORT_H

// The shared half of a looper: its queue and its lock. Messengers and lockers hold the port, not
// the looper, so a looper can quit and be deleted while others still point at it: they then find
// the port closed (sending fails) or the lock dead (locking fails).

#include <OS.h>
#include <SupportDefs.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {

// A recursive lock taken in arrival order, so a thread waiting to lock a busy looper gets in
// between two messages instead of being overtaken by the loop forever.
class LooperLock {
public:
	status_t Acquire(bigtime_t timeout);
	status_t Release();
	bool IsHeldByCurrentThread();
	thread_id Owner();
	int32 Count();
	int32 Requests();
	// Gives the lock up completely and returns how deep it was held.
	int32 ReleaseAll();
	void Restore(int32 count);
	// Fails every waiter and every later Acquire; the looper is gone.
	void Kill();

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	thread_id fOwner = -1;
	int32 fCount = 0;
	uint64 fNextTicket = 0;
	uint64 fServing = 0;
	std::set<uint64> fAbandoned;
	bool fDead = false;
};

class LooperPort {
public:
	LooperPort(BLooper* looper, int32 token) :
		fLooper(looper),
		fToken(token)
	{
	}

	~LooperPort();

	// Takes the message; B_BAD_PORT_ID (and the message is deleted) when closed.
	status_t Push(BMessage* message);
	// Waits for the next message and takes it out; NULL once the port is closed.
	BMessage* TakeNext();
	bool IsEmpty();
	int32 CountQueued();

	// The queue as BMessageQueue shows it. The lock is recursive and the same one Push takes, so
	// while a looper holds it nothing arrives or leaves behind its back.
	void LockQueue();
	void UnlockQueue();
	// With the queue locked: the message at an index, the first one with a code, or removal.
	BMessage* QueuedAt(int32 index);
	BMessage* FindQueued(uint32 what, int32 index);
	bool RemoveQueued(BMessage* message);
	void Close();
	bool IsClosed();
	// Deletes what is still queued (waiting senders get B_NO_REPLY).
	void Drain();

	BLooper*
	Looper() const
	{
		return fLooper;
	}

	int32
	Token() const
	{
		return fToken;
	}

	LooperLock fLock;

private:
	std::recursive_mutex fQueueLock;
	std::condition_variable_any fArrived;
	std::deque<BMessage*> fQueue;
	// fQueue's size, kept under the lock and readable without it.
	std::atomic<size_t> fQueued { 0 };
	bool fClosed = false;
	bool fWaiting = false;
	BLooper* fLooper;
	int32 fToken;
};

// The process's directory of handlers, loopers and running applications.
namespace registry {

int32 AddHandler(BHandler* handler);
void RemoveHandler(int32 token);
void SetHandlerLooper(int32 handlerToken, int32 looperToken);
// The handler behind a token, if it still exists; only valid while its looper is locked.
BHandler* HandlerFor(int32 token);

void AddLooper(BLooper* looper, std::shared_ptr<LooperPort> port);
void RemoveLooper(BLooper* looper);
std::shared_ptr<LooperPort> PortFor(int32 looperToken);
std::shared_ptr<LooperPort> PortFor(const BLooper* looper);
void SetLooperThread(BLooper* looper, thread_id thread);
BLooper* LooperForThread(thread_id thread);

status_t AddApplication(const char* signature, int32 looperToken);
void RemoveApplication(int32 looperToken);
int32 ApplicationToken(const char* signature);
std::vector<int32> ApplicationTokens();

// Checks under the registry lock that the handler token belongs to that looper's token.
bool HandlerBelongsTo(int32 handlerToken, int32 looperToken);

} // namespace registry

} // namespace BPrivate

#endif // _LOOPER_PORT_H
