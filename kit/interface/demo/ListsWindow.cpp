/*
 * Builds a window with three tabs, for grouped contacts, a message history and a colour picker,
 * above a status line that tells what the user did. The constructor creates the pages in tab
 * order; from then on messages drive the window. The lists, the sort button and the picker send
 * their codes to MessageReceived, which reads the state back from the views and rewrites the
 * status line. The contact and history rows measure or draw themselves through their item classes,
 * and rows pass through _Keep so that the window frees them.
 */
#include "ListsWindow.h"

#include <Button.h>
#include <ColorControl.h>
#include <Font.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <OutlineListView.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringItem.h>
#include <StringView.h>
#include <TabView.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const uint32 kMsgContactSelected = 'csel';
const uint32 kMsgContactInvoked = 'cinv';
const uint32 kMsgHistorySelected = 'hsel';
const uint32 kMsgColourChanged = 'colr';
const uint32 kMsgSortContacts = 'sort';

// A contact row: a coloured dot, then the name in the status's colour.
class ContactItem : public BListItem {
public:
	ContactItem(const char* name, rgb_color colour) :
		fName(name),
		fColour(colour)
	{
	}

	void
	DrawItem(BView* owner, BRect frame, bool complete) override
	{
		font_height height;
		owner->GetFontHeight(&height);
		// Height of one text line, used below as the size of the square that holds the dot.
		float h = ceilf(height.ascent + height.descent + height.leading) + 1;
		// The background is painted only for a selected row or when the list asks for a complete
		// redraw; otherwise the dot and the name go over what is there.
		if (IsSelected() || complete) {
			owner->SetHighColor(
				IsSelected() ? rgb_color { 219, 219, 219, 255 } : owner->ViewColor());
			owner->FillRect(BRect(frame.left, frame.top, frame.right, frame.bottom));
		}
		owner->SetHighColor(fColour);
		// With h at 17 and the row at (0, 0), the dot fills (2, 3) to (14, 15) and the name starts
		// at x = 19.
		owner->FillEllipse(
			BRect(frame.left + 2, frame.top + 3, frame.left + h - 3, frame.top + h - 2));
		owner->DrawString(fName.c_str(), BPoint(frame.left + h + 2, frame.bottom - 3));
		// The rows draw into one shared view, so a colour left set here would carry over to
		// whatever is drawn next.
		owner->SetHighColor(0, 0, 0);
	}

	const char*
	Name() const
	{
		return fName.c_str();
	}

private:
	std::string fName;
	rgb_color fColour;
};

// A history row: the time, the sender and a text of one or more lines, each row as high as
// its lines and as wide as its longest line.
class HistoryItem : public BListItem {
public:
	HistoryItem(const char* when, const char* nick, const char* text) :
		fWhen(when),
		fNick(nick),
		fText(text),
		fLineHeight(0)
	{
	}

	// Measures the row for the list, which calls this when the row joins it or the font changes.
	// It must run before DrawItem, which uses the fLineHeight set here.
	void
	Update(BView* owner, const BFont* font) override
	{
		font_height height;
		font->GetHeight(&height);
		fLineHeight = ceilf(height.ascent + height.descent + height.leading) + 1;
		int lines = 1;
		float widest = 0;
		size_t start = 0;
		// Splits at each newline and takes the rest of the text as the last line. "Hello!" is one
		// line, a text with two newlines is three, and an empty text still counts as one.
		while (true) {
			size_t end = fText.find('\n', start);
			std::string line = fText.substr(start, end == std::string::npos ? end : end - start);
			widest = std::max(widest, owner->StringWidth(line.c_str()));
			if (end == std::string::npos)
				break;
			start = end + 1;
			lines++;
		}
		// Three lines of 16 make a row 50 high.
		SetHeight(fLineHeight * lines + 2);
		// The list's horizontal scrolling relies on this width: the text column's start, the
		// longest line and a margin of 8.
		SetWidth(kTextColumn + widest + 8);
	}

	void
	DrawItem(BView* owner, BRect frame, bool complete) override
	{
		if (IsSelected() || complete) {
			owner->SetHighColor(
				IsSelected() ? rgb_color { 219, 219, 219, 255 } : owner->ViewColor());
			owner->FillRect(frame);
		}
		// The time, the sender and the first line of the text share this baseline; further lines
		// move down by fLineHeight. The split has to match the one in Update, or lines would fall
		// outside the row.
		float baseline = frame.top + fLineHeight - 2;
		owner->SetHighColor(49, 61, 225);
		owner->DrawString(fWhen.c_str(), BPoint(frame.left + 4, baseline));
		owner->SetHighColor(255, 0, 0);
		owner->DrawString(fNick.c_str(), BPoint(frame.left + 120, baseline));
		owner->SetHighColor(0, 0, 0);
		size_t start = 0;
		while (true) {
			size_t end = fText.find('\n', start);
			std::string line = fText.substr(start, end == std::string::npos ? end : end - start);
			owner->DrawString(line.c_str(), BPoint(frame.left + kTextColumn, baseline));
			if (end == std::string::npos)
				break;
			start = end + 1;
			baseline += fLineHeight;
		}
	}

private:
	// Used for both measuring and drawing, so the width reported to the list fits the place where
	// the text really begins.
	static constexpr float kTextColumn = 180;

