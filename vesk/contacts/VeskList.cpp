/*
 * Shows the contacts of its store as an outline of three headings with one row for each UIN
 * beneath them, and turns mouse, keyboard and menu choices into store changes or messages to
 * fTarget. fRows and fHistory run parallel to the store's indices; an index whose UIN occurs
 * earlier has no row. Status changes move rows between headings through _Place, and both ways of
 * opening the menu end in ChooseCommand, which acts on the selected contact. Changes go to the
 * store first, and the row follows when that worked. A reload can shift indices, so whatever must
 * outlast it is kept by UIN.
 */
#include "VeskList.h"

#include "Messages.h"
#include "StatusTable.h"
#include "VeskListItem.h"
#include "VeskRenameWindow.h"

#include <Accessible.h>
#include <Alert.h>
#include <Application.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <StringItem.h>
#include <Window.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

VeskList::VeskList(BRect frame, const char* name) :
	BOutlineListView(frame, name, B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL),
	fRows(),
	fHistory(),
	fOnline(new BStringItem("Online", 0, true)),
	fOffline(new BStringItem("Offline", 0, true)),
	fWaiting(new BStringItem("Waiting", 0, true)),
	fTarget(be_app_messenger)
{
	// _GroupOfRow depends on this order of the headings, and Load needs them in place before it
	// can add rows under them.
	AddItem(fOnline);
	AddItem(fOffline);
	AddItem(fWaiting);
	Load();
}

VeskList::~VeskList()
{
	// The contact rows go first, while their headings are still in the list.
	_RemoveRows();
	RemoveItem(fWaiting);
	RemoveItem(fOffline);
	RemoveItem(fOnline);
	delete fWaiting;
	delete fOffline;
	delete fOnline;
}

// Runs over the whole array and not the store's count, so it does not depend on what the store
// holds at the moment. fHistory is left alone.
void
VeskList::_RemoveRows()
{
	// Removed before they are deleted: the list never owns its rows.
	for (int32 index = 0; index < kMaxContacts; index++) {
		if (fRows[index] == nullptr)
			continue;
		RemoveItem(fRows[index]);
		delete fRows[index];
		fRows[index] = nullptr;
	}
}

// Rebuilds all rows from disk. The statuses known so far are lost: authorised contacts start
// offline until SetStatus reports otherwise, and Remove puts the old ones back itself.
void
VeskList::Load()
{
	_RemoveRows();
	fStore.Load();
	for (int32 index = 0; index < fStore.CountContacts(); index++) {
		const Person* person = fStore.ContactAt(index);
		// Another file of a UIN listed already: the first one's row stands for both.
		if (fStore.IndexOfContact(person->uin) != index)
			continue;
		_AddRow(
			index, person->authorised ? STATUS_OFFLINE : STATUS_UNAUTHORISED, person->authorised);
	}
	// Nothing is under fOnline at this point, since _AddRow uses only the other two headings.
	_Sort(fOffline);
	_Sort(fWaiting);
}

void
VeskList::_AddRow(int32 index, int32 status, bool authorised)
{
	const Person* person = fStore.ContactAt(index);
	fRows[index] = new VeskListItem(
		status, fStore.FullName(index), fStore.FullNickname(index), person->shownick);
	AddUnder(fRows[index], authorised ? fOffline : fWaiting);
}

void
VeskList::AddContact(char* name, uint32 uin, const char* email, const char* nick, bool auth)
{
	// Asked before the store is called, because the store itself does not refuse a second file for
	// a UIN.
	int32 listed = fStore.IndexOfContact(uin);
	if (listed >= 0) {
		char text[512];
		snprintf(text, sizeof(text), "%s (%lu) is already in your contact list.",
			fRows[listed] != nullptr ? fRows[listed]->Text() : fStore.FullName(listed),
			static_cast<unsigned long>(uin));
		_Alert("Already listed", text, "OK");
		return;
	}
	int32 index = -1;
	status_t status = fStore.AddContact(name, uin, email, nick, auth, &index);
	if (status == kContactListFull) {
		char text[256];
		snprintf(text, sizeof(text),
			"The contact list holds %d contacts, the most it can; \"%s\" was not added.",
			int(kMaxContacts), name != nullptr ? name : "");
		_Alert("Contact list full", text, "OK");
		return;
	}
	if (status != B_OK) {
		_Alert("Does a person by that already exist?", "File Create Failed", "OK");
		return;
	}
	const Person* person = fStore.ContactAt(index);
	// This row is in no group yet, so the RemoveItem in _Place finds nothing and the row is added
	// for the first time.
	fRows[index] = new VeskListItem(
		STATUS_OFFLINE, fStore.FullName(index), fStore.FullNickname(index), person->shownick);
	// Placed by its own index: a UIN the list holds already would otherwise move the older
	// contact's row and leave this one out of the view.
	_Place(index, auth ? STATUS_OFFLINE : STATUS_UNAUTHORISED);
	_Sort(fWaiting);
	_Sort(fOffline);
	_Sort(fOnline);
	Invalidate();
}

