#include "VeskHistWindow.h"

#include "MessageTypes.h"
#include "Messages.h"
#include "VeskHistListItem.h"
#include "VeskHistoryExporter.h"
#include "VeskHistoryList.h"
#include "VeskPreferences.h"

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <CheckBox.h>
#include <Clipboard.h>
#include <Entry.h>
#include <EscapeFilter.h>
#include <FindDirectory.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const rgb_color kViewColour = { 219, 219, 219, 255 };
const float kInset = 4;
// Headings are 12 high, or as high as the plain font needs.
const float kHeadingHeight = 12;
const float kHeadingStart = 20;
const float kDateWidth = 96;
const float kFromWidth = 72;

float
heading_height()
{
	font_height height;
	be_plain_font->GetHeight(&height);
	return std::max(kHeadingHeight, ceilf(height.ascent + height.descent + height.leading));
}

// One key per contact, such as "Hist-12345". The constructor and QuitRequested() both build it
// here, so a window finds the frame it saved.
void
frame_key(char* key, size_t size, uint32 uin)
{
	snprintf(key, size, "Hist-%lu", (unsigned long)uin);
}

} // namespace

VeskHistWindow::VeskHistWindow(BRect frame, VeskServer*, uint32 workspaces, bool, uint32 uin) :
	BWindow(frame, "Contact History", B_TITLED_WINDOW, 0, workspaces),
	fUIN(uin),
	fMeasuredWidth(-1)
{
	char title[64];
	snprintf(title, sizeof(title), "Contact History - %lu", (unsigned long)uin);
	SetTitle(title);
	ResizeTo(400, 200);
	char key[32];
	frame_key(key, sizeof(key), uin);
	bool showDate, allLines, oldestFirst;
	{
		VeskPreferences preferences(B_READ_ONLY);
		BRect stored = preferences.winLoad(key, frame);
		MoveTo(stored.LeftTop());
		ResizeTo(stored.Width(), stored.Height());
		showDate = preferences.LoadBool("dateshow");
		allLines = preferences.LoadBool("alllines");
		oldestFirst = preferences.LoadBool("oldestfirst");
	}

	fBackground = new BView(Bounds(), "HistView", B_FOLLOW_ALL, B_WILL_DRAW);
	fBackground->SetViewColor(kViewColour);
	AddChild(fBackground);
	BRect inset = fBackground->Bounds().InsetByCopy(kInset, kInset);

	// Two rows under the list, each control at its preferred size: the check boxes, 16 apart, and
	// under them the buttons, 8 apart. The six side by side would not fit the window's width.
	// The rows are made first and moved down to the bottom once the window is as large as
	// they need.
	float x = inset.left;
	float rowTop = 0;
	float rowWidth = 0;
	auto place = [&](BView* control, float gap) {
		fBackground->AddChild(control);
		control->ResizeToPreferred();
		control->MoveTo(x, rowTop);
		rowWidth = std::max(rowWidth, x + control->Bounds().Width() + 1);
		x += control->Bounds().Width() + 1 + gap;
	};
	fShowDate = new BCheckBox(BRect(0, 0, 79, 19), "showdate", "Show Date",
		new BMessage(MSG_HIST_SHOW_DATE), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(fShowDate, 16);
	fAllLines = new BCheckBox(BRect(0, 0, 79, 19), "alllines", "Show All Lines",
		new BMessage(MSG_HIST_ALL_LINES), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(fAllLines, 16);
	fOldestFirst = new BCheckBox(BRect(0, 0, 79, 19), "oldestfirst", "Oldest First",
		new BMessage(MSG_HIST_OLDEST_FIRST), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(fOldestFirst, 16);

	x = inset.left;
	BButton* close = new BButton(BRect(0, 0, 59, 23), "Close", "Close",
		new BMessage(MSG_HIST_CLOSE), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(close, 8);
	BButton* remove = new BButton(BRect(0, 0, 59, 23), "Delete", "Delete",
		new BMessage(MSG_HIST_DELETE), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(remove, 8);
	BButton* removeAll = new BButton(BRect(0, 0, 59, 23), "DeleteAll", "Delete All",
		new BMessage(MSG_HIST_DELETE_ALL), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(removeAll, 8);
	BButton* exportAll = new BButton(BRect(0, 0, 59, 23), "Export", "Export…",
		new BMessage(MSG_HIST_EXPORT), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	place(exportAll, 8);
	fShowDate->SetValue(showDate ? B_CONTROL_ON : B_CONTROL_OFF);
	fAllLines->SetValue(allLines ? B_CONTROL_ON : B_CONTROL_OFF);
	fOldestFirst->SetValue(oldestFirst ? B_CONTROL_ON : B_CONTROL_OFF);
	for (BControl* control :
		{ (BControl*)close, (BControl*)fShowDate, (BControl*)fAllLines, (BControl*)fOldestFirst,
			(BControl*)remove, (BControl*)removeAll, (BControl*)exportAll })
		control->SetTarget(this);
	SetDefaultButton(close);
	close_on_escape(this, MSG_HIST_CLOSE);

	float checkHeight = fShowDate->Bounds().Height() + 1;
	float buttonHeight = close->Bounds().Height() + 1;
	float bottomRows = 8 + checkHeight + 8 + buttonHeight;
	SetSizeLimits(rowWidth + kInset, 4096,
		2 * kInset + heading_height() + 2 + 3 * heading_height() + B_H_SCROLL_BAR_HEIGHT + 4
			+ bottomRows,
		4096);
	inset = fBackground->Bounds().InsetByCopy(kInset, kInset);
	for (BView* check : { (BView*)fShowDate, (BView*)fAllLines, (BView*)fOldestFirst })
		check->MoveTo(check->Frame().left, inset.bottom - buttonHeight - 8 - checkHeight + 1);
	for (BView* button : { (BView*)close, (BView*)remove, (BView*)removeAll, (BView*)exportAll })
		button->MoveTo(button->Frame().left, inset.bottom - buttonHeight + 1);

	BRect tabs(
		inset.left, inset.top + heading_height() + 2, inset.right, inset.bottom - bottomRows);
	fTabs = new BView(tabs, "HistTabs", B_FOLLOW_ALL, B_WILL_DRAW);
	fTabs->SetViewColor(kViewColour);
	fBackground->AddChild(fTabs);
	BRect listFrame = fTabs->Bounds();
	listFrame.right -= B_V_SCROLL_BAR_WIDTH + 1;
	listFrame.bottom -= B_H_SCROLL_BAR_HEIGHT + 1;
	// Inside the scroll view's border, which lies within the tabs.
	listFrame.InsetBy(2, 2);
	fList = new VeskHistoryList(listFrame, "QueryList", uin, B_MULTIPLE_SELECTION_LIST,
		B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	fList->SetInvocationMessage(new BMessage(MSG_HIST_OPEN));
	AddShortcut('C', B_COMMAND_KEY, new BMessage(B_COPY));
	fScroll = new BScrollView("All Messages", fList, B_FOLLOW_ALL, 0, true, true);
	fTabs->AddChild(fScroll);
	_BuildHeadings(showDate);

	PostMessage(MSG_HIST_OLDEST_FIRST);
	PostMessage(MSG_HIST_ALL_LINES);
	PostMessage(MSG_HIST_SHOW_DATE);
	Show();
}

VeskHistWindow::~VeskHistWindow()
{
}

void
VeskHistWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_HIST_CLOSE:
			PostMessage(B_QUIT_REQUESTED);
			break;

		case MSG_HIST_OLDEST_FIRST:
			_OldestFirst();
			break;

		case MSG_HIST_ALL_LINES:
			_AllLines();
			break;

		case MSG_HIST_SHOW_DATE:
			_ShowDate();
			break;

		case MSG_HIST_DELETE:
			_Delete();
			break;

		case MSG_HIST_DELETE_ALL:
			_DeleteAll();
			break;

		case MSG_HIST_EXPORT:
			_Export();
			break;

		case MSG_HIST_ROWS_MEASURED:
			_UpdateHorizontalScrolling();
			break;

		case B_COPY:
			_Copy();
			break;

		case MSG_HIST_OPEN:
			_OpenSelectedEvent();
			break;

		default:
			BWindow::MessageReceived(message);
	}
}

void
VeskHistWindow::_Copy()
{
	std::vector<VeskHistListItem*> rows;
	for (int32 i = 0; i < fList->CountItems(); i++) {
		if (fList->IsItemSelected(i))
			rows.push_back(static_cast<VeskHistListItem*>(fList->ItemAt(i)));
	}
	if (rows.empty())
		return;
	std::stable_sort(rows.begin(), rows.end(),
		[](VeskHistListItem* a, VeskHistListItem* b) { return a->When() < b->When(); });
	std::string text;
	for (VeskHistListItem* row : rows) {
		std::string date = row->DateText();
		if (!date.empty() && date.back() == ',')
			date.pop_back();
		text += date + " " + row->TimeText() + " " + row->Nick() + ": " + row->Text() + "\n";
	}
	if (be_clipboard->Lock()) {
		be_clipboard->Clear();
		be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text.data(), text.size());
		be_clipboard->Commit();
		be_clipboard->Unlock();
	}
}

void
VeskHistWindow::_OpenSelectedEvent()
{
	VeskHistListItem* row =
		dynamic_cast<VeskHistListItem*>(fList->ItemAt(fList->CurrentSelection()));
	if (row == nullptr)
		return;
	if (row->Type() == ICQ_MSG_URL) {
		BMessage open(MSG_OPEN_URL);
		open.AddString("url", row->Text());
		be_app_messenger.SendMessage(&open);
		return;
	}
	std::string title = std::string(row->Nick()) + ", " + row->DateText() + " " + row->TimeText();
	BAlert* alert = new BAlert(
		title.c_str(), row->Text(), "Close", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	// Read beside the history, which stays usable.
	alert->Go(nullptr);
}

void
VeskHistWindow::_BuildHeadings(bool showDate)
{
	for (const char* name : { "date", "from", "text" }) {
		if (BView* heading = fBackground->FindView(name)) {
			fBackground->RemoveChild(heading);
			delete heading;
		}
	}
	// Over the rows' columns, which widen with the list's font as the headings do.
	BFont font;
	fList->GetFont(&font);
	float scale = std::max(1.0f, font.Size() / 12.0f);
	float x = kInset + kHeadingStart * scale;
	float top = kInset;
	float height = heading_height();
	if (showDate) {
		fBackground->AddChild(new BStringView(
			BRect(x, top, x + kDateWidth * scale - 1, top + height - 1), "date", "Date"));
		x += kDateWidth * scale;
	}
	fBackground->AddChild(new BStringView(
		BRect(x, top, x + kFromWidth * scale - 1, top + height - 1), "from", "From"));
	x += kFromWidth * scale;
	// The last heading has the rest of the row.
	fBackground->AddChild(
		new BStringView(BRect(x, top, fBackground->Bounds().right - kInset, top + height - 1),
			"text", "Message Text", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
}

void
VeskHistWindow::_OldestFirst()
{
	bool oldestFirst = fOldestFirst->Value() == B_CONTROL_ON;
	// The rows were sorted with the flag they have, and keep that order: the window's first
	// look at the box (newest first, as the list is read) sorts nothing.
	VeskHistListItem* first = static_cast<VeskHistListItem*>(fList->FirstItem());
	if (first == nullptr || first->IsOldestFirst() == oldestFirst)
		return;
	fList->DoForEach(VeskHistListItem::ReverseSort, &oldestFirst);
	fList->SortItems(VeskHistListItem::compare_func);
	fList->Invalidate();
}

void
VeskHistWindow::_AllLines()
{
	bool allLines = fAllLines->Value() == B_CONTROL_ON;
	// Rows start with one line shown: with the box off at the window's first look at it, every
	// row is measured as it is already.
	VeskHistListItem* first = static_cast<VeskHistListItem*>(fList->FirstItem());
	if (first == nullptr || first->ShowsAllLines() == allLines) {
		_UpdateHorizontalScrolling();
		return;
	}
	fList->DoForEach(VeskHistListItem::ShowAllLines, &allLines);
	fMeasuredWidth = fList->Bounds().Width();
	// Setting the font measures every row again; the face switch only makes it a change, since
	// the rows draw in faces of their own.
	BFont font;
	fList->GetFont(&font);
	font.SetFace(font.Face() == B_ITALIC_FACE ? B_REGULAR_FACE : B_ITALIC_FACE);
	fList->SetFont(&font);
	fList->Invalidate();
	_UpdateHorizontalScrolling();
	UpdateIfNeeded();
}

void
VeskHistWindow::_ShowDate()
{
	bool showDate = fShowDate->Value() == B_CONTROL_ON;
	_BuildHeadings(showDate);
	fList->DoForEach(VeskHistListItem::ShowDate, &showDate);
	// No measuring or scroll bar update is needed, because a row's width includes the date column
	// even when it is hidden.
	fList->Invalidate();
}

void
VeskHistWindow::_Delete()
{
	if (fList->CurrentSelection() < 0) {
		(new BAlert("No items found", "No events were selected for deletion from the list", "OK",
			 nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
			->Go();
		return;
	}
	// CurrentSelection(n) gives the index of the n-th selected row and a negative value past the
	// last: with three rows selected, 0 to 2 succeed, 3 fails and the count is 3.
	unsigned long count = 0;
	while (fList->CurrentSelection(int32(count)) >= 0)
		count++;
	char text[160];
	snprintf(text, sizeof(text),
		"Are you sure you want to delete the %lu selected events from this contact history?",
		count);
	BAlert* confirm = new BAlert(
		"Confirm deletion", text, "Yes", "No", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	// Go() waits for the answer and returns the button's index, so 0 is Yes and any other result
	// leaves the history as it is.
	if (confirm->Go() != 0)
		return;
	if (!fList->Delete()) {
		(new BAlert("Problem", "Some items could not be deleted", "OK", nullptr, nullptr,
			 B_WIDTH_AS_USUAL, B_INFO_ALERT))
			->Go();
	}
	_UpdateHorizontalScrolling();
}

void
VeskHistWindow::_DeleteAll()
{
	BAlert* confirm = new BAlert("Confirm delete all",
		"Are you sure you want to delete all events in this contact history?", "Yes", "No", nullptr,
		B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	if (confirm->Go() != 0)
		return;
	// A file that could not be removed is said so here too, and its row stays.
	if (!fList->DeleteAll()) {
		(new BAlert("Problem", "Some items could not be deleted", "OK", nullptr, nullptr,
			 B_WIDTH_AS_USUAL, B_INFO_ALERT))
			->Go();
	}
	_UpdateHorizontalScrolling();
}

bool
VeskHistWindow::QuitRequested()
{
	char key[32];
	frame_key(key, sizeof(key), fUIN);
	{
		VeskPreferences preferences(B_READ_WRITE);
		preferences.winSave(key, Frame());
		// The frame is kept per contact, but these three settings have one key each for all
		// contacts, so the window closed last decides how the next one opens.
		preferences.SaveBool("dateshow", fShowDate->Value() == B_CONTROL_ON);
		preferences.SaveBool("alllines", fAllLines->Value() == B_CONTROL_ON);
		preferences.SaveBool("oldestfirst", fOldestFirst->Value() == B_CONTROL_ON);
	}
	BMessage closed(MSG_CONTACT_HISTORY);
	closed.AddInt32("uin", int32(fUIN));
	closed.AddBool("open", false);
	be_app_messenger.SendMessage(&closed);
	return true;
}

void
VeskHistWindow::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
	// Wrapped rows are measured again at the new width; a move or a change of height alone
	// (the desktop's first report of the frame among them) leaves them as they are.
	if (fAllLines->Value() == B_CONTROL_ON && fList->Bounds().Width() != fMeasuredWidth) {
		fMeasuredWidth = fList->Bounds().Width();
		BFont font;
		fList->GetFont(&font);
		font.SetFace(font.Face() == B_ITALIC_FACE ? B_REGULAR_FACE : B_ITALIC_FACE);
		fList->SetFont(&font);
		fList->Invalidate();
	}
	_UpdateHorizontalScrolling();
}

void
VeskHistWindow::_UpdateHorizontalScrolling()
{
	float widest = 0;
	fList->DoForEach(VeskHistListItem::GetWidest, &widest);
	float visible = fList->Bounds().right - 14;
	// Raising the widest to the visible width keeps the range from going negative when the rows
	// fit. Unscrolled, with the right edge at 314, visible is 300: a row 500 wide gives a range of
	// 0 to 200 and a proportion of 0.6, while one 250 wide gives an empty range and a proportion
	// of 1.
	if (visible > widest)
		widest = visible;
	BScrollBar* bar = fScroll->ScrollBar(B_HORIZONTAL);
	if (bar == nullptr)
		return;
	if (bar->Value() > widest - visible)
		bar->SetValue(widest - visible);
	bar->SetProportion(widest > 0 ? visible / widest : 1);
	bar->SetRange(0, widest - visible);
	bar->SetSteps(10, 30);
}

void
VeskHistWindow::_Export()
{
	// There is no file dialog to ask with: the mailbox goes to the home folder under a name of
	// its own, never over an earlier export, and the alert says where. A mail program opens it;
	// `vesk --export` writes other names and JSON Lines.
	const char* home = "/boot/home";
	std::string base = std::string(home) + "/Vesk history " + std::to_string(fUIN);
	std::string path = base + ".mbox";
	// The first free name is taken: with the plain name and " (2)" present, this export gets "
	// (3)".
	for (int32 copy = 2; BEntry(path.c_str()).Exists(); copy++)
		path = base + " (" + std::to_string(copy) + ").mbox";

	uint32 own = 0;
	{
		VeskPreferences preferences(B_READ_ONLY);
		preferences.uidLoad(&own, nullptr);
	}
	VeskHistoryExporter exporter(fUIN, own);
	status_t status = exporter.Read();
	// A failed read skips the writing, and its status is then the one the alert explains.
	if (status == B_OK)
		status = exporter.WriteFile(VeskHistoryExporter::EXPORT_MBOX, path.c_str());

	std::string shown = map_platform_path(path.c_str());
	char text[B_PATH_NAME_LENGTH + 256];
	if (status == B_OK) {
		snprintf(text, sizeof(text), "%lu events of this contact were saved as a mailbox in\n%s",
			(unsigned long)exporter.Events().size(), shown.c_str());
		(new BAlert(
			 "History exported", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
			->Go();
	} else {
		snprintf(text, sizeof(text), "The history could not be saved in\n%s:\n%s", shown.c_str(),
			VeskHistoryExporter::StatusText(status).c_str());
		(new BAlert("Problem", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
			->Go();
	}
}
