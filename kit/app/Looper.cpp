/*
 * Runs a message loop on a thread of its own and hands each message to one of the looper's
 * handlers. Posting copies a message into the port, from which _Loop() takes one at a time, locks
 * the looper and lets _DispatchOne() find the target, resolve specifiers, run filters and
 * dispatch. The port is shared and also found through the registry, so the lock and queue can
 * outlast the looper itself. Handlers, filters and the preferred handler are meant to change only
 * under that lock. Quitting depends on the calling thread: the loop thread sets flags that _Loop()
 * acts on, while another thread waits for the loop to end.
 */
#include <AppDefs.h>
#include <List.h>
#include <Looper.h>
#include <LooperPort.h>
#include <Message.h>
#include <MessageFilter.h>
#include <MessagePrivate.h>
#include <MessageQueue.h>
#include <Messenger.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

using BPrivate::LooperPort;
using BPrivate::MessageAccess;

namespace {

// A retargeting filter could send a message round in circles; this many hops is plenty.
const int kMaxFilterHops = 16;

// Frees the filters as well as the list, since a BList does not own its items; NULL is accepted.
void
delete_filters(BList* filters)
{
	if (filters == NULL)
		return;
	for (int32 i = 0; i < filters->CountItems(); i++)
		delete static_cast<BMessageFilter*>(filters->ItemAt(i));
	delete filters;
}

} // namespace

BLooper::BLooper(const char* name, int32 priority, int32) :
	BHandler(name),
	fPreferred(NULL),
	fCommonFilters(NULL),
	fCurrentMessage(NULL),
	fThread(-1),
	fPriority(priority),
	fTerminating(false),
	fQuitOnLoopThread(false),
	fDeleteOnQuit(true)
{
	// BHandler's constructor has already assigned the token, so the port and the handler registry
	// use the same number.
	fPort = std::make_shared<LooperPort>(this, _Token());
	fQueue = std::make_unique<BMessageQueue>(fPort);
	BPrivate::registry::AddLooper(this, fPort);
	// The constructing thread may set the looper up before Run() lets the loop go.
	fPort->fLock.Acquire(B_INFINITE_TIMEOUT);
	// The looper is its own first handler, which makes it index 0 in HandlerAt() and in "Handler"
	// specifiers.
	AddHandler(this);
}

BLooper::~BLooper()
{
	if (fThread >= 0 && find_thread(NULL) != fThread && !fTerminating) {
		// Deleted while running: stop the loop first so it does not touch a dying object.
		std::fprintf(stderr, "BLooper \"%s\" deleted while running; use Quit()\n",
			Name() != NULL ? Name() : "");
		fTerminating = true;
		fPort->Close();
		// The loop thread needs the lock to get as far as its fTerminating check, so waiting for
		// it with the lock held would deadlock.
		int32 count = fPort->fLock.ReleaseAll();
		status_t ignored;
		wait_for_thread(fThread, &ignored);
		// The rest of the destructor runs with the lock held, at least once even if the caller had
		// not locked.
		fPort->fLock.Restore(count > 0 ? count : 1);
	}
	fPort->Close();
	fPort->Drain();
	BPrivate::registry::RemoveApplication(_Token());
	BPrivate::registry::RemoveLooper(this);

	// Handlers are detached, not deleted: the looper does not own them.
	for (BHandler* handler : fHandlers) {
		if (handler != this)
			handler->_SetLooper(NULL);
	}
	fHandlers.clear();
	_SetLooper(NULL);
	delete_filters(fCommonFilters);
	fCommonFilters = NULL;
	delete fCurrentMessage;
	fCurrentMessage = NULL;
	fPort->fLock.Kill();
}

status_t
BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	// Addressed to the looper itself. The overload with a NULL handler goes to the preferred
	// handler instead.
	return _Post(&message, _Token(), NULL);
}

status_t
BLooper::PostMessage(BMessage* message)
{
	return _Post(message, _Token(), NULL);
}

