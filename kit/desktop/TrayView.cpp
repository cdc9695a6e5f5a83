#include "TrayView.h"

#include <Message.h>
#include <ReplicantShelf.h>
#include <Window.h>
#include <cstring>

namespace BPrivate {

namespace {

// The tray's background, which the tray icons show as transparent: replicants take their
// parent's colour as their own, as on the platform, and draw their pictures over it.
const rgb_color kTrayColor = { 0x77, 0x74, 0x77, 255 };

} // namespace

TrayView::TrayView(BRect frame) :
	BView(frame, "Status", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
	fShelf(new ReplicantShelf(this))
{
	SetViewColor(kTrayColor);
}

TrayView::~TrayView()
{
	delete fShelf;
}

void
TrayView::AttachedToWindow()
{
	Window()->AddHandler(fShelf);
	BView::AttachedToWindow();
}

void
TrayView::DetachedFromWindow()
{
	if (fShelf->Looper() != nullptr)
		fShelf->Looper()->RemoveHandler(fShelf);
	BView::DetachedFromWindow();
}

BHandler*
TrayView::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != nullptr && what == B_DIRECT_SPECIFIER && std::strcmp(property, "Shelf") == 0) {
		message->PopSpecifier();
		return fShelf;
	}
	return BView::ResolveSpecifier(message, index, specifier, what, property);
}

} // namespace BPrivate