	std::string fWhen;
	std::string fNick;
	std::string fText;
	float fLineHeight;
};

// Compares bytes, so capitals come before small letters: Bob, Mallory, Zoe, alice. Rows that are
// not contacts compare as equal.
int
by_name(const BListItem* a, const BListItem* b)
{
	const ContactItem* first = dynamic_cast<const ContactItem*>(a);
	const ContactItem* second = dynamic_cast<const ContactItem*>(b);
	if (first == nullptr || second == nullptr)
		return 0;
	return std::strcmp(first->Name(), second->Name());
}

} // namespace

// Hands the row to fRows for deletion with the window and returns the same pointer with its own
// type, so that a call can wrap a new row right where it is added to a list.
template <typename Row>
Row*
ListsWindow::_Keep(Row* row)
{
	fRows.emplace_back(row);
	return row;
}

ListsWindow::ListsWindow(BRect frame) :
	BWindow(frame, "Lists, tabs and colours", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
{
	BView* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
	panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(panel);

	BRect bounds = panel->Bounds();
	// The 30 pixels left free at the bottom hold the status line.
	fTabs =
		new BTabView(BRect(4, 4, bounds.right - 4, bounds.bottom - 30), "tabs", B_WIDTH_FROM_LABEL);
	panel->AddChild(fTabs);
	// The pages are built to the size of the tab view's container, so the layout sums in the _Make
	// methods start from the real space.
	BRect page = fTabs->ContainerView()->Bounds();
	fTabs->AddTab(_MakeContactsPage(page));
	fTabs->AddTab(_MakeHistoryPage(page));
	fTabs->AddTab(_MakeColoursPage(page));

	fStatus = new BStringView(BRect(8, bounds.bottom - 24, bounds.right - 8, bounds.bottom - 6),
		"status", "Click a group's triangle; Shift and Ctrl select several history rows.",
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	panel->AddChild(fStatus);
}

BView*
ListsWindow::_MakeContactsPage(BRect frame)
{
	BView* page = new BView(frame, "Contacts", B_FOLLOW_ALL, B_WILL_DRAW);
	page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

	// Leaves room for the vertical scroll bar, which the scroll view puts outside the list, and
	// for the button below.
	BRect listFrame(8, 8, frame.Width() - 8 - B_V_SCROLL_BAR_WIDTH - 4, frame.Height() - 40);
	fContacts = new BOutlineListView(listFrame, "contacts");
	const rgb_color online = { 40, 170, 40, 255 };
	const rgb_color away = { 64, 162, 255, 255 };
	const rgb_color offline = { 75, 96, 154, 255 };
	const rgb_color waiting = { 144, 64, 221, 255 };

	// Each group has five places for names; unused ones are nullptr and are skipped by the loop.
	struct Group {
		const char* label;
		rgb_color colour;
		const char* names[5];
	} groups[] = {
		{ "Online", online, { "Zoe", "alice", "Bob", "Mallory", nullptr } },
		{ "Offline", offline, { "Trent", "Carol", "Dave", nullptr, nullptr } },
		{ "Waiting", waiting, { "Peggy", nullptr, nullptr, nullptr, nullptr } },
	};

	for (const Group& group : groups) {
		BStringItem* row = _Keep(new BStringItem(group.label));
		// The group's row must be in the list before contacts can be added under it.
		fContacts->AddItem(row);
		for (const char* name : group.names) {
			if (name != nullptr)
				fContacts->AddUnder(_Keep(new ContactItem(name, group.colour)), row);
		}
	}
	// Item 0 of the full list is the Online row, the first one added. Eve is added apart from the
	// table because her colour differs from her group's.
	fContacts->AddUnder(_Keep(new ContactItem("Eve (away)", away)), fContacts->FullListItemAt(0));
	fContacts->SetSelectionMessage(new BMessage(kMsgContactSelected));
	fContacts->SetInvocationMessage(new BMessage(kMsgContactInvoked));
	page->AddChild(new BScrollView("contacts scroll", fContacts, B_FOLLOW_ALL, 0, false, true));

	BButton* sort = new BButton(BRect(8, frame.Height() - 32, 120, frame.Height() - 8), "sort",
		"Sort groups", new BMessage(kMsgSortContacts), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	page->AddChild(sort);
	return page;
}

BView*
ListsWindow::_MakeHistoryPage(BRect frame)
{
	BView* page = new BView(frame, "History", B_FOLLOW_ALL, B_WILL_DRAW);
	page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BRect listFrame(8, 8, frame.Width() - 8 - B_V_SCROLL_BAR_WIDTH - 4,
		frame.Height() - 8 - B_H_SCROLL_BAR_HEIGHT - 4);
	fHistory = new BListView(listFrame, "history", B_MULTIPLE_SELECTION_LIST);
	const char* texts[] = {
		"Hello!",
		"Are you coming tonight?\nWe meet at eight.\nBring the maps.",
		"http://example.org/a/rather/long/address/that/needs/sideways/scrolling/to/read/whole",
		"An authorisation request was received. \nRequested reason:\nPlease add me",
		"See you.",
	};
	for (int i = 0; i < 40; i++) {
		char when[32];
		// For i = 30 this gives "03 Dec 26, 14:30". The minute is i itself, which stays below 60
		// because the loop ends at 39.
		std::snprintf(when, sizeof(when), "%02d Dec 26, %02d:%02d", 1 + i % 28, 8 + i % 12, i);
		fHistory->AddItem(_Keep(new HistoryItem(when, i % 2 == 0 ? "alice" : "me", texts[i % 5])));
	}
	fHistory->SetSelectionMessage(new BMessage(kMsgHistorySelected));
	page->AddChild(new BScrollView("history scroll", fHistory, B_FOLLOW_ALL, 0, true, true));
	return page;
}

BView*
ListsWindow::_MakeColoursPage(BRect frame)
{
	BView* page = new BView(frame, "Colors", B_FOLLOW_ALL, B_WILL_DRAW);
	page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fSwatch = new BView(BRect(8, 8, 256, 60), "swatch", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	page->AddChild(fSwatch);
	fPicker = new BColorControl(
		BPoint(8, 72), B_CELLS_32x8, 6, "colorpicker", new BMessage(kMsgColourChanged));
	fPicker->SetValue(rgb_color { 90, 240, 90, 255 });
	page->AddChild(fPicker);
	// Called directly so that the swatch starts out in the picker's colour, without waiting for a
	// first change message. Both views must exist by now.
	_ShowColour();
	return page;
}

// The swatch has no drawing code of its own: its background colour is the sample, and the
// Invalidate makes it show.
void
ListsWindow::_ShowColour()
{
	rgb_color colour = fPicker->ValueAsColor();
	fSwatch->SetViewColor(colour);
	fSwatch->Invalidate();
}

void
ListsWindow::MessageReceived(BMessage* message)
{
	char text[160];
	switch (message->what) {
		case kMsgContactSelected: {
			// This index counts only the rows in view, without those of collapsed groups; the
			// numbers in the text come from the full list. A group's heading fails the cast, and
			// the status line then stays as it was.
			BListItem* item = fContacts->ItemAt(fContacts->CurrentSelection());
			if (ContactItem* contact = dynamic_cast<ContactItem*>(item)) {
				std::snprintf(text, sizeof(text), "Selected %s (row %d of %d in the full list)",
					contact->Name(), (int)fContacts->FullListCurrentSelection(),
					(int)fContacts->FullListCountItems());
				fStatus->SetText(text);
			}
			break;
		}
		case kMsgContactInvoked:
			fStatus->SetText("Invoked: a double click or Enter on a contact.");
			break;
		case kMsgSortContacts:
			// Walks the full list so that collapsed groups are sorted too. Only rows below a
			// heading change places, so the headings keep their indexes while the loop runs.
			for (int32 i = 0; i < fContacts->FullListCountItems(); i++) {
				BListItem* item = fContacts->FullListItemAt(i);
				if (item->OutlineLevel() == 0)
					fContacts->SortItemsUnder(item, true, by_name);
			}
			fStatus->SetText("Sorted under each group (byte order: lower case last).");
			break;
		case kMsgHistorySelected: {
			int32 count = 0;
			// CurrentSelection(n) gives the index of the nth selected row and a negative value
			// past the last, so the count is where it stops.
			while (fHistory->CurrentSelection(count) >= 0)
				count++;
			std::snprintf(text, sizeof(text), "%d history rows selected", (int)count);
			fStatus->SetText(text);
			break;
		}
		case kMsgColourChanged: {
			_ShowColour();
			rgb_color colour = fPicker->ValueAsColor();
			std::snprintf(text, sizeof(text), "Colour %d, %d, %d (value 0x%08x)", colour.red,
				colour.green, colour.blue, (unsigned)fPicker->Value());
			fStatus->SetText(text);
			break;
		}
		// Whatever is not handled here must reach BWindow, which answers the system's messages.
		default:
			BWindow::MessageReceived(message);
			break;
	}
}