status_t
BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t
BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (handler == NULL)
		return _Post(message, BPrivate::kPreferredHandlerToken, replyTo);
	// A handler of another looper, or of none, is refused at once rather than dropped later at
	// dispatch.
	if (handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	return _Post(message, handler->_Token(), replyTo);
}

status_t
BLooper::_Post(BMessage* message, int32 targetToken, BHandler* replyTo)
{
	if (message == NULL)
		return B_BAD_VALUE;
	// The queue gets its own copy, so the caller keeps its message and may even have it on the
	// stack, as PostMessage(uint32) does.
	BMessage* copy = MessageAccess::CopyForDelivery(message);
	BMessenger replyMessenger;
	if (replyTo != NULL)
		replyMessenger = BMessenger(replyTo);
	MessageAccess::SetDelivery(copy, targetToken, replyTo != NULL ? &replyMessenger : NULL);
	return fPort->Push(copy);
}

void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Only a request aimed at the looper starts the quit procedure; one aimed at another handler
	// is an ordinary message to it.
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		_HandleQuitRequest(message);
		return;
	}
	handler->MessageReceived(message);
}

void
BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void
BLooper::_HandleQuitRequest(BMessage* message)
{
	bool quit = QuitRequested();
	// A waiting sender hears the answer either way; false means the looper stays.
	if (message->IsSourceWaiting()) {
		BMessage reply(B_REPLY);
		reply.AddBool("result", quit);
		message->SendReply(&reply);
	}
	if (quit)
		Quit();
}

BMessage*
BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	// With the field cleared, _DispatchOne() has nothing to delete and the message belongs to the
	// caller.
	fCurrentMessage = NULL;
	return message;
}

void
BLooper::AddHandler(BHandler* handler)
{
	if (handler == NULL)
		return;
	if (handler->Looper() == this)
		return;
	// A handler is not moved silently: it must first be removed from its current looper.
	if (handler->Looper() != NULL) {
		std::fprintf(stderr, "BLooper::AddHandler: handler \"%s\" already belongs to a looper\n",
			handler->Name() != NULL ? handler->Name() : "");
		return;
	}
	fHandlers.push_back(handler);
	handler->_SetLooper(this);
}

bool
BLooper::RemoveHandler(BHandler* handler)
{
	// The looper cannot be removed from itself, since it is the fallback target for messages.
	if (handler == NULL || handler == this || handler->Looper() != this)
		return false;
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (found == fHandlers.end())
		return false;
	fHandlers.erase(found);
	handler->_SetLooper(NULL);
	handler->SetNextHandler(NULL);
	// Messages for the preferred handler now go to the looper instead of a handler that has left.
	if (fPreferred == handler)
		fPreferred = NULL;
	return true;
}

int32
BLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

BHandler*
BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return NULL;
	return fHandlers[index];
}

int32
BLooper::IndexOf(BHandler* handler) const
{
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return found == fHandlers.end() ? -1 : static_cast<int32>(found - fHandlers.begin());
}

void
BLooper::SetPreferredHandler(BHandler* handler)
{
	if (handler != NULL && handler->Looper() != this)
		return;
	fPreferred = handler;
}

