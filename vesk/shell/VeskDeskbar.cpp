#include "VeskDeskbar.h"

#include "Messages.h"
#include "StatusTable.h"
#include "VeskDeskbarView.h"
#include "VeskIcons.h"

#include <Accessible.h>
#include <AppDefs.h>
#include <Archivable.h>
#include <Bitmap.h>
#include <Deskbar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <Trace.h>
#include <Window.h>
#include <cstdio>

namespace {

const BPrivate::TraceArea trace("Deskbar:\t");

const char* kVeskSignature = "application/x-vnd.Vesk";
const char* kDeskbarSignature = "application/x-vnd.Be-TSKB";
const bigtime_t kTimeout = 1000000;

// Both replicant classes come to life from archives; the Deskbar looks them up by name.
struct RegisterReplicants {
	RegisterReplicants()
	{
		BPrivate::register_instantiation_func("VeskDeskbar", VeskDeskbar::Instantiate);
		BPrivate::register_instantiation_func("VeskDeskbarView", VeskDeskbarView::Instantiate);
	}
} sRegisterReplicants;

struct StatusItem {
	const char* label;
	uint32 command;
};

// The Status menu, separators as empty lines.
const StatusItem kItems[] = { { "Offline", MSG_STATUS_OFFLINE }, { nullptr, 0 },
	{ "Online/Available", MSG_STATUS_ONLINE }, { "Free For Chat", MSG_STATUS_FREE_FOR_CHAT },
	{ "Away", MSG_STATUS_AWAY }, { "Extended Away", MSG_STATUS_EXTENDED_AWAY },
	{ "Occupied", MSG_STATUS_OCCUPIED }, { "Do Not Disturb", MSG_STATUS_DND },
	{ "Invisible", MSG_STATUS_INVISIBLE }, { nullptr, 0 }, { "Quit", B_QUIT_REQUESTED } };

const char*
status_label(int32 status)
{
	uint32 command = status_command(status);
	for (const StatusItem& item : kItems) {
		if (item.label != nullptr && item.command == command)
			return item.label;
	}
	return "Offline";
}

} // namespace

VeskDeskbar::VeskDeskbar(BRect frame) :
	BView(frame, "VeskDeskbar", 0, B_WILL_DRAW),
	fIncomingWindow(nullptr),
	fStatus(-1),
	fUIN(0)
{
	_UpdateToolTip();
}

VeskDeskbar::VeskDeskbar(BMessage* archive) :
	BView(archive),
	fIncomingWindow(nullptr),
	fStatus(-1),
	fUIN(0)
{
	_UpdateToolTip();
}

VeskDeskbar::~VeskDeskbar() = default;

BArchivable*
VeskDeskbar::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "VeskDeskbar"))
		return nullptr;
	return new VeskDeskbar(archive);
}

status_t
VeskDeskbar::Archive(BMessage* into, bool deep) const
{
	into->AddString("add_on", kVeskSignature);
	BView::Archive(into, deep);
	trace("Archive called\n");
	return B_OK;
}

void
VeskDeskbar::AttachedToWindow()
{
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	BView::AttachedToWindow();
}

void
VeskDeskbar::Draw(BRect update)
{
	BView::Draw(update);
	BBitmap* icon = VeskIcons::GetBitmap(fStatus);
	SetDrawingMode(B_OP_OVER);
	DrawBitmap(icon);
	delete icon;
}

// Whatever the message carries, the icon shows it again.
void
VeskDeskbar::MessageReceived(BMessage* message)
{
	if (message->what != B_SET_PROPERTY) {
		BView::MessageReceived(message);
		return;
	}
	int32 status;
	void* window;
	if (message->FindInt32("status", &status) == B_OK) {
		fStatus = status;
		fUIN = uint32(message->GetInt32("uin", int32(fUIN)));
		_UpdateToolTip();
	} else if (message->FindPointer("mrwindow", &window) == B_OK)
		fIncomingWindow = window;
	Invalidate();
}

void
VeskDeskbar::_UpdateToolTip()
{
	char tip[128];
	if (fUIN != 0)
		std::snprintf(tip, sizeof(tip), "Vesk: %s (UIN %lu)", status_label(fStatus),
			static_cast<unsigned long>(fUIN));
	else
		std::snprintf(tip, sizeof(tip), "Vesk: %s", status_label(fStatus));
	SetToolTip(tip);
}