// On a failed write the row keeps its text. Compare goes by that text, so the groups are sorted
// again after the switch; Rename sorts the waiting group for itself.
void
VeskList::SaveNick(int32 index, bool shownick)
{
	if (fStore.SaveNick(index, shownick) != B_OK) {
		_Alert("hello", "File Create Failed", "OK");
		return;
	}
	fRows[index]->ShowNick(shownick);
	_Sort(fOnline);
	_Sort(fOffline);
	Invalidate();
}

void
VeskList::Rename(uint32 uin, const char* nickname)
{
	int32 index = fStore.IndexOfContact(uin);
	if (index < 0 || nickname == nullptr)
		return;
	if (fStore.SaveNickname(index, nickname) != B_OK) {
		_Alert("Rename", "The new nickname could not be saved.", "OK");
		return;
	}
	fRows[index]->SetNickname(nickname);
	// A contact shown by full name switches to the nickname, so that the rename can be seen. An
	// empty nickname leaves the choice as it was.
	if (!fStore.ContactAt(index)->shownick && nickname[0] != '\0')
		SaveNick(index, true);
	_Sort(fOnline);
	_Sort(fOffline);
	_Sort(fWaiting);
	Invalidate();
}

void
VeskList::_ConfirmRemove(uint32 uin)
{
	int32 index = fStore.IndexOfContact(uin);
	if (index < 0)
		return;
	char text[512];
	snprintf(text, sizeof(text),
		"Remove %s (%lu) from the contact list? Its file goes to the trash; its history is kept.",
		fRows[index]->Text(), static_cast<unsigned long>(uin));
	BAlert* alert = new BAlert(
		"Remove contact", text, "Cancel", "Remove", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	// Go waits and returns the button's index: 0 for "Cancel", which Escape also presses, and 1
	// for "Remove".
	if (alert->Go() == 1)
		Remove(uin);
}

void
VeskList::Remove(uint32 uin)
{
	if (fStore.IndexOfContact(uin) < 0)
		return;
	std::string reason;
	status_t trashed = fStore.Trash(uin, &reason);

	// Read again, whatever was trashed: the others keep their statuses and history windows.
	std::map<uint32, int32> statuses;
	// Both maps go by UIN because Load may number the contacts anew. If the contact at index 1 is
	// removed and the one at 2 moves up to 1, its window and status are found again by its UIN.
	std::map<uint32, BWindow*> histories;
	for (int32 index = 0; index < fStore.CountContacts(); index++) {
		uint32 each = fStore.ContactAt(index)->uin;
		if (fRows[index] != nullptr)
			statuses[each] = fRows[index]->Status();
		if (fHistory[index] != nullptr)
			histories[each] = fHistory[index];
		// Emptied here, since Load does not touch fHistory and the slot may belong to another
		// contact afterwards.
		fHistory[index] = nullptr;
	}
	Load();
	for (int32 index = 0; index < fStore.CountContacts(); index++) {
		uint32 each = fStore.ContactAt(index)->uin;
		auto history = histories.find(each);
		if (history != histories.end() && fStore.IndexOfContact(each) == index)
			fHistory[index] = history->second;
		auto status = statuses.find(each);
		if (fRows[index] == nullptr || status == statuses.end())
			continue;
		// Load has put the row under "Offline" or "Waiting". It is moved by hand and not with
		// _Place, which would raise the online alert again for contacts that were online all
		// along.
		RemoveItem(fRows[index]);
		fRows[index]->SetStatus(status->second);
		AddUnder(fRows[index], _GroupFor(index, status->second));
	}
	_Sort(fOnline);
	_Sort(fOffline);
	_Sort(fWaiting);
	Invalidate();

	// Reported last, so that the list already matches the disk while the alert waits.
	if (trashed != B_OK) {
		std::string text = "The contact could not be moved to the trash";
		text += reason.empty() ? "." : ": " + reason;
		_Alert("Remove contact", text.c_str(), "OK");
	}
}

void
VeskList::SaveOnlineAlert(int32 index, bool on)
{
	if (fStore.SaveOnlineAlert(index, on) != B_OK)
		_Alert("Strike Out!", "Could not save Online Alert status", "Too bad");
}

// The authorised flag outranks the status: a contact without it stays under "Waiting" even when
// reported online. Invisible counts as offline, and a status not listed here falls to "Waiting".
BStringItem*
VeskList::_GroupFor(int32 index, int32 status) const
{
	if (!fStore.ContactAt(index)->authorised)
		return fWaiting;
	switch (status) {
		case STATUS_ONLINE:
		case STATUS_AWAY:
		case STATUS_NA:
		case STATUS_OCCUPIED:
		case STATUS_DND:
		case STATUS_FREE_FOR_CHAT:
		case STATUS_AVAILABLE:
			return fOnline;
		case STATUS_OFFLINE:
		case STATUS_INVISIBLE:
			return fOffline;
		default:
			return fWaiting;
	}
}

// Moves no row; the flag takes effect in _GroupFor when the contact's next status arrives.
int32
VeskList::MarkAuthorised(uint32 uin)
{
	return fStore.MarkAuthorised(uin);
}

// Takes the row out, sets the status and adds it under the heading that fits. AddUnder does not
// keep the order, so callers sort afterwards.
void
VeskList::_Place(int32 index, int32 status)
{
	VeskListItem* row = fRows[index];
	RemoveItem(row);
	row->SetStatus(status);
	const Person* person = fStore.ContactAt(index);
	// Only STATUS_ONLINE raises the alert; away, occupied and the other statuses under "Online" do
	// not.
	if (status == STATUS_ONLINE && person->onlinealert && person->authorised) {
		char text[128];
		snprintf(text, sizeof(text), "%s is Online", person->nickname);
		BAlert* alert = new BAlert("Online Alert", text, "OK");
		alert->SetShortcut(0, B_ESCAPE);
		alert->Go();
	}
	AddUnder(row, _GroupFor(index, status));
}

void
VeskList::SetStatus(uint32 uin, int32 status)
{
	int32 index = fStore.IndexOfContact(uin);
	if (index >= 0)
		_Place(index, status);
	_Sort(fWaiting);
	_Sort(fOffline);
	_Sort(fOnline);
	Invalidate();
}

// Waiting contacts keep their place and status. No alert can come up, as _Place is not involved.
void
VeskList::SetAllOffline()
{
	for (int32 index = 0; index < fStore.CountContacts(); index++) {
		if (fRows[index] == nullptr || !fStore.ContactAt(index)->authorised)
			continue;
		RemoveItem(fRows[index]);
		AddUnder(fRows[index], fOffline);
		fRows[index]->SetStatus(STATUS_OFFLINE);
	}
	_Sort(fOffline);
	_Sort(fWaiting);
	Invalidate();
}

// With no contact row selected the first contact of the store is the answer, and 0 if there is
// none. The test of item against nullptr keeps an index without a row from matching an empty
// selection.
uint32
VeskList::Current() const
{
	int32 selected = FullListCurrentSelection();
	BListItem* item = selected >= 0 ? FullListItemAt(selected) : nullptr;
	for (int32 index = 0; index < fStore.CountContacts(); index++) {
		if (item != nullptr && fRows[index] == item)
			return fStore.ContactAt(index)->uin;
	}
	return fStore.CountContacts() > 0 ? fStore.ContactAt(0)->uin : 0;
}

// Compares bytes, so capitals sort before small letters: "Zoe" comes before "adam". The casts hold
// because only contact rows lie under the headings.
int
VeskList::Compare(const BListItem* a, const BListItem* b)
{
	return strcmp(
		static_cast<const VeskListItem*>(a)->Text(), static_cast<const VeskListItem*>(b)->Text());
}

void
VeskList::_Sort(BStringItem* group)
{
	SortItemsUnder(group, true, &VeskList::Compare);
}

// Works by position among all rows, folded ones included. With "Online" at 0, "Offline" at 3 and
// "Waiting" at 5, row 2 is online, row 4 offline and row 6 waiting.
contact_group
VeskList::_GroupOfRow(int32 fullListIndex) const
{
	if (fullListIndex < FullListIndexOf(fOffline))
		return CONTACT_GROUP_ONLINE;
	if (fullListIndex < FullListIndexOf(fWaiting))
		return CONTACT_GROUP_OFFLINE;
	return CONTACT_GROUP_WAITING;
}

VeskContactMenu
VeskList::MenuFor(int32 fullListIndex) const
{
	BListItem* item = FullListItemAt(fullListIndex);
	int32 index = 0;
	while (index < fStore.CountContacts() && fRows[index] != item)
		index++;
	// If no row matches, index ends at the count and ContactAt gives nullptr; the menu is then
	// built from an empty Person.
	static const Person kNobody = {};
	const Person* person = fStore.ContactAt(index);
	return VeskContactMenu(_GroupOfRow(fullListIndex), person != nullptr ? *person : kNobody);
}

void
VeskList::MouseDown(BPoint point)
{
	// The base list's click handling is replaced whole: which button was pressed makes no
	// difference, a group row folds wherever it is clicked, and a contact row opens the menu of
	// what can be done with the contact, waiting here for the choice.
	int32 clicked = FullListIndexOf(point);
	int32 online = FullListIndexOf(fOnline);
	int32 offline = FullListIndexOf(fOffline);
	int32 waiting = FullListIndexOf(fWaiting);
	bool groupRow = clicked == online || clicked == offline || clicked == waiting;

	// Select counts visible rows while clicked counts folded ones too, hence the conversion. The
	// selection must be set before the menu opens, because ChooseCommand finds its contact through
	// it.
	if (clicked >= 0 && !groupRow)
		Select(IndexOf(FullListItemAt(clicked)));
	if (groupRow) {
		BListItem* group = FullListItemAt(clicked);
		if (group->IsExpanded())
			Collapse(group);
		else
			Expand(group);
	}
	if (groupRow || (!fOnline->IsExpanded() && !fOffline->IsExpanded() && !fWaiting->IsExpanded()))
		DeselectAll();
	if (clicked < 0 || groupRow)
		return;

	BPopUpMenu* menu = _BuildMenu(MenuFor(clicked));
	// The first false keeps the menu from sending the item's message itself, the last makes Go
	// wait for the choice.
	BMenuItem* chosen = menu->Go(ConvertToScreen(point), false, false, false);
	// A dismissed menu does nothing.
	if (chosen != nullptr)
		ChooseCommand(chosen->Command());
	// The chosen item belongs to the menu, so the menu is deleted only after its command has been
	// read.
	delete menu;
}

// Turns the flat model into nested menus. A submenu entry fills the next slot of menus, which the
// deeper items after it use as their parent, so the model must list it before them. The caller
// deletes the result.
BPopUpMenu*
VeskList::_BuildMenu(const VeskContactMenu& model) const
{
	BPopUpMenu* menu = new BPopUpMenu("Command", false, false, B_ITEMS_IN_COLUMN);
	// The menu each depth of items goes into: "Command", then "Options", then "Display".
	BMenu* menus[3] = { menu, nullptr, nullptr };
	for (const ContactMenuItem& item : model.Items()) {
		BMenu* parent = menus[item.depth];
		if (item.label == nullptr) {
			parent->AddSeparatorItem();
		} else if (item.submenu) {
			BMenu* submenu = new BMenu(item.label);
			// Only "Display", at depth 1, is a radio menu, which makes full name and nickname
			// exclude each other.
			submenu->SetRadioMode(item.depth > 0);
			parent->AddItem(submenu);
			submenu->SetEnabled(item.enabled);
			menus[item.depth + 1] = submenu;
		} else {
			BMenuItem* entry = new BMenuItem(item.label, new BMessage(item.command));
			parent->AddItem(entry);
			entry->SetEnabled(item.enabled);
			entry->SetMarked(item.marked);
		}
	}
	return menu;
}

// Acts on the contact Current() names, so callers select the row first. In an empty store the
// lookup fails and nothing happens.
void
VeskList::ChooseCommand(uint32 command)
{
	uint32 uin = Current();
	int32 index = fStore.IndexOfContact(uin);
	if (index < 0)
		return;
	switch (command) {
		case MSG_SEND_MESSAGE:
		case MSG_SEND_URL: {
			// The event types of a message (1) and a URL (4).
			BMessage message(command);
			// The UIN travels as int32 and must be cast back: 3000000000 is sent as -1294967296.
			message.AddInt32("uinto", int32(uin));
			message.AddInt32("type", command == MSG_SEND_MESSAGE ? 1 : 4);
			fTarget.SendMessage(&message);
			break;
		}
		case MSG_CONTACT_HISTORY: {
			BMessage message(MSG_CONTACT_HISTORY);
			message.AddInt32("uin", int32(uin));
			message.AddBool("open", true);
			fTarget.SendMessage(&message);
			break;
		}
		case MSG_CONTACT_INFO:
		case MSG_REREQUEST_AUTH: {
			BMessage message(command);
			message.AddInt32("uin", int32(uin));
			fTarget.SendMessage(&message);
			break;
		}
		case kMsgShowFullName:
			SaveNick(index, false);
			break;
		case kMsgShowNickname:
			SaveNick(index, true);
			break;
		case kMsgToggleOnlineAlert:
			SaveOnlineAlert(index, !fStore.ContactAt(index)->onlinealert);
			break;
		case kMsgAskRename:
			// Given the UIN and not the index, which a reload may change while the window is open.
			new VeskRenameWindow(BMessenger(this), uin, fStore.FullNickname(index));
			break;
		case kMsgAskRemove:
			_ConfirmRemove(uin);
			break;
	}
}

void
VeskList::KeyDown(const char* bytes, int32 count)
{
	// The list from the keyboard alone: the arrows move and fold as in any outline list, Enter
	// writes to the selected contact (or folds its group), the menu key or Shift+F10 opens the
	// contact's menu, and letters select the next contact whose name starts with them.
	BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 modifiers = 0;
	int32 key = 0;
	// Without a current message both values stay 0, and a function key then opens no menu.
	if (current != nullptr) {
		current->FindInt32("modifiers", &modifiers);
		current->FindInt32("key", &key);
	}
	int32 selected = FullListCurrentSelection();
	BListItem* item = selected >= 0 ? FullListItemAt(selected) : nullptr;
	bool groupRow = item != nullptr && (item == fOnline || item == fOffline || item == fWaiting);

	if (count == 1 && bytes[0] == B_FUNCTION_KEY) {
		bool menuKey =
			key == B_CONTEXT_MENU_KEY || (key == B_F10_KEY && (modifiers & B_SHIFT_KEY) != 0);
		if (menuKey && item != nullptr && !groupRow)
			_OpenMenuAtSelection();
		// Function keys end here even when no menu opens; the base list does not see them.
		return;
	}
	if (count == 1 && bytes[0] == B_ENTER) {
		if (groupRow) {
			if (item->IsExpanded())
				Collapse(item);
			else
				Expand(item);
		} else if (item != nullptr)
			ChooseCommand(MSG_SEND_MESSAGE);
		return;
	}
	// Printable text without Ctrl or Alt: a name to look for.
	if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0 && count >= 1
		&& static_cast<uint8>(bytes[0]) > B_SPACE && bytes[0] != B_DELETE) {
		// The first byte was compared as uint8, so that the bytes of a UTF-8 letter, 0x80 and
		// above, count as text. Space and the control codes, the arrows among them, go on to the
		// base list.
		_SelectByTyping(std::string(bytes, count));
		return;
	}
	BOutlineListView::KeyDown(bytes, count);
}