thread_id
BLooper::Run()
{
	if (fThread >= 0)
		return B_ALREADY_RUNNING;
	// A looper that has begun to quit cannot be started again.
	if (fTerminating)
		return B_BAD_VALUE;
	thread_id thread =
		spawn_thread(_LoopEntry, Name() != NULL ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	// Recorded before the thread is let go, because Quit() compares fThread with the calling
	// thread to tell whether it runs inside the loop.
	fThread = thread;
	BPrivate::registry::SetLooperThread(this, thread);
	status_t status = resume_thread(thread);
	if (status != B_OK) {
		fThread = -1;
		BPrivate::registry::SetLooperThread(this, -1);
		return status;
	}
	// Gives up the lock taken by the constructor. Only one level is released: if the caller locked
	// again, the loop waits to dispatch until that is undone too.
	if (fPort->fLock.IsHeldByCurrentThread())
		Unlock();
	return thread;
}

status_t
BLooper::_LoopEntry(void* data)
{
	static_cast<BLooper*>(data)->_Loop();
	return B_OK;
}

void
BLooper::_Loop()
{
	// Held locally: the looper may delete itself before the thread leaves.
	std::shared_ptr<LooperPort> port = fPort;
	bool deleteSelf = false;
	_LoopStarting();

	// One message at a time: the rest stays in the queue, where a handler can look for it.
	while (BMessage* message = port->TakeNext()) {
		if (port->fLock.Acquire(B_INFINITE_TIMEOUT) != B_OK) {
			delete message;
			continue;
		}
		// Another thread may have asked to quit while this one waited for the lock; the message is
		// then deleted undispatched.
		if (fTerminating) {
			port->fLock.Release();
			delete message;
			break;
		}
		_DispatchOne(message);
		if (fTerminating) {
			// Quit() came from a handler on this thread: keep the lock for the deletion.
			deleteSelf = fQuitOnLoopThread && fDeleteOnQuit;
			// Without deletion the object lives on, as with BApplication::Quit(), which sets only
			// fTerminating, so the lock must be given back.
			if (!deleteSelf)
				port->fLock.Release();
			break;
		}
		if (port->IsEmpty())
			MessageQueueEmptied();
		// MessageQueueEmptied() may itself have called Quit(), so the flags are checked again
		// while the lock is still held.
		if (fTerminating && fQuitOnLoopThread && fDeleteOnQuit) {
			deleteSelf = true;
			break;
		}
		port->fLock.Release();
		if (fTerminating)
			break;
	}

	port->Close();
	if (deleteSelf) {
		// Quit() on this thread: the looper is ours to delete, and we hold its lock.
		fThread = -1;
		// fThread is -1 by now, so the destructor does not take the loop for still running. No
		// member may be touched after this line, which is why _LoopFinished() is left out on this
		// path.
		delete this;
		return;
	}
	_LoopFinished();
}

void
BLooper::_DispatchOne(BMessage* message)
{
	// Kept in a field so that a handler can detach the message during dispatch. A NULL target from
	// any step below means the message is refused, already answered or passed on, and it is only
	// deleted.
	fCurrentMessage = message;
	BHandler* target = _ResolveTarget(message);
	if (target != NULL && message->HasSpecifiers())
		target = _ResolveSpecifiers(target, message);
	if (target != NULL)
		target = _TopLevelFilter(message, target);
	if (target != NULL)
		DispatchMessage(message, target);
	// A handler may have taken it, or replaced it.
	delete fCurrentMessage;
	fCurrentMessage = NULL;
}

BHandler*
BLooper::_ResolveTarget(BMessage* message)
{
	int32 token = MessageAccess::TargetToken(message);
	// A message without a target is treated like one for the preferred handler, and the looper
	// stands in when there is none.
	if (token == BPrivate::kPreferredHandlerToken || token == BPrivate::kNoToken)
		return fPreferred != NULL ? fPreferred : this;
	if (token == _Token())
		return this;
	BHandler* handler = BPrivate::registry::HandlerFor(token);
	// Only a handler that still belongs to us; it may have been removed since the post.
	if (handler == NULL || handler->Looper() != this)
		return NULL;
	return handler;
}

BHandler*
BLooper::_ResolveSpecifiers(BHandler* target, BMessage* message)
{
	// Each handler peels the specifiers it understands and names who resolves the rest.
	for (int hops = 0; hops < 64 && target != NULL; hops++) {
		int32 index;
		BMessage specifier;
		int32 form;
		const char* property = NULL;
		if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK)
			return target;
		BHandler* next = target->ResolveSpecifier(message, index, &specifier, form, property);
		// The handler has dealt with the message, by an error reply or by forwarding it.
		if (next == NULL)
			return NULL;
		if (next->Looper() != this) {
			// Belongs to another loop: hand the rest over there, with the sender's reply path.
			if (next->Looper() != NULL) {
				std::shared_ptr<LooperPort> other = BPrivate::registry::PortFor(next->Looper());
				if (other) {
					BMessage* forward = MessageAccess::CopyForDelivery(message);
					MessageAccess::Retarget(forward, next->_Token());
					other->Push(forward);
				}
			}
			// Even when the other looper's port is gone, this looper is done with the message.
			return NULL;
		}
		int32 after;
		message->GetCurrentSpecifier(&after);
		// For "InternalName" of "Handler" 1, the looper pops its specifier and returns handler 1,
		// which then returns itself without popping: same target, same index, so the walk ends.
		// For "Handler" 0 the looper returns itself, but the index has changed, so the walk goes
		// on.
		if (next == target && after == index)
			return target;
		target = next;
	}
	return target;
}

