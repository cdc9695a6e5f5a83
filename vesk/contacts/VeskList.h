#ifndef VESK_LIST_H
#define VESK_LIST_H

// The contact list: an outline of three groups, "Online", "Offline" and "Waiting", with one row
// per contact, and the store of the contacts behind it (VeskContactStore). Contacts move between
// the groups as the server reports their status; those who have not authorised the user stay
// under "Waiting". Everything here runs with the main window locked.

#include "VeskContactMenu.h"
#include "VeskContactStore.h"
#include "VeskListColours.h"

#include <Messenger.h>
#include <OutlineListView.h>
#include <string>

class BPopUpMenu;
class BStringItem;
class BWindow;
class VeskListItem;

class VeskList : public BOutlineListView, public VeskListColours {
public:
	VeskList(BRect frame, const char* name);
	virtual ~VeskList();

	virtual void MouseDown(BPoint point);
	// The list takes no keyboard input.
	virtual void KeyDown(const char* bytes, int32 count);
	virtual void MessageReceived(BMessage* message);
	// A screen reader's press on a row is the click: a group folds, a contact opens its menu.
	virtual int32 DescribeAccessible(BAccessibleTree* tree, int32 self);

	// Reads the contact files again into the store and the groups.
	void Load();
	// Shows an alert when the contact cannot be added: the UIN is listed already, the list is
	// full, or its file cannot be made. name's slashes become backslashes in place.
	void AddContact(char* name, uint32 uin, const char* email, const char* nick, bool auth);
	void SaveNick(int32 index, bool shownick);
	// The nickname written and shown (the row switches to showing the nickname).
	void Rename(uint32 uin, const char* nickname);
	// Every file of the contact to the desktop's trash, then the list read again with each
	// remaining contact's status kept; an alert when the desktop refused.
	void Remove(uint32 uin);
	void SaveOnlineAlert(int32 index, bool on);

	int32
	IndexOfContact(uint32 uin) const
	{
		return fStore.IndexOfContact(uin);
	}

	// Two files of one UIN show as one row, the lower index's: the other has no row.
	// Moves the first contact of that UIN to the group of its new status, alerting the user
	// when it came online and asked for that; then sorts and redraws.
	void SetStatus(uint32 uin, int32 status);
	// Every authorised contact to "Offline".
	void SetAllOffline();
	// The contact granted authorisation: its files and records are marked authorised (the row
	// moves out of "Waiting" at its next SetStatus). The store's answer.
	int32 MarkAuthorised(uint32 uin);
	// The UIN of the selected contact; the first contact's when no contact row is selected.
	uint32 Current() const;

	// What a choice from the contact menu does, by the item's command, for the selected contact.
	void ChooseCommand(uint32 command);
	// The menu a click on the contact row at this full-list index opens.
	VeskContactMenu MenuFor(int32 fullListIndex) const;

	// Byte order of the rows' texts.
	static int Compare(const BListItem* a, const BListItem* b);

	const VeskContactStore&
	Store() const
	{
		return fStore;
	}

	VeskListItem* RowAt(int32 index) const;

	BStringItem*
	OnlineGroup() const
	{
		return fOnline;
	}

	BStringItem*
	OfflineGroup() const
	{
		return fOffline;
	}

	BStringItem*
	WaitingGroup() const
	{
		return fWaiting;
	}

	// The contact's history window, or nullptr.
	BWindow* HistoryWindow(int32 index) const;
	void SetHistoryWindow(int32 index, BWindow* window);

	// Where the menu's commands go: the application unless a caller says otherwise.
	void SetCommandTarget(const BMessenger& target);

private:
	BPopUpMenu* _BuildMenu(const VeskContactMenu& model) const;
	void _OpenMenuAtSelection();
	void _SelectByTyping(const std::string& typed);
	BStringItem* _GroupFor(int32 index, int32 status) const;
	contact_group _GroupOfRow(int32 fullListIndex) const;
	void _Place(int32 index, int32 status);
	void _Sort(BStringItem* group);
	void _AddRow(int32 index, int32 status, bool authorised);
	void _RemoveRows();
	// Asks, then removes.
	void _ConfirmRemove(uint32 uin);
	static void _Alert(const char* title, const char* text, const char* button);

	VeskContactStore fStore;
	VeskListItem* fRows[kMaxContacts];
	BWindow* fHistory[kMaxContacts];
	BStringItem* fOnline;
	BStringItem* fOffline;
	BStringItem* fWaiting;
	// What was typed to find a contact by name, and when the last key of it came.
	std::string fTyped;
	bigtime_t fLastTyped = 0;
	BMessenger fTarget;
};

#endif // VESK_LIST_H