void
VeskList::_OpenMenuAtSelection()
{
	int32 selected = CurrentSelection();
	if (selected < 0)
		return;
	// Scrolled first, because the menu is placed by the row's frame, which has to be on the
	// screen.
	ScrollToSelection();
	BRect row = ItemFrame(selected);
	BPopUpMenu* menu = _BuildMenu(MenuFor(FullListCurrentSelection()));
	BMenuItem* chosen =
		menu->Go(ConvertToScreen(BPoint(row.left + 16, row.bottom)), false, false, false);
	if (chosen != nullptr)
		ChooseCommand(chosen->Command());
	delete menu;
}

void
VeskList::_SelectByTyping(const std::string& typed)
{
	// Letters typed within a second of each other make one prefix; a pause starts again.
	bigtime_t now = system_time();
	if (now - fLastTyped > 1000000)
		fTyped.clear();
	fLastTyped = now;
	fTyped += typed;

	// The cast fails for a heading, so typing finds contacts only; case is ignored.
	auto matches = [&](int32 row, const std::string& prefix) {
		const VeskListItem* contact = dynamic_cast<const VeskListItem*>(ItemAt(row));
		return contact != nullptr
			&& strncasecmp(contact->Text(), prefix.c_str(), prefix.size()) == 0;
	};
	int32 rows = CountItems();
	int32 from = std::max<int32>(CurrentSelection(), 0);
	// The same letter again steps to the next match; a longer prefix stays on the current one
	// while it still matches.
	bool repeated = fTyped.size() > typed.size()
		&& fTyped.find_first_not_of(typed) == std::string::npos && typed.size() == 1;
	const std::string& prefix = repeated ? typed : fTyped;
	// Cut back to one letter: "a" typed twice makes "aa", which is searched as "a" from the next
	// row on. "a" and then "n" makes "an" and keeps the current row if it is "Anna".
	if (repeated)
		fTyped = typed;
	int32 start = (repeated || !matches(from, prefix)) ? from + 1 : from;
	for (int32 step = 0; step < rows; step++) {
		// Wraps past the end: with 5 rows and a start of 4 the order is 4, 0, 1, 2, 3.
		int32 row = (start + step) % rows;
		if (matches(row, prefix)) {
			Select(row);
			ScrollToSelection();
			return;
		}
	}
}

