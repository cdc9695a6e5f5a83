/*
 * Combines a ticketed recursive lock, a closable message queue and process-wide lookup tables for
 * handlers, loopers and applications. Posting code looks up a port and pushes into it, and a loop
 * takes messages out one at a time. Lock and queue use separate mutexes, so a push does not wait
 * for a looper busy with a message. The tables share sLock, held just for the lookup, so it does
 * not protect a raw pointer after it is returned. At shutdown, Close stops Push and TakeNext,
 * Drain deletes what is left, and Kill fails the threads waiting for the lock.
 */
#include <Handler.h>
#include <Looper.h>
#include <LooperPort.h>
#include <Message.h>
#include <MessagePrivate.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <string>
#include <unordered_map>

namespace BPrivate {

// #pragma mark - LooperLock

status_t
LooperLock::Acquire(bigtime_t timeout)
{
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> lock(fLock);
	if (fDead)
		return B_BAD_VALUE;
	// Re-entry needs no ticket, so a holder can nest locks even while others are queued.
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	// The quick path needs a free lock and no outstanding ticket, or a newcomer would overtake a
	// waiter. It still uses up a ticket, because the final Release advances fServing by one for
	// the holder.
	if (fOwner < 0 && fServing == fNextTicket) {
		fNextTicket++;
		fOwner = self;
		fCount = 1;
		return B_OK;
	}
	// A timeout of zero or less makes this a try-lock: it fails before drawing a ticket, so there
	// is nothing to give up.
	if (timeout <= 0)
		return B_TIMED_OUT;

	uint64 ticket = fNextTicket++;
	auto ready = [&] { return fDead || (fServing == ticket && fOwner < 0); };
	bool got;
	if (timeout == B_INFINITE_TIMEOUT) {
		fChanged.wait(lock, ready);
		got = true;
	} else {
		auto when = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
		got = fChanged.wait_until(lock, when, ready);
	}
	if (fDead) {
		if (fServing == ticket) {
			fServing++;
			fChanged.notify_all();
		} else {
			fAbandoned.insert(ticket);
		}
		return B_BAD_VALUE;
	}
	if (!got) {
		// Give the turn up so the ones behind are not stuck behind us.
		fAbandoned.insert(ticket);
		return B_TIMED_OUT;
	}
	fOwner = self;
	fCount = 1;
	return B_OK;
}

status_t
LooperLock::Release()
{
	thread_id self = find_thread(NULL);
	std::lock_guard<std::mutex> guard(fLock);
	if (fOwner != self || fCount <= 0)
		return B_NOT_ALLOWED;
	if (--fCount > 0)
		return B_OK;
	// The turn passes to the next ticket whose owner still waits. With fServing at 5 and tickets 6
	// and 7 abandoned, fServing goes to 6, then 7, then 8, and both entries are erased. Without
	// the skipping, the lock would wait for a thread that has left.
	fOwner = -1;
	fServing++;
	while (!fAbandoned.empty() && *fAbandoned.begin() <= fServing) {
		if (*fAbandoned.begin() == fServing)
			fServing++;
		fAbandoned.erase(fAbandoned.begin());
	}
	// Each waiter checks for its own ticket, so all are woken; a single wake-up could reach a
	// thread whose turn it is not.
	fChanged.notify_all();
	return B_OK;
}

bool
LooperLock::IsHeldByCurrentThread()
{
	thread_id self = find_thread(NULL);
	std::lock_guard<std::mutex> guard(fLock);
	return fOwner == self;
}

thread_id
LooperLock::Owner()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fOwner;
}

int32
LooperLock::Count()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fCount;
}

int32
LooperLock::Requests()
{
	std::lock_guard<std::mutex> guard(fLock);
	// Tickets drawn but not yet finished, less those given up. With fNextTicket 8, fServing 5 and
	// one abandoned ticket this is 2; if the lock is held, one of them is the holder's, which
	// leaves 1 request.
	uint64 waiting = fNextTicket - fServing - fAbandoned.size();
	// The holder's own turn is not a request.
	if (fOwner >= 0 && waiting > 0)
		waiting--;
	return static_cast<int32>(waiting);
}

int32
LooperLock::ReleaseAll()
{
	int32 count;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fOwner != find_thread(NULL))
			return 0;
		count = fCount;
		// The depth is cut to one so that the single Release below frees the lock and passes the
		// turn on. A thread that does not hold the lock gets 0, which Restore treats as nothing to
		// do.
		fCount = 1;
	}
	Release();
	return count;
}

void
LooperLock::Restore(int32 count)
{
	if (count <= 0)
		return;
	// Queues like any other thread for a single level, then sets the saved depth directly. If the
	// looper died meanwhile, the lock stays untaken.
	if (Acquire(B_INFINITE_TIMEOUT) != B_OK)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	fCount = count;
}

