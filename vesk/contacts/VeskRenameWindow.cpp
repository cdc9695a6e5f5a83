/*
 * Asks for a nickname in a small window of fixed size and changes no contact itself. The
 * constructor builds the controls and also shows the window, so the caller has no Show() to make.
 * Both buttons post back to MessageReceived, which ends the window either way.
 */
#include "VeskRenameWindow.h"

#include <Button.h>
#include <Message.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

namespace {

const uint32 kMsgRename = 'RNok';
const uint32 kMsgCancel = 'RNcx';
const rgb_color kViewColour = { 219, 219, 219, 255 };

} // namespace

VeskRenameWindow::VeskRenameWindow(const BMessenger& list, uint32 uin, const char* nickname) :
	BWindow(BRect(200, 200, 519, 279), "Rename Contact", B_TITLED_WINDOW,
		B_NOT_ZOOMABLE | B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
	fList(list),
	fUIN(uin)
{
	BView* background = new BView(Bounds(), "background", B_FOLLOW_ALL, B_WILL_DRAW);
	background->SetViewColor(kViewColour);
	AddChild(background);
	BRect bounds = background->Bounds();

	fNickname = new BTextControl(BRect(10, 10, bounds.right - 10, 30), "nickname",
		"Nickname:", nickname != nullptr ? nickname : "", nullptr,
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fNickname->SetDivider(fNickname->StringWidth("Nickname:") + 8);
	background->AddChild(fNickname);

	BButton* rename = new BButton(BRect(0, 0, 79, 23), "Rename", "Rename", new BMessage(kMsgRename),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	// The size has to be settled before MoveTo, which works back from it: bounds.right is 319, so
	// the button's right edge lands at 309 whatever width its label needs.
	rename->ResizeToPreferred();
	rename->MoveTo(bounds.right - 10 - rename->Bounds().Width(),
		bounds.bottom - 10 - rename->Bounds().Height());
	BButton* cancel = new BButton(BRect(0, 0, 79, 23), "Cancel", "Cancel", new BMessage(kMsgCancel),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	cancel->ResizeToPreferred();
	cancel->MoveTo(rename->Frame().left - 8 - cancel->Bounds().Width(), rename->Frame().top);
	background->AddChild(cancel);
	background->AddChild(rename);
	SetDefaultButton(rename);

	fNickname->MakeFocus(true);
	fNickname->TextView()->SelectAll();
	Show();
}

void
VeskRenameWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgRename: {
			BMessage rename(kMsgRenameContact);
			// A UIN above 2147483647 travels as a negative number, 3000000000 as -1294967296;
			// casting back to uint32 restores it.
			rename.AddInt32("uin", int32(fUIN));
			rename.AddString("nickname", fNickname->Text());
			// Sent before Quit(), which destroys the window and fList with it.
			fList.SendMessage(&rename);
			Quit();
			break;
		}
		case kMsgCancel:
			Quit();
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}