BHandler*
BLooper::_ApplyFilters(BList* filters, BMessage* message, BHandler* target)
{
	if (filters == NULL)
		return target;
	for (int32 i = 0; i < filters->CountItems() && target != NULL; i++) {
		auto* filter = static_cast<BMessageFilter*>(filters->ItemAt(i));
		if (!filter->_Matches(message))
			continue;
		// A filter may change the target in place; the filters after it in this list then see the
		// new one, and a NULL target ends the loop.
		if (filter->_Run(message, &target) == B_SKIP_MESSAGE)
			return NULL;
	}
	return target;
}

BHandler*
BLooper::_TopLevelFilter(BMessage* message, BHandler* target)
{
	// The common filters run once, before the target's own, and are not run again after a
	// retarget.
	target = _ApplyFilters(fCommonFilters, message, target);
	// Then the target's own filters; a retarget runs the new target's filters too.
	for (int hops = 0; target != NULL && hops < kMaxFilterHops; hops++) {
		// A filter may have named a handler outside this looper; the message is dropped, since
		// this looper's lock does not cover that handler.
		if (target->Looper() != this)
			return NULL;
		BHandler* next = _ApplyFilters(target->FilterList(), message, target);
		if (next == target || next == NULL)
			return next;
		target = next;
	}
	// Reached with a target only after 16 retargets in a row: the last one gets the message
	// without its own filters being run.
	return target;
}

void
BLooper::Quit()
{
	if (fThread < 0 || find_thread(NULL) == fThread) {
		if (fThread < 0) {
			// Never ran: nothing to stop.
			if (!IsLocked())
				Lock();
			// If the object is not deleted below, this flag makes a later Run() fail.
			fTerminating = true;
			if (fDeleteOnQuit)
				delete this;
			return;
		}
		// Only flags are set here, so the handler that called Quit() can finish on a live object;
		// _Loop() deletes the looper once the handler has returned.
		fQuitOnLoopThread = true;
		fTerminating = true;
		return;
	}
	_QuitFromOtherThread();
}

void
BLooper::_QuitFromOtherThread()
{
	// Lock() fails if the looper has already left the registry, and then there is nothing to stop.
	if (!IsLocked() && !Lock())
		return;
	fTerminating = true;
	fPort->Close();
	// Every level must go, or the loop thread could never take the lock and finish. A caller
	// holding it three deep gives up all three here and gets three back from Restore() below.
	int32 count = fPort->fLock.ReleaseAll();
	thread_id thread = fThread;
	status_t ignored;
	wait_for_thread(thread, &ignored);
	fThread = -1;
	fPort->fLock.Restore(count);
	if (fDeleteOnQuit)
		delete this;
}

bool
BLooper::QuitRequested()
{
	return true;
}

bool
BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

void
BLooper::Unlock()
{
	// Looked up in the registry, as in LockWithTimeout(), so that a looper already gone is
	// ignored.
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(this);
	if (!port)
		return;
	if (port->fLock.Release() != B_OK)
		std::fprintf(stderr, "BLooper::Unlock: \"%s\" is not locked by this thread\n",
			Name() != NULL ? Name() : "");
}

