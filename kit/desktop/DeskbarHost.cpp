#include "DeskbarHost.h"

#include <DeskbarProtocol.h>
#include <DeskbarWindow.h>
#include <LooperPort.h>
#include <Message.h>
#include <MessagePrivate.h>
#include <Messenger.h>
#include <ReplicantShelf.h>
#include <RosterPrivate.h>
#include <TrayView.h>
#include <WindowList.h>
#include <cstring>

namespace BPrivate {

const char* kDeskbarSignature = "application/x-vnd.Be-TSKB";

namespace {

std::mutex sHostLock;
DeskbarHost* sHost = nullptr;

} // namespace

status_t
start_deskbar()
{
	std::unique_lock<std::mutex> guard(sHostLock);
	if (sHost != nullptr)
		return B_OK;
	// Someone else answers to the Deskbar's signature: the Deskbar is theirs.
	if (BMessenger(kDeskbarSignature).IsValid())
		return B_OK;
	DeskbarHost* host = new DeskbarHost;
	status_t status = register_signature(kDeskbarSignature, host);
	if (status != B_OK) {
		// Taken in the meantime; the window's going ends the host too (and takes our lock).
		guard.unlock();
		if (DeskbarWindow* window = host->Window()) {
			window->Lock();
			window->Quit();
		}
		return status == B_ALREADY_RUNNING ? B_OK : status;
	}
	sHost = host;
	return B_OK;
}

DeskbarHost*
deskbar_host()
{
	std::lock_guard<std::mutex> guard(sHostLock);
	return sHost;
}

DeskbarHost::DeskbarHost() :
	BLooper("Deskbar"),
	fWindow(nullptr)
{
	// Made and run here, on the thread that made it, as a looper must be.
	DeskbarWindow* window = new DeskbarWindow(this);
	set_desktop_window(window);
	fWindow = window;
	window->Run();
	Run();
}

DeskbarHost::~DeskbarHost() = default;

DeskbarWindow*
DeskbarHost::Window() const
{
	std::lock_guard<std::mutex> guard(fWindowLock);
	return fWindow;
}

void
DeskbarHost::WindowGone(DeskbarWindow* window)
{
	{
		std::lock_guard<std::mutex> guard(fWindowLock);
		if (fWindow != window)
			return;
		fWindow = nullptr;
	}
	{
		std::lock_guard<std::mutex> guard(sHostLock);
		if (sHost == this)
			sHost = nullptr;
	}
	// The next BDeskbar starts a new Deskbar.
	unregister_signature(this);
	PostMessage(B_QUIT_REQUESTED);
}

void
DeskbarHost::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgAddReplicant:
		case kMsgRemoveReplicant:
		case kMsgHasReplicant:
		case kMsgCountReplicants: {
			if (!_Forward(message, true)) {
				BMessage reply(B_REPLY);
				reply.AddInt32("error", B_NO_INIT);
				message->SendReply(&reply);
			}
			return;
		}
		default:
			BLooper::MessageReceived(message);
	}
}

// Queued on to the window (or its shelf), never waited for: the window's thread may itself be
// waiting for an application that is waiting for us. The sender's reply path goes along.
bool
DeskbarHost::_Forward(BMessage* message, bool toShelf)
{
	std::lock_guard<std::mutex> guard(fWindowLock);
	if (fWindow == nullptr)
		return false;
	std::shared_ptr<LooperPort> port = registry::PortFor(fWindow);
	if (!port)
		return false;
	BMessage* forward = MessageAccess::CopyForDelivery(message);
	MessageAccess::Retarget(
		forward, toShelf ? fWindow->Tray()->Shelf()->_Token() : fWindow->_Token());
	port->Push(forward);
	return true;
}

BHandler*
DeskbarHost::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != nullptr && std::strcmp(property, "Window") == 0) {
		int32 which = -1;
		const char* name = nullptr;
		bool ours = (what == B_INDEX_SPECIFIER && specifier->FindInt32("index", &which) == B_OK
						&& which == 0)
			|| (what == B_NAME_SPECIFIER && specifier->FindString("name", &name) == B_OK
				&& std::strcmp(name, "Deskbar") == 0);
		if (ours) {
			message->PopSpecifier();
			if (_Forward(message, false))
				return nullptr;
		}
		BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
		reply.AddInt32("error", what == B_NAME_SPECIFIER ? B_NAME_NOT_FOUND : B_BAD_INDEX);
		reply.AddString("message", "No such window");
		message->SendReply(&reply);
		return nullptr;
	}
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

} // namespace BPrivate
