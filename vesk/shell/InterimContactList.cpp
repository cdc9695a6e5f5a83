/*
 * Draws the stored contacts as text rows under three group titles and keeps a status and a history
 * window for each. fStatus and fHistory run parallel to the store: an index means the same contact
 * in all three. No grouping is stored; a change only updates the status or the flag and
 * invalidates the view, and Draw works out each contact's group again.
 */
#include "InterimContactList.h"

#include "StatusTable.h"
#include "VeskListColours.h"

#include <Alert.h>
#include <Window.h>
#include <cstdio>

namespace {

const char* const kGroupTitles[3] = { "Online", "Offline", "Waiting" };

} // namespace

InterimContactList::InterimContactList(BRect frame, const char* name) :
	BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE)
{
	std::printf("List:\tthe outline contact list is not there yet; plain rows stand in\n");
	std::fflush(stdout);
	Load();
	// Every slot is set, not just the loaded ones, so that a contact added later does not find a
	// stray window pointer.
	for (int32 index = 0; index < kMaxContacts; index++) {
		fStatus[index] = STATUS_OFFLINE;
		fHistory[index] = nullptr;
	}
}

InterimContactList::~InterimContactList()
{
}

int32
InterimContactList::GroupOf(int32 status, bool authorised)
{
	// The flag outranks the status: an unauthorised contact is under "Waiting" even when its
	// status is STATUS_ONLINE. An authorised one lands there only with a status not listed below.
	if (!authorised)
		return 2;
	switch (status) {
		case STATUS_ONLINE:
		case STATUS_AWAY:
		case STATUS_NA:
		case STATUS_OCCUPIED:
		case STATUS_DND:
		case STATUS_FREE_FOR_CHAT:
		case STATUS_AVAILABLE:
			return 0;
		case STATUS_OFFLINE:
		case STATUS_INVISIBLE:
			return 1;
		default:
			return 2;
	}
}

void
InterimContactList::SetStatus(uint32 uin, int32 status)
{
	// The loop goes on after a match, so every record with this UIN gets the status.
	for (int32 index = 0; index < CountContacts(); index++) {
		const Person* person = ContactAt(index);
		if (person->uin != uin)
			continue;
		fStatus[index] = status;
		if (status == STATUS_ONLINE && person->onlinealert && person->authorised) {
			char text[80];
			std::snprintf(text, sizeof(text), "%s is Online", person->nickname);
			BAlert* alert = new BAlert("Online Alert", text, "OK");
			alert->SetShortcut(0, B_ESCAPE);
			// Not waited for: the application's loop and the window stay live meanwhile.
			alert->Go(nullptr);
		}
	}
	Invalidate();
}

void
InterimContactList::SetAllOffline()
{
	for (int32 index = 0; index < CountContacts(); index++) {
		if (ContactAt(index)->authorised)
			fStatus[index] = STATUS_OFFLINE;
	}
	Invalidate();
}

status_t
InterimContactList::AddContact(
	char* name, uint32 uin, const char* email, const char* nick, bool auth)
{
	// The store reports where it put the contact, because the status must go into the same slot.
	// While the index is still -1 nothing is written.
	int32 index = -1;
	status_t result = VeskContactStore::AddContact(name, uin, email, nick, auth, &index);
	if (result == B_OK && index >= 0)
		fStatus[index] = auth ? STATUS_OFFLINE : STATUS_UNAUTHORISED;
	Invalidate();
	return result;
}

void
InterimContactList::SetAuthorised(uint32 uin)
{
	// Only the flag changes; from then on the row's group follows the status already held, until
	// SetStatus replaces it.
	MarkAuthorised(uin);
	Invalidate();
}

int32
InterimContactList::StatusAt(int32 index) const
{
	return index >= 0 && index < CountContacts() ? fStatus[index] : STATUS_OFFLINE;
}

int32
InterimContactList::CountRows() const
{
	return 3 + CountContacts();
}

BWindow*
InterimContactList::HistoryWindowAt(int32 index) const
{
	return index >= 0 && index < CountContacts() ? fHistory[index] : nullptr;
}

void
InterimContactList::SetHistoryWindowAt(int32 index, BWindow* window)
{
	// An index out of range is ignored. The window is only remembered, not owned: the list does
	// not delete it.
	if (index >= 0 && index < CountContacts())
		fHistory[index] = window;
}

void
InterimContactList::Draw(BRect updateRect)
{
	SetHighColor(ViewColor());
	FillRect(updateRect);
	font_height height;
	GetFontHeight(&height);
	float lineHeight = height.ascent + height.descent + height.leading + 2;
	// The bottom of the last row drawn; each group carries on where the one before it ended.
	float y = 0;
	for (int32 group = 0; group < 3; group++)
		_DrawGroup(group, kGroupTitles[group], &y, lineHeight);
}

void
InterimContactList::_DrawGroup(int32 group, const char* title, float* y, float lineHeight)
{
	font_height height;
	GetFontHeight(&height);
	SetHighColor(0, 0, 0);
	SetLowColor(ViewColor());
	*y += lineHeight;
	// The baseline sits above the row's bottom by the descent and one pixel. With an ascent of 10,
	// a descent of 3 and no leading, rows are 15 high and the first title's baseline is at 11.
	DrawString(title, BPoint(4, *y - height.descent - 1));
	// Each group scans the whole store, so contacts keep the store's order within their group.
	for (int32 index = 0; index < CountContacts(); index++) {
		const Person* person = ContactAt(index);
		if (GroupOf(fStatus[index], person->authorised) != group)
			continue;
		*y += lineHeight;
		SetHighColor(VeskListColours::GetColour(fStatus[index]));
		const char* text =
			person->shownick && person->nickname[0] != '\0' ? person->nickname : person->name;
		DrawString(text, BPoint(20, *y - height.descent - 1));
	}
}