status_t
BLooper::LockWithTimeout(bigtime_t timeout)
{
	// Through the registry, so locking a looper that is already gone fails instead of crashing.
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(this);
	if (!port)
		return B_BAD_VALUE;
	return port->fLock.Acquire(timeout);
}

bool
BLooper::IsLocked() const
{
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(this);
	// True only when the calling thread holds the lock; a lock held by another thread gives false.
	return port && port->fLock.IsHeldByCurrentThread();
}

thread_id
BLooper::LockingThread() const
{
	return fPort->fLock.Owner();
}

int32
BLooper::CountLocks() const
{
	return fPort->fLock.Count();
}

int32
BLooper::CountLockRequests() const
{
	return fPort->fLock.Requests();
}

team_id
BLooper::Team() const
{
	return current_team();
}

BLooper*
BLooper::LooperForThread(thread_id thread)
{
	return BPrivate::registry::LooperForThread(thread);
}

void
BLooper::AddCommonFilter(BMessageFilter* filter)
{
	if (filter == NULL)
		return;
	if (fCommonFilters == NULL)
		fCommonFilters = new BList;
	// A common filter is tied to the looper itself, whichever handler a message is for.
	filter->_SetLooper(this);
	fCommonFilters->AddItem(filter);
}

bool
BLooper::RemoveCommonFilter(BMessageFilter* filter)
{
	if (fCommonFilters == NULL || !fCommonFilters->RemoveItem(filter))
		return false;
	filter->_SetLooper(NULL);
	return true;
}

void
BLooper::SetCommonFilterList(BList* filters)
{
	// The looper owns its common filters, so the old list goes together with its filters; NULL
	// just clears them.
	delete_filters(fCommonFilters);
	fCommonFilters = filters;
	if (fCommonFilters != NULL) {
		for (int32 i = 0; i < fCommonFilters->CountItems(); i++)
			static_cast<BMessageFilter*>(fCommonFilters->ItemAt(i))->_SetLooper(this);
	}
}

BHandler*
BLooper::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != NULL && std::strcmp(property, "Handler") == 0) {
		// Stays -1 for a missing index or another form of specifier, so HandlerAt() finds nothing
		// and the sender gets B_BAD_INDEX. Reverse indexes count from the end: with 3 handlers, 0
		// gives 3 - 1 - 0 = 2, the last one.
		int32 which = -1;
		if (what == B_INDEX_SPECIFIER)
			specifier->FindInt32("index", &which);
		else if (what == B_REVERSE_INDEX_SPECIFIER && specifier->FindInt32("index", &which) == B_OK)
			which = CountHandlers() - 1 - which;
		BHandler* handler = HandlerAt(which);
		if (handler != NULL) {
			// Popped so that the chosen handler sees the next specifier and not this one again.
			message->PopSpecifier();
			return handler;
		}
		BMessage reply(B_REPLY);
		reply.AddInt32("error", B_BAD_INDEX);
		message->SendReply(&reply);
		return NULL;
	}
	if (property != NULL && std::strcmp(property, "Handlers") == 0 && what == B_DIRECT_SPECIFIER)
		return this;
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t
BLooper::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	// Own suite first, then the base class's; for an application the list reads application,
	// looper, handler.
	status_t status = data->AddString("suites", "suite/vnd.Be-looper");
	if (status != B_OK)
		return status;
	return BHandler::GetSupportedSuites(data);
}

int32
BLooper::CountQueuedMessages() const
{
	return fPort->CountQueued();
}

BMessageQueue*
BLooper::MessageQueue() const
{
	// The looper keeps ownership; the pointer is good only while the looper exists.
	return fQueue.get();
}

// A hook for derived classes, called on the loop thread with the looper locked when a dispatched
// message leaves the port empty.
void
BLooper::MessageQueueEmptied()
{
}