// The point given is ignored: the buttons held now decide.
void
VeskDeskbar::MouseDown(BPoint)
{
	BPoint where;
	uint32 buttons = 0;
	GetMouse(&where, &buttons, true);
	if (buttons == B_PRIMARY_MOUSE_BUTTON) {
		if (fIncomingWindow != nullptr) {
			trace("Calling Show(); this = %p, incoming = %p\n", static_cast<void*>(this),
				fIncomingWindow);
			_ShowIncomingWindow();
		} else
			_ToggleMainWindow();
	} else if (buttons == B_SECONDARY_MOUSE_BUTTON)
		_ShowStatusMenu(where);
}

BHandler*
VeskDeskbar::RecipientHandler() const
{
	return const_cast<VeskDeskbar*>(this);
}

// The window's address means nothing in the Deskbar, so the application shows it.
void
VeskDeskbar::_ShowIncomingWindow()
{
	BMessenger(kVeskSignature).SendMessage(MSG_SHOW_INCOMING_WINDOW);
}

// Asks whether the application's first window is minimized and asks for the opposite. An
// answer without "result" changes nothing.
void
VeskDeskbar::_ToggleMainWindow()
{
	BMessenger application(kVeskSignature);
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Minimize");
	query.AddSpecifier("Window", static_cast<int32>(0));
	BMessage answer;
	bool minimized;
	if (application.SendMessage(&query, &answer, kTimeout, kTimeout) != B_OK
		|| answer.FindBool("result", &minimized) != B_OK)
		return;

	BMessage change(B_SET_PROPERTY);
	change.AddBool("data", !minimized);
	change.AddSpecifier("Minimize");
	change.AddSpecifier("Window", static_cast<int32>(0));
	BMessage reply;
	application.SendMessage(&change, &reply, kTimeout, kTimeout);
}

void
VeskDeskbar::_ShowStatusMenu(BPoint where)
{
	BPopUpMenu* menu = new BPopUpMenu("Status", false, false, B_ITEMS_IN_COLUMN);
	for (const StatusItem& item : kItems) {
		if (item.label == nullptr)
			menu->AddSeparatorItem();
		else {
			BMenuItem* entry = new BMenuItem(item.label, new BMessage(item.command));
			// The status the icon shows is the one marked.
			entry->SetMarked(item.command == status_command(fStatus));
			menu->AddItem(entry);
		}
	}
	menu->SetTargetForItems(BMessenger(kVeskSignature));
	// Nobody waits for an asynchronous menu: it goes once it has closed.
	menu->SetAsyncAutoDestruct(true);
	menu->Go(ConvertToScreen(where), true, false, true);
}

void
VeskDeskbar::addVeskDeskbar()
{
	BDeskbar deskbar;
	// Once per run: the icon lives on the Deskbar's shelf all the same, and the main window is
	// where the user works from.
	static bool sToldNoTray = false;
	if (!sToldNoTray && !deskbar.HasTray()) {
		sToldNoTray = true;
		trace("no tray on the desktop; Vesk works from its main window\n");
	}
	VeskDeskbar icon(BRect(0, 0, 16, 16));
	deskbar.AddItem(&icon, nullptr);
}

void
VeskDeskbar::removeVeskDeskbar()
{
	BDeskbar deskbar;
	deskbar.RemoveItem("VeskDeskbar");
}

void
VeskDeskbar::SetStatus(int32 status, uint32 uin)
{
	BMessage message(B_SET_PROPERTY);
	message.AddInt32("status", status);
	message.AddInt32("uin", int32(uin));
	_SendToIcon(&message);
}

void
VeskDeskbar::SetIncomingWindow(BWindow* window)
{
	BMessage message(B_SET_PROPERTY);
	message.AddPointer("mrwindow", window);
	_SendToIcon(&message);
}

// Through the window "Deskbar", its first view, that view's first view, the shelf there and the
// replicant named "VeskDeskbar" to its view. The answer does not matter: without a Deskbar or
// an icon the application goes on after the timeouts.
void
VeskDeskbar::_SendToIcon(BMessage* message)
{
	message->AddSpecifier("View");
	message->AddSpecifier("Replicant", "VeskDeskbar");
	message->AddSpecifier("Shelf");
	message->AddSpecifier("View", static_cast<int32>(0));
	message->AddSpecifier("View", static_cast<int32>(0));
	message->AddSpecifier("Window", "Deskbar");
	BMessage reply;
	BMessenger(kDeskbarSignature).SendMessage(message, &reply, kTimeout, kTimeout);
}

int32
VeskDeskbar::DescribeAccessible(BAccessibleTree* tree, int32 self)
{
	BAccessibleNode& node = tree->NodeAt(self);
	node.role = B_ACCESSIBLE_ICON;
	node.name = std::string("Vesk, ") + status_words(fStatus);
	node.actions = B_ACCESSIBLE_PRESS;
	return -1;
}
