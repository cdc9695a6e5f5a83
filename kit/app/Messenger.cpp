/*
 * Turns a looper token and a handler token into a live target, looked up in the registry on each
 * use, so a messenger never owns what it addresses. Constructors only fill in the tokens, and a
 * failed one leaves them at kNoToken. The sending overloads meet in deliver(), which checks the
 * target, copies the message and pushes the copy on the looper's port. The synchronous form adds a
 * ReplySlot to that copy and waits on it.
 */
#include <Handler.h>
#include <Looper.h>
#include <LooperPort.h>
#include <Message.h>
#include <MessagePrivate.h>
#include <Messenger.h>

using BPrivate::kNoToken;
using BPrivate::kPreferredHandlerToken;
using BPrivate::LooperPort;
using BPrivate::MessageAccess;

BMessenger::BMessenger() :
	fLooperToken(kNoToken),
	fHandlerToken(kNoToken),
	fTeam(-1)
{
}

BMessenger::BMessenger(const char* signature, team_id, status_t* result) :
	BMessenger()
{
	int32 token = BPrivate::registry::ApplicationToken(signature);
	// A signature still listed whose looper has no port left counts as not running, so the tokens
	// stay unset and result gets B_BAD_VALUE.
	if (token != kNoToken && BPrivate::registry::PortFor(token)) {
		fLooperToken = token;
		fHandlerToken = kPreferredHandlerToken;
		fTeam = current_team();
	}
	if (result != NULL)
		*result = fLooperToken != kNoToken ? B_OK : B_BAD_VALUE;
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) :
	BMessenger()
{
	status_t status = B_OK;
	if (handler != NULL) {
		BLooper* owner = handler->Looper();
		// A handler that has no looper, or belongs to another than the one given, cannot be
		// addressed: a mismatch leaves both tokens at kNoToken and the team at -1.
		if (owner == NULL || (looper != NULL && looper != owner))
			status = B_MISMATCHED_VALUES;
		else {
			fLooperToken = owner->_Token();
			fHandlerToken = handler->_Token();
		}
	} else if (looper != NULL) {
		fLooperToken = looper->_Token();
		fHandlerToken = kPreferredHandlerToken;
	} else {
		status = B_BAD_VALUE;
	}
	if (status == B_OK)
		fTeam = current_team();
	if (result != NULL)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;

BMessenger::~BMessenger() = default;

BMessenger& BMessenger::operator=(const BMessenger& other) = default;

bool
BMessenger::operator==(const BMessenger& other) const
{
	// The team is left out, as in operator<, so both agree on which messengers are equal.
	return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}

bool
BMessenger::operator<(const BMessenger& other) const
{
	if (fLooperToken != other.fLooperToken)
		return fLooperToken < other.fLooperToken;
	return fHandlerToken < other.fHandlerToken;
}

void
BMessenger::_SetTo(int32 looperToken, int32 handlerToken, team_id team)
{
	fLooperToken = looperToken;
	fHandlerToken = handlerToken;
	fTeam = team;
}

// Tells only that a looper token was set; it stays true after the looper is gone, unlike
// IsValid().
bool
BMessenger::IsTargetLocal() const
{
	// Every target lives in this process.
	return fLooperToken != kNoToken;
}

BHandler*
BMessenger::Target(BLooper** looper) const
{
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(fLooperToken);
	if (looper != NULL)
		*looper = port && !port->IsClosed() ? port->Looper() : NULL;
	if (!port || port->IsClosed() || fHandlerToken == kPreferredHandlerToken)
		return NULL;
	if (fHandlerToken == fLooperToken)
		return port->Looper();
	if (!BPrivate::registry::HandlerBelongsTo(fHandlerToken, fLooperToken))
		return NULL;
	return BPrivate::registry::HandlerFor(fHandlerToken);
}

bool
BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	// Holding the port by shared_ptr keeps its lock alive during the wait, even if the looper is
	// unregistered meanwhile.
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(fLooperToken);
	if (!port)
		return B_BAD_PORT_ID;
	status_t status = port->fLock.Acquire(timeout);
	if (status != B_OK)
		return status == B_BAD_VALUE ? B_BAD_PORT_ID : status;
	// Still registered once we hold the lock: the looper cannot be deleted under us now.
	if (!BPrivate::registry::PortFor(fLooperToken)) {
		// Only B_OK leaves the lock with the caller, so it is given back before failing.
		port->fLock.Release();
		return B_BAD_PORT_ID;
	}
	return B_OK;
}