void
LooperLock::Kill()
{
	std::lock_guard<std::mutex> guard(fLock);
	// Ownership is cleared whoever holds the lock, so a later Release by the former holder returns
	// B_NOT_ALLOWED.
	fDead = true;
	fOwner = -1;
	fCount = 0;
	fChanged.notify_all();
}

// #pragma mark - LooperPort

LooperPort::~LooperPort()
{
	Drain();
}

status_t
LooperPort::Push(BMessage* message)
{
	bool wake;
	{
		std::lock_guard<std::recursive_mutex> guard(fQueueLock);
		if (fClosed) {
			// Outside the lock: deleting may answer a waiting sender.
			wake = false;
		} else {
			fQueue.push_back(message);
			fQueued.store(fQueue.size(), std::memory_order_relaxed);
			// Read under the lock together with the insertion, so a loop about to sleep either
			// sees the new message or is seen waiting.
			wake = fWaiting;
			message = NULL;
		}
	}
	if (message != NULL) {
		delete message;
		return B_BAD_PORT_ID;
	}
	if (wake)
		fArrived.notify_one();
	return B_OK;
}

BMessage*
LooperPort::TakeNext()
{
	std::unique_lock<std::recursive_mutex> lock(fQueueLock);
	// The loop guards against spurious wake-ups. The wait gives back one level of the recursive
	// lock, so a caller still inside LockQueue() would keep Push out and sleep on.
	while (fQueue.empty() && !fClosed) {
		fWaiting = true;
		fArrived.wait(lock);
		fWaiting = false;
	}
	// Closing wins over queued messages: they stay in the queue for Drain().
	if (fClosed)
		return NULL;
	BMessage* message = fQueue.front();
	fQueue.pop_front();
	fQueued.store(fQueue.size(), std::memory_order_relaxed);
	return message;
}

void
LooperPort::LockQueue()
{
	fQueueLock.lock();
}

void
LooperPort::UnlockQueue()
{
	fQueueLock.unlock();
}

BMessage*
LooperPort::QueuedAt(int32 index)
{
	std::lock_guard<std::recursive_mutex> guard(fQueueLock);
	if (index < 0 || index >= static_cast<int32>(fQueue.size()))
		return NULL;
	return fQueue[index];
}

BMessage*
LooperPort::FindQueued(uint32 what, int32 index)
{
	std::lock_guard<std::recursive_mutex> guard(fQueueLock);
	for (BMessage* message : fQueue) {
		// The index counts matches only, so index 1 gives the second message with this code. The
		// message stays queued.
		if (message->what == what && index-- == 0)
			return message;
	}
	return NULL;
}

bool
LooperPort::RemoveQueued(BMessage* message)
{
	std::lock_guard<std::recursive_mutex> guard(fQueueLock);
	auto found = std::find(fQueue.begin(), fQueue.end(), message);
	if (found == fQueue.end())
		return false;
	// The message is unlinked but not deleted; it now belongs to the caller.
	fQueue.erase(found);
	fQueued.store(fQueue.size(), std::memory_order_relaxed);
	return true;
}

bool
LooperPort::IsEmpty()
{
	// Read without the queue's lock: the loop asks after every message.
	return fQueued.load(std::memory_order_relaxed) == 0;
}

int32
LooperPort::CountQueued()
{
	std::lock_guard<std::recursive_mutex> guard(fQueueLock);
	return static_cast<int32>(fQueue.size());
}

void
LooperPort::Close()
{
	{
		std::lock_guard<std::recursive_mutex> guard(fQueueLock);
		fClosed = true;
	}
	fArrived.notify_all();
}

bool
LooperPort::IsClosed()
{
	std::lock_guard<std::recursive_mutex> guard(fQueueLock);
	return fClosed;
}

void
LooperPort::Drain()
{
	std::deque<BMessage*> left;
	{
		std::lock_guard<std::recursive_mutex> guard(fQueueLock);
		// The queue is emptied under the lock but the messages are deleted outside it, since
		// deleting one may answer a waiting sender.
		left.swap(fQueue);
		fQueued.store(0, std::memory_order_relaxed);
	}
	for (BMessage* message : left)
		delete message;
}

// #pragma mark - registry

