#include "DeskbarWindow.h"

#include <DeskbarHost.h>
#include <Message.h>
#include <TrayView.h>
#include <View.h>
#include <cstring>

namespace BPrivate {

namespace {

const BRect kFrame(0, 0, 399, 39);

} // namespace

DeskbarWindow::DeskbarWindow(DeskbarHost* host) :
	BWindow(kFrame, "Deskbar", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
		B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_RESIZABLE,
		B_ALL_WORKSPACES),
	fHost(host)
{
	BView* bar = new BView(Bounds(), "BarView", B_FOLLOW_ALL, B_WILL_DRAW);
	AddChild(bar);
	fTray = new TrayView(BRect(0, 0, 21, 21));
	bar->AddChild(fTray);
}

DeskbarWindow::~DeskbarWindow()
{
	fHost->WindowGone(this);
}

BHandler*
DeskbarWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	const char* name = nullptr;
	if (property != nullptr && std::strcmp(property, "View") == 0 && what == B_NAME_SPECIFIER
		&& specifier->FindString("name", &name) == B_OK) {
		BView* view = FindView(name);
		if (view != nullptr) {
			message->PopSpecifier();
			return view;
		}
	}
	return BWindow::ResolveSpecifier(message, index, specifier, what, property);
}

} // namespace BPrivate
