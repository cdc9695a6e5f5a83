/*
 * Sends item requests as messages to the Deskbar's signature and waits for each reply. The
 * constructor starts the Deskbar; after that the item methods build a request and pass it to
 * ask(), which folds a failed send and the reply's own error into one status. No state is kept
 * here, so answers about items come from the Deskbar each time.
 */
#include "Deskbar.h"

#include <DeskbarProtocol.h>
#include <DisplayTray.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

namespace {

// The Deskbar runs in this process and answers at once; a minute means it is stuck.
const bigtime_t kTimeout = 60000000;

status_t
ask(BMessage* request, BMessage* reply)
{
	BMessenger deskbar(BPrivate::kDeskbarSignature);
	status_t status = deskbar.SendMessage(request, reply, kTimeout, kTimeout);
	if (status != B_OK)
		return status;
	// A reply that carries no "error" field counts as a failure, because B_ERROR then stays in
	// place.
	int32 error = B_ERROR;
	reply->FindInt32("error", &error);
	return error;
}

} // namespace

BDeskbar::BDeskbar()
{
	BPrivate::start_deskbar();
}

BDeskbar::~BDeskbar() = default;

bool
BDeskbar::IsRunning() const
{
	return BMessenger(BPrivate::kDeskbarSignature).IsValid();
}

bool
BDeskbar::HasTray() const
{
	return BPrivate::display_tray_available();
}

status_t
BDeskbar::AddItem(BView* archivableView, int32* id)
{
	if (archivableView == nullptr)
		return B_BAD_VALUE;
	BMessage archive;
	status_t status = archivableView->Archive(&archive, true);
	if (status != B_OK)
		return status;
	BMessage request(BPrivate::kMsgAddReplicant);
	request.AddMessage("view", &archive);
	BMessage reply;
	status = ask(&request, &reply);
	// On failure id is left as it was; an accepted item whose reply names no ID gives -1.
	if (status == B_OK && id != nullptr)
		*id = reply.GetInt32("id", -1);
	return status;
}

status_t
BDeskbar::RemoveItem(int32 id)
{
	BMessage request(BPrivate::kMsgRemoveReplicant);
	request.AddInt32("id", id);
	BMessage reply;
	return ask(&request, &reply);
}

status_t
BDeskbar::RemoveItem(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	BMessage request(BPrivate::kMsgRemoveReplicant);
	request.AddString("name", name);
	BMessage reply;
	return ask(&request, &reply);
}

bool
BDeskbar::HasItem(int32 id) const
{
	BMessage request(BPrivate::kMsgHasReplicant);
	request.AddInt32("id", id);
	BMessage reply;
	// False also stands for a request that failed, not only for a missing item.
	return ask(&request, &reply) == B_OK && reply.GetBool("result");
}

bool
BDeskbar::HasItem(const char* name) const
{
	if (name == nullptr)
		return false;
	BMessage request(BPrivate::kMsgHasReplicant);
	request.AddString("name", name);
	BMessage reply;
	return ask(&request, &reply) == B_OK && reply.GetBool("result");
}

uint32
BDeskbar::CountItems() const
{
	BMessage request(BPrivate::kMsgCountReplicants);
	BMessage reply;
	// Zero can thus mean no items or a Deskbar that did not answer.
	if (ask(&request, &reply) != B_OK)
		return 0;
	return static_cast<uint32>(reply.GetInt32("result", 0));
}