namespace registry {

namespace {

// Ties a handler to the token of its looper, so membership can be checked without touching the
// handler object, which may be gone.
struct HandlerEntry {
	BHandler* handler;
	int32 looperToken;
};

// Never destroyed: a loop thread still finishing while the process exits may look itself up.
std::mutex& sLock = *new std::mutex;
int32 sNextToken = 1;
std::unordered_map<int32, HandlerEntry>& sHandlers = *new std::unordered_map<int32, HandlerEntry>;
std::unordered_map<int32, std::shared_ptr<LooperPort>>& sPortsByToken =
	*new std::unordered_map<int32, std::shared_ptr<LooperPort>>;
std::unordered_map<const BLooper*, std::shared_ptr<LooperPort>>& sPortsByLooper =
	*new std::unordered_map<const BLooper*, std::shared_ptr<LooperPort>>;
std::unordered_map<thread_id, BLooper*>& sLoopersByThread =
	*new std::unordered_map<thread_id, BLooper*>;
std::map<std::string, int32>& sApplications = *new std::map<std::string, int32>;

std::string
lowercase(const char* text)
{
	std::string result(text);
	std::transform(result.begin(), result.end(), result.begin(),
		[](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return result;
}

// Called with sLock held.
void
forget_threads_of(const BLooper* looper)
{
	// Searches by value because the table is keyed by thread; erase returns the next valid
	// iterator.
	for (auto it = sLoopersByThread.begin(); it != sLoopersByThread.end();) {
		if (it->second == looper)
			it = sLoopersByThread.erase(it);
		else
			++it;
	}
}

} // namespace

int32
AddHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(sLock);
	// Tokens count up and are not handed out again on removal, so an old token does not lead to a
	// newer handler.
	int32 token = sNextToken++;
	sHandlers[token] = { handler, kNoToken };
	return token;
}

void
RemoveHandler(int32 token)
{
	std::lock_guard<std::mutex> guard(sLock);
	sHandlers.erase(token);
}

void
SetHandlerLooper(int32 handlerToken, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sHandlers.find(handlerToken);
	if (found != sHandlers.end())
		found->second.looperToken = looperToken;
}

BHandler*
HandlerFor(int32 token)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sHandlers.find(token);
	return found == sHandlers.end() ? NULL : found->second.handler;
}

bool
HandlerBelongsTo(int32 handlerToken, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sHandlers.find(handlerToken);
	return found != sHandlers.end() && found->second.looperToken == looperToken;
}

void
AddLooper(BLooper* looper, std::shared_ptr<LooperPort> port)
{
	std::lock_guard<std::mutex> guard(sLock);
	sPortsByToken[port->Token()] = port;
	sPortsByLooper[looper] = port;
}

void
RemoveLooper(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sPortsByLooper.find(looper);
	if (found != sPortsByLooper.end()) {
		// The token is read from the port in the second table, so this erase has to come before
		// that entry goes.
		sPortsByToken.erase(found->second->Token());
		sPortsByLooper.erase(found);
	}
	forget_threads_of(looper);
}

std::shared_ptr<LooperPort>
PortFor(int32 looperToken)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sPortsByToken.find(looperToken);
	return found == sPortsByToken.end() ? nullptr : found->second;
}

std::shared_ptr<LooperPort>
PortFor(const BLooper* looper)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sPortsByLooper.find(looper);
	return found == sPortsByLooper.end() ? nullptr : found->second;
}

void
SetLooperThread(BLooper* looper, thread_id thread)
{
	std::lock_guard<std::mutex> guard(sLock);
	// A negative thread means the looper no longer runs, and its thread entries are dropped.
	if (thread < 0) {
		forget_threads_of(looper);
		return;
	}
	sLoopersByThread[thread] = looper;
}

BLooper*
LooperForThread(thread_id thread)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sLoopersByThread.find(thread);
	return found == sLoopersByThread.end() ? NULL : found->second;
}

status_t
AddApplication(const char* signature, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(sLock);
	// Signatures are compared in lower case, so two that differ only in case count as the same
	// application, and the second gets B_ALREADY_RUNNING.
	std::string key = lowercase(signature);
	if (sApplications.count(key) != 0)
		return B_ALREADY_RUNNING;
	sApplications[key] = looperToken;
	return B_OK;
}

void
RemoveApplication(int32 looperToken)
{
	std::lock_guard<std::mutex> guard(sLock);
	for (auto it = sApplications.begin(); it != sApplications.end();) {
		if (it->second == looperToken)
			it = sApplications.erase(it);
		else
			++it;
	}
}

int32
ApplicationToken(const char* signature)
{
	if (signature == NULL)
		return kNoToken;
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sApplications.find(lowercase(signature));
	return found == sApplications.end() ? kNoToken : found->second;
}

std::vector<int32>
ApplicationTokens()
{
	std::lock_guard<std::mutex> guard(sLock);
	std::vector<int32> tokens;
	for (const auto& [signature, token] : sApplications)
		tokens.push_back(token);
	return tokens;
}

} // namespace registry

} // namespace BPrivate
