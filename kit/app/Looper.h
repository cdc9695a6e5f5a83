#ifndef _LOOPER_H
#define _LOOPER_H

// A message loop: one thread, a first-in first-out queue, and a recursive lock.
//
// Life cycle. A new looper is locked by the thread that constructs it, so it can be set up before
// anything runs; Run() starts the loop thread and releases that lock. While running, the loop
// thread holds the lock for each message it dispatches and for the MessageQueueEmptied() hook,
// and drops it between messages, so another thread's Lock() gets in between two messages.
// Quit() ends the loop and deletes the looper (see Quit).
//
// Ownership. PostMessage copies the message and never blocks. The loop deletes each message after
// dispatching it, unless the handler took it with DetachCurrentMessage().

#include <AppDefs.h>
#include <Handler.h>
#include <OS.h>
#include <SupportDefs.h>
#include <atomic>
#include <memory>
#include <vector>

class BList;
class BMessage;
class BMessageFilter;
class BMessageQueue;

namespace BPrivate {
class LooperPort;
}

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

class BLooper : public BHandler {
public:
	// capacity is accepted for the platform's interface; the queue has no limit.
	BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
		int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	// Call only through Quit(), or on a looper that never ran; the caller holds the lock.
	virtual ~BLooper();

	// Queues a copy for the looper itself.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	// Queues a copy for handler (NULL: the preferred handler, or the looper when there is none);
	// replies go to replyTo. B_MISMATCHED_VALUES when handler belongs to another looper,
	// B_BAD_PORT_ID once the looper has quit.
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

	// Default: B_QUIT_REQUESTED for the looper itself asks QuitRequested() and quits when it
	// agrees (answering a waiting sender with "result"); everything else goes to
	// handler->MessageReceived().
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

	// The message being dispatched; only on the loop thread.
	BMessage*
	CurrentMessage() const
	{
		return fCurrentMessage;
	}

	// The caller owns the current message from now on; the loop will not delete it.
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	BHandler*
	PreferredHandler() const
	{
		return fPreferred;
	}

	void SetPreferredHandler(BHandler* handler);

	// Starts the loop thread and releases the constructor's lock; returns the thread.
	virtual thread_id Run();
	// From the loop thread: the loop ends after the current message, then the looper is deleted.
	// From another thread (which must hold the lock; Quit takes it if not): the loop thread is
	// stopped and waited for, then the looper is deleted before Quit returns. Messages still
	// queued are deleted unhandled; their waiting senders get B_NO_REPLY.
	virtual void Quit();
	virtual bool QuitRequested();

	bool Lock();
	void Unlock();
	// B_TIMED_OUT when the lock stayed busy; B_BAD_VALUE when the looper is gone.
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;

	thread_id
	Thread() const
	{
		return fThread;
	}

	team_id Team() const;
	static BLooper* LooperForThread(thread_id thread);

	// Filters that run before the target handler's own, for every message of this looper.
	virtual void AddCommonFilter(BMessageFilter* filter);
	virtual bool RemoveCommonFilter(BMessageFilter* filter);
	virtual void SetCommonFilterList(BList* filters);

	BList*
	CommonFilterList() const
	{
		return fCommonFilters;
	}

	// Knows "Handler" (by index) and "Handlers"; otherwise as BHandler.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	// Messages waiting in the queue (not counting the one being dispatched).
	int32 CountQueuedMessages() const;
	// The queue itself: the loop takes one message at a time from it, so what a handler finds
	// there is everything not yet dispatched.
	BMessageQueue* MessageQueue() const;

protected:
	// Called on the loop thread, with the lock held, each time the loop has dispatched what was
	// queued and finds the queue empty, before it sleeps. A window repaints its invalid views here.
	// Not called once the looper is quitting. Default: nothing.
	virtual void MessageQueueEmptied();

	// True while Quit() is under way.
	bool
	IsQuitting() const
	{
		return fTerminating;
	}

private:
	friend class BApplication;
	friend class BMessenger;

	BLooper(const BLooper&) = delete;
	BLooper& operator=(const BLooper&) = delete;

	static status_t _LoopEntry(void* data);
	void _Loop();
	void _DispatchOne(BMessage* message);
	BHandler* _ResolveTarget(BMessage* message);
	BHandler* _ResolveSpecifiers(BHandler* target, BMessage* message);
	BHandler* _ApplyFilters(BList* filters, BMessage* message, BHandler* target);
	BHandler* _TopLevelFilter(BMessage* message, BHandler* target);
	void _HandleQuitRequest(BMessage* message);
	status_t _Post(BMessage* message, int32 targetToken, BHandler* replyTo);
	void _QuitFromOtherThread();

	// Runs on the loop thread as it starts, before the first message.
	virtual void
	_LoopStarting()
	{
	}

	// Runs on the loop thread as it leaves, unless the looper deleted itself.
	virtual void
	_LoopFinished()
	{
	}

	std::shared_ptr<BPrivate::LooperPort> fPort;
	std::unique_ptr<BMessageQueue> fQueue;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred;
	BList* fCommonFilters;
	BMessage* fCurrentMessage;
	// Read from other threads (a window list asking which windows run).
	std::atomic<thread_id> fThread;
	int32 fPriority;
	std::atomic<bool> fTerminating;
	// Quit() came on the loop thread, which then deletes the looper; otherwise the quitter does.
	bool fQuitOnLoopThread;
	// An application outlives its loop: main() deletes it after Run() returns.
	bool fDeleteOnQuit;
};

#endif // _LOOPER_H
