/*
 * Gives an object a name, an identity number and a place in a looper, and the default way to
 * answer or pass on messages. The constructors share _Init(), which registers the handler and
 * keeps the token that messages are addressed by; the looper turns that token back into a pointer
 * at dispatch. MessageReceived() answers a few scripting requests itself and otherwise walks the
 * chain of next handlers. The looper pointer is written by _SetLooper(), which the looper calls as
 * it adds or removes the handler, and the filters are told of the change as well.
 */
#include <AppDefs.h>
#include <Handler.h>
#include <List.h>
#include <Looper.h>
#include <LooperPort.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Deeper than any view hierarchy a window holds.
const int kMaxPassDepth = 256;

} // namespace

BHandler::BHandler(const char* name)
{
	_Init(name);
}

BHandler::BHandler(BMessage* archive) :
	BArchivable(archive)
{
	const char* name = NULL;
	// The name stays NULL without an archive or a "_name" string; _Init() accepts that and leaves
	// the handler unnamed.
	if (archive != NULL)
		archive->FindString("_name", &name);
	_Init(name);
}

void
BHandler::_Init(const char* name)
{
	fName = name != NULL ? strdup(name) : NULL;
	fLooper = NULL;
	fNextHandler = NULL;
	fFilters = NULL;
	fToken = BPrivate::registry::AddHandler(this);
}

BHandler::~BHandler()
{
	// A looper is a handler of its own and must not remove itself here. For others,
	// RemoveHandler() also clears the looper's preferred handler if it was this one.
	if (fLooper != NULL && fLooper != this)
		fLooper->RemoveHandler(this);
	BPrivate::registry::RemoveHandler(fToken);
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			delete static_cast<BMessageFilter*>(fFilters->ItemAt(i));
		delete fFilters;
	}
	std::free(fName);
}

BArchivable*
BHandler::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BHandler"))
		return NULL;
	return new BHandler(archive);
}

status_t
BHandler::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	// An unnamed handler writes no "_name", so it comes back unnamed rather than with an empty
	// name.
	if (status == B_OK && fName != NULL)
		status = into->AddString("_name", fName);
	return status;
}

void
BHandler::MessageReceived(BMessage* message)
{
	// GetSupportedSuites() is virtual: a derived class adds its own suite and then calls its base,
	// so one reply lists them all.
	if (message->what == B_GET_SUPPORTED_SUITES) {
		BMessage reply(B_REPLY);
		GetSupportedSuites(&reply);
		reply.AddInt32("error", B_OK);
		message->SendReply(&reply);
		return;
	}
	if (message->what == B_GET_PROPERTY && message->HasSpecifiers()) {
		int32 index;
		BMessage specifier;
		int32 form;
		const char* property = NULL;
		if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK
			&& property != NULL) {
			BMessage reply(B_REPLY);
			bool known = true;
			if (std::strcmp(property, "Suites") == 0)
				GetSupportedSuites(&reply);
			else if (std::strcmp(property, "Messenger") == 0)
				reply.AddMessenger("result", BMessenger(this));
			else if (std::strcmp(property, "InternalName") == 0)
				reply.AddString("result", Name() != NULL ? Name() : "");
			else
				known = false;
			// An unknown property is not refused here; the next handler may know it.
			if (known) {
				reply.AddInt32("error", B_OK);
				message->SendReply(&reply);
				return;
			}
		}
	}

	if (fNextHandler != NULL) {
		// A chain that leads back to a handler already passing this message on would never end.
		static thread_local int sPassDepth = 0;
		// The depth counts nested calls on this thread and falls back as they return. Two handlers
		// naming each other pass a message to and fro until 256 calls are nested, then it is
		// dropped.
		if (sPassDepth >= kMaxPassDepth) {
			std::fprintf(stderr,
				"BHandler: dropped message 0x%08x after %d handlers; the chain "
				"of next handlers loops\n",
				static_cast<unsigned>(message->what), kMaxPassDepth);
			return;
		}
		sPassDepth++;
		fNextHandler->MessageReceived(message);
		sPassDepth--;
		return;
	}
	// The end of the chain: a sender that waits gets an error, and otherwise the message ends here
	// silently.
	if (message->IsSourceWaiting()) {
		BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
		reply.AddInt32("error", B_BAD_SCRIPT_SYNTAX);
		message->SendReply(&reply);
	}
}

void
BHandler::SetName(const char* name)
{
	std::free(fName);
	fName = name != NULL ? strdup(name) : NULL;
}

const char*
BHandler::Name() const
{
	return fName;
}

void
BHandler::SetNextHandler(BHandler* handler)
{
	// Only the shortest loop is refused here; longer ones are caught by the depth limit in
	// MessageReceived().
	if (handler == this)
		return;
	fNextHandler = handler;
}

void
BHandler::_SetLooper(BLooper* looper)
{
	fLooper = looper;
	// The registry's record must change along with fLooper; -1 stands for no looper.
	BPrivate::registry::SetHandlerLooper(fToken, looper != NULL ? looper->_Token() : -1);
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			static_cast<BMessageFilter*>(fFilters->ItemAt(i))->_SetLooper(looper);
	}
}

void
BHandler::AddFilter(BMessageFilter* filter)
{
	if (filter == NULL)
		return;
	if (fFilters == NULL)
		fFilters = new BList;
	filter->_SetLooper(fLooper);
	fFilters->AddItem(filter);
}

bool
BHandler::RemoveFilter(BMessageFilter* filter)
{
	if (fFilters == NULL || !fFilters->RemoveItem(filter))
		return false;
	filter->_SetLooper(NULL);
	return true;
}

void
BHandler::SetFilterList(BList* filters)
{
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			delete static_cast<BMessageFilter*>(fFilters->ItemAt(i));
		delete fFilters;
	}
	fFilters = filters;
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			static_cast<BMessageFilter*>(fFilters->ItemAt(i))->_SetLooper(fLooper);
	}
}

BList*
BHandler::FilterList()
{
	return fFilters;
}

bool
BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = fLooper;
	if (looper == NULL)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved while we waited.
	if (fLooper != looper) {
		// Release the looper that was locked, not the one the handler belongs to now.
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void
BHandler::UnlockLooper()
{
	if (fLooper != NULL)
		fLooper->Unlock();
}

BHandler*
BHandler::ResolveSpecifier(BMessage* message, int32, BMessage*, int32 what, const char* property)
{
	// The specifier is left in place: MessageReceived() reads it again to see which property to
	// answer.
	if (property != NULL && what == B_DIRECT_SPECIFIER
		&& (std::strcmp(property, "Suites") == 0 || std::strcmp(property, "Messenger") == 0
			|| std::strcmp(property, "InternalName") == 0))
		return this;

	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", B_BAD_SCRIPT_SYNTAX);
	reply.AddString("message", "Didn't understand the specifier(s)");
	message->SendReply(&reply);
	// The reply is already sent, so NULL tells the looper not to dispatch the message.
	return NULL;
}

status_t
BHandler::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	return data->AddString("suites", "suite/vnd.Be-handler");
}