void
VeskList::MessageReceived(BMessage* message)
{
	if (message->what == kMsgRenameContact) {
		Rename(uint32(message->FindInt32("uin")), message->GetString("nickname", ""));
		return;
	}
	// The platform's own messages (codes starting with '_', the mouse wheel among them) go
	// straight to the list: an alert for each turn of the wheel would make the list unusable.
	if (char(message->what >> 24) != '_')
		_Alert("hello", "VeskList Message Handler", "OK");
	BOutlineListView::MessageReceived(message);
}

// Also nullptr for an index whose UIN is listed earlier, so callers must check even within the
// count.
VeskListItem*
VeskList::RowAt(int32 index) const
{
	return index >= 0 && index < fStore.CountContacts() ? fRows[index] : nullptr;
}

BWindow*
VeskList::HistoryWindow(int32 index) const
{
	return index >= 0 && index < kMaxContacts ? fHistory[index] : nullptr;
}

// Only the pointer is kept and the list does not delete the window; whoever closes it has to clear
// the slot with nullptr.
void
VeskList::SetHistoryWindow(int32 index, BWindow* window)
{
	if (index >= 0 && index < kMaxContacts)
		fHistory[index] = window;
}

void
VeskList::SetCommandTarget(const BMessenger& target)
{
	fTarget = target;
}

void
VeskList::_Alert(const char* title, const char* text, const char* button)
{
	BAlert* alert = new BAlert(title, text, button);
	alert->Go();
}

// Lets the base list describe itself, then amends the nodes directly beneath it. Every row can be
// pressed; contact rows also announce a pop-up, while the headings, recognised by their item's
// address as id, only fold.
int32
VeskList::DescribeAccessible(BAccessibleTree* tree, int32 self)
{
	int32 under = BOutlineListView::DescribeAccessible(tree, self);
	for (int32 i = self + 1; i < tree->CountNodes(); i++) {
		BAccessibleNode& row = tree->NodeAt(i);
		if (row.parent != self)
			continue;
		row.actions = B_ACCESSIBLE_PRESS;
		bool group = row.id == reinterpret_cast<uintptr_t>(fOnline)
			|| row.id == reinterpret_cast<uintptr_t>(fOffline)
			|| row.id == reinterpret_cast<uintptr_t>(fWaiting);
		if (!group)
			row.states |= B_ACCESSIBLE_HAS_POPUP;
	}
	return under;
}
