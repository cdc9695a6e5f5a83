#ifndef VESK_RENAME_WINDOW_H
#define VESK_RENAME_WINDOW_H

// "Rename Contact": the nickname the contact list shows, to edit. "Rename" sends the new one to
// the list (kMsgRenameContact with "uin" and "nickname") and closes; "Cancel" only closes.

#include <Messenger.h>
#include <Window.h>

class BTextControl;

const uint32 kMsgRenameContact = 'CLrn';

class VeskRenameWindow : public BWindow {
public:
	VeskRenameWindow(const BMessenger& list, uint32 uin, const char* nickname);

	virtual void MessageReceived(BMessage* message);

private:
	BMessenger fList;
	uint32 fUIN;
	BTextControl* fNickname;
};

#endif // VESK_RENAME_WINDOW_H
