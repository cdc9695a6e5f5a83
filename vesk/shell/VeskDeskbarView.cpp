/*
 * Shows a small icon with a Quit menu as a Deskbar replicant, and takes the replicant off the
 * shelf when the view is destroyed outside the Deskbar's window thread. Both constructors build
 * the menu through Init. The removal is a scripting conversation: _RemoveFromShelf first obtains
 * the shelf's messenger, and GetReplicantAt, GetReplicantName and DeleteReplicant then send
 * through it, so they work only after that step.
 */
#include "VeskDeskbarView.h"

#include <AppDefs.h>
#include <Archivable.h>
#include <Bitmap.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Window.h>
#include <cstring>

namespace {

const char* kDeskbarSignature = "application/x-vnd.Be-TSKB";
const char* kReplicantName = "VeskDeskbarView";
// Every step waits a bounded time: a Deskbar that cannot answer (one busy deleting this very
// view, say) must not hold up the thread deleting it for ever.
const bigtime_t kTimeout = 1000000;

// The replicant with that ID, as the shelf addresses it.
void
add_id_specifier(BMessage* message, int32 id)
{
	// AddSpecifier with a plain number would address the replicant by index. An ID needs a
	// specifier built by hand.
	BMessage specifier(B_ID_SPECIFIER);
	specifier.AddInt32("id", id);
	specifier.AddString("property", "Replicant");
	message->AddSpecifier(&specifier);
}

// The Deskbar's window answers the conversation; its own thread would wait for itself.
bool
in_deskbar_thread()
{
	// A thread without a looper gives null here, and the cast passes that on, so it counts as not
	// the Deskbar's.
	BWindow* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	return window != nullptr && window->Title() != nullptr
		&& std::strcmp(window->Title(), "Deskbar") == 0;
}

} // namespace

// The view takes over the bitmap and deletes it in its destructor. The frame covers 16 by 16
// pixels, as a BRect includes its right and bottom edges.
VeskDeskbarView::VeskDeskbarView(BBitmap* bitmap) :
	BView(BRect(0, 0, 15, 15), kReplicantName, 0, B_WILL_DRAW),
	fBitmap(bitmap),
	fMenu(nullptr)
{
	Init();
}

VeskDeskbarView::VeskDeskbarView(BMessage* archive) :
	BView(archive),
	fBitmap(nullptr),
	fMenu(nullptr)
{
	Init();
}

VeskDeskbarView::~VeskDeskbarView()
{
	delete fBitmap;
	fBitmap = nullptr;
	_RemoveFromShelf();
	delete fMenu;
}

BArchivable*
VeskDeskbarView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "VeskDeskbarView"))
		return nullptr;
	return new VeskDeskbarView(archive);
}

void
VeskDeskbarView::Init()
{
	fMenu = new BPopUpMenu("Vesk Deskbar Menu", true, true, B_ITEMS_IN_COLUMN);
	BMenuItem* quit = new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED));
	// Until the view is in a window this target stays empty; MouseDown then uses the view.
	quit->SetTarget(this);
	fMenu->AddItem(quit);
}

status_t
VeskDeskbarView::Archive(BMessage* into, bool deep) const
{
	BView::Archive(into, deep);
	// The signature tells whoever unpacks the archive which program holds the class, so that
	// Instantiate can be found.
	into->AddString("add_on", "application/x-vnd.Vesk");
	return B_OK;
}

void
VeskDeskbarView::Draw(BRect)
{
	if (fBitmap != nullptr)
		DrawBitmap(fBitmap);
}

void
VeskDeskbarView::MouseDown(BPoint where)
{
	if (fMenu == nullptr)
		return;
	// The call waits until the menu closes and, with its second argument false, sends nothing
	// itself: the chosen item's message is posted below. Closing the menu without a choice gives
	// null.
	BMenuItem* chosen = fMenu->Go(ConvertToScreen(where), false, false, false);
	if (chosen == nullptr || chosen->Message() == nullptr)
		return;
	BLooper* looper = nullptr;
	BHandler* target = chosen->Target(&looper);
	if (target == nullptr) {
		target = this;
		looper = Looper();
	}
	if (looper != nullptr)
		looper->PostMessage(chosen->Message(), target);
}

void
VeskDeskbarView::_RemoveFromShelf()
{
	if (in_deskbar_thread())
		return;

	// Specifiers are resolved from the last one added: the window "Deskbar", its view "Status",
	// the shelf there, and finally the shelf's messenger.
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Messenger");
	request.AddSpecifier("Shelf");
	request.AddSpecifier("View", "Status");
	request.AddSpecifier("Window", "Deskbar");
	BMessage reply;
	// Delivery and reply each have their own timeout, so one such step can take up to two seconds.
	if (BMessenger(kDeskbarSignature).SendMessage(&request, &reply, kTimeout, kTimeout) != B_OK)
		return;
	if (reply.FindMessenger("result", &fShelfMessenger) != B_OK)
		return;

	for (int32 index = 0;; index++) {
		int32 id = GetReplicantAt(index);
		// GetReplicantAt returns errors in place of an ID, and error codes are negative. Running
		// past the last replicant therefore ends the loop, as does a timeout.
		if (id < 0)
			break;
		BMessage name;
		// A replicant whose name cannot be had is passed over; the search goes on with the next.
		if (GetReplicantName(id, &name) != B_OK)
			continue;
		const char* replicant = nullptr;
		if (name.FindString("result", &replicant) == B_OK
			&& std::strcmp(replicant, kReplicantName) == 0) {
			DeleteReplicant(id);
			// One removal is enough, and the indexes may have shifted after it.
			break;
		}
	}
}

int32
VeskDeskbarView::GetReplicantAt(int32 index)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("ID");
	request.AddSpecifier("Replicant", index);
	BMessage reply;
	status_t status = fShelfMessenger.SendMessage(&request, &reply, kTimeout, kTimeout);
	if (status != B_OK)
		return status;
	int32 id;
	status = reply.FindInt32("result", &id);
	return status == B_OK ? id : status;
}

status_t
VeskDeskbarView::GetReplicantName(int32 id, BMessage* reply)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Name");
	add_id_specifier(&request, id);
	status_t status = fShelfMessenger.SendMessage(&request, reply, kTimeout, kTimeout);
	if (status != B_OK)
		return status;
	// The shelf's own result travels inside the reply, apart from the delivery status. A reply
	// without "error" counts as a failure here, whereas DeleteReplicant takes it as success.
	int32 error;
	status = reply->FindInt32("error", &error);
	if (status != B_OK)
		return status;
	return error;
}

status_t
VeskDeskbarView::DeleteReplicant(int32 id)
{
	BMessage request(B_DELETE_PROPERTY);
	add_id_specifier(&request, id);
	BMessage reply;
	status_t status = fShelfMessenger.SendMessage(&request, &reply, kTimeout, kTimeout);
	if (status != B_OK)
		return status;
	int32 error;
	if (reply.FindInt32("error", &error) == B_OK)
		return error;
	return B_OK;
}