bool
BMessenger::IsValid() const
{
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(fLooperToken);
	if (!port || port->IsClosed())
		return false;
	if (fHandlerToken == kPreferredHandlerToken || fHandlerToken == fLooperToken)
		return true;
	return BPrivate::registry::HandlerBelongsTo(fHandlerToken, fLooperToken);
}

namespace {

// Queues a copy of message for the messenger's target. With slot, the sender waits on it.
status_t
deliver(int32 looperToken, int32 handlerToken, BMessage* message, const BMessenger* replyTo,
	std::shared_ptr<BPrivate::ReplySlot> slot)
{
	if (message == NULL)
		return B_BAD_VALUE;
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(looperToken);
	if (!port || port->IsClosed())
		return B_BAD_PORT_ID;
	if (handlerToken != kPreferredHandlerToken && handlerToken != looperToken
		&& !BPrivate::registry::HandlerBelongsTo(handlerToken, looperToken))
		return B_BAD_HANDLER;
	// The caller keeps its message; the copy goes to the port and is not touched here again,
	// whatever Push() returns.
	BMessage* copy = MessageAccess::CopyForDelivery(message);
	MessageAccess::SetDelivery(copy, handlerToken, replyTo);
	if (slot)
		MessageAccess::SetWaiting(copy, std::move(slot));
	return port->Push(copy);
}

} // namespace

status_t
BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t
BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t) const
{
	BMessenger replyMessenger;
	// A messenger made from a handler without a looper is invalid, yet is still passed on as the
	// reply target; only a NULL replyTo passes none.
	if (replyTo != NULL)
		replyMessenger = BMessenger(replyTo);
	return deliver(
		fLooperToken, fHandlerToken, message, replyTo != NULL ? &replyMessenger : NULL, nullptr);
}

status_t
BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t) const
{
	return deliver(fLooperToken, fHandlerToken, message, &replyTo, nullptr);
}

status_t
BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}

status_t
BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t, bigtime_t replyTimeout) const
{
	if (message == NULL || reply == NULL)
		return B_BAD_VALUE;
	std::shared_ptr<LooperPort> port = BPrivate::registry::PortFor(fLooperToken);
	if (!port || port->IsClosed())
		return B_BAD_PORT_ID;
	// The target could only answer after we return: waiting would never end.
	if (BPrivate::registry::LooperForThread(find_thread(NULL)) == port->Looper()
		|| port->fLock.IsHeldByCurrentThread())
		return B_WOULD_BLOCK;

	bigtime_t deadline = B_INFINITE_TIMEOUT;
	if (replyTimeout != B_INFINITE_TIMEOUT) {
		bigtime_t now = system_time();
		// Comparing with what is left below B_INFINITE_TIMEOUT keeps the sum from overflowing. At
		// now 5000000, a timeout of 2000000 gives the deadline 7000000, and a negative one gives
		// 5000000, which has already come.
		deadline = replyTimeout > B_INFINITE_TIMEOUT - now
			? B_INFINITE_TIMEOUT
			: now + (replyTimeout > 0 ? replyTimeout : 0);
	}
	// Shared with the queued copy, so the slot does not depend on this call, which may time out
	// and return before an answer comes.
	auto slot = std::make_shared<BPrivate::ReplySlot>();
	status_t status = deliver(fLooperToken, fHandlerToken, message, NULL, slot);
	if (status != B_OK)
		return status;
	BMessage* answer = NULL;
	status = slot->Wait(deadline, &answer);
	if (status != B_OK)
		return status;
	*reply = *answer;
	delete answer;
	return B_OK;
}
