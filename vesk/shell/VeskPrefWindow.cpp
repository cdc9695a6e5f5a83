/*
 * Builds the preferences window, fills it from the stored settings and writes them back when Save
 * is pressed. The constructor lays out four tabs from the size of the font, loads colours and
 * values into them, and queues two messages that bring the colour picker into step before it shows
 * the window. While the window is open, check boxes and text fields hold their own edits, but a
 * picked colour goes straight into fColors or fListBackground. Radio buttons carry the address of
 * the colour they stand for, and the picker works on whichever radio is on. Save checks the server
 * and the sound files first, then writes, tells the application and quits; Cancel quits without
 * writing.
 */
#include "VeskPrefWindow.h"

#include "Messages.h"
#include "SoundChoice.h"
#include "SoundFileCheck.h"
#include "VeskPreferences.h"

#include <Alert.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <ColorControl.h>
#include <Entry.h>
#include <EscapeFilter.h>
#include <Font.h>
#include <MediaDefs.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <Tab.h>
#include <TabView.h>
#include <TextControl.h>
#include <Trace.h>
#include <VeskLayout.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const BPrivate::TraceArea trace("PrefWindow:\t");

const uint32 kMsgSave = 'Psav';
const uint32 kMsgCancel = 'Pcxl';
const uint32 kMsgShowColour = 'Pbcc';
const uint32 kMsgColourChanged = 'Pcch';
const uint32 kMsgChanged = 'Pchg';
const uint32 kMsgReload = 'Prel';
const uint32 kMsgPlay = 'Pply';

const rgb_color kViewColour = { 219, 219, 219, 255 };
const rgb_color kWhite = { 255, 255, 255, 255 };
const rgb_color kBlack = { 0, 0, 0, 255 };

// In rows of the top view's font: the window is 25 rows wide and 16 high.
const float kWidthInRows = 25;
// With a font height of 16 a row is 24, so the window becomes 600 by 384 whatever size the
// caller's frame had.
const float kHeightInRows = 16;
const float kTabsInset = 4;
const float kControlInset = 4;

const float kPlayGap = 6;
// What a slot that plays nothing shows; saved as the empty string.
const char* const kNoSound = "(none)";

// Serves as both the preference key and the name of the text field's view.
const char* const kServerKey = "server";


// The panel ends 72 above the tab's bottom and the picker starts 64 above it, which leaves a gap
// of 8. The picker's 8 rows of cells at 6 pixels take 48 of those 64.
const float kPanelWidth = 256;
const float kPanelBottomSpace = 72;
const float kRadioLeft = 8;
const float kRadioWidth = 180;
const float kPickerBottomSpace = 64;
const float kPickerCellSize = 6;

// The key is the check box's view name as well as its preference key; loading and saving find the
// setting through that name. A row that is not enabled is shown greyed, but its value is still
// loaded and written back.
struct CheckBoxRow {
	const char* key;
	const char* label;
	bool enabled;
};

// Shown in this order. These 12 rows, the 3 for security and the 1 for sounds make the 16 keys of
// kSaveOrder. A new row needs an entry there too and room in kCheckBoxCount; without the entry its
// box is loaded but not saved.
const CheckBoxRow kGeneralRows[] = {
	{ "allworkspaces", "Vesk window present in all Workspaces.", true },
	{ "inworkspaces", "Incoming messages window present in all workspaces.", true },
	{ "alwaysontop", "Vesk window always on top.", false },
	{ "autohide", "AutoHide Vesk Window.", false },
	{ "snaptoedge", "Vesk Window snaps to screen edge.", false },
	{ "entertosend", "Enter sends messages instead of new line.", true },
	{ "incomingopen", "Incoming Messages window opens on receipt of message.", true },
	{ "replyclose", "Reply closes Incoming Messages window.", true },
	{ "dateshow", "Show date received in Incoming Message window.", true },
	{ "autologin", "Automatically login on program launch.", true },
	{ "serversend", "Auto-send undeliverable messages through ICQ server.", true },
	{ "notifications", "Desktop notifications of arriving events.", true },
};

const CheckBoxRow kSecurityRows[] = {
	{ "authorizeadd", "Require authorization to be added to contact lists.", false },
	{ "hideip", "Hide IP Address.", false },
	{ "webaware", "Allow your ICQ state to be visible from WWW.", false },
};

const CheckBoxRow kSoundRow = { "enablesounds", "Enable Sounds", true };

// The order in which the check boxes are stored.
const char* const kSaveOrder[VeskPrefWindow::kCheckBoxCount] = { "allworkspaces", "inworkspaces",
	"alwaysontop", "autohide", "snaptoedge", "entertosend", "incomingopen", "replyclose",
	"autologin", "authorizeadd", "hideip", "webaware", "dateshow", "serversend", "enablesounds",
	"notifications" };

// The box on the Security tab is sized for exactly three levels, so a fourth entry needs a taller
// box in _BuildSecurityTab.
const struct {
	const char* name;
	const char* label;
} kSecurityLevels[] = {
	{ "low", "Low: Password saved and automatically used." },
	{ "med", "Medium: Password required to change user information." },
	{ "high", "High: Password required to load Vesk." },
};

// Carries the colour's address, not its value, so a radio button picked later shows the colour as
// it is by then. The colour must therefore live as long as the button; the ones passed in are
// members of the window. The button takes over the message.
BMessage*
colour_message(rgb_color* colour)
{
	BMessage* message = new BMessage(kMsgShowColour);
	message->AddPointer("rgb_color", colour);
	return message;
}

} // namespace

VeskPrefWindow::VeskPrefWindow(BRect frame) :
	BWindow(frame, "Preferences", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE),
	fTabs(nullptr),
	fCheckBoxCount(0),
	fServer(nullptr),
	fServerStored(false),
	fListBackground(kWhite),
	fColorsPanel(nullptr),
	fBackgroundRadio(nullptr),
	fPicker(nullptr)
{
	// Slots that get no control keep these null pointers, and the later loops over sounds and
	// radio buttons rely on them to skip such slots.
	std::memset(fCheckBoxes, 0, sizeof(fCheckBoxes));
	std::memset(fSounds, 0, sizeof(fSounds));
	std::memset(fStatusRadios, 0, sizeof(fStatusRadios));
	std::memset(fLoadedServer, 0, sizeof(fLoadedServer));
	Lock();
	VeskPreferences prefs(B_READ_ONLY);

	BView* top =
		new BView(Bounds(), "PrefView", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE);
	top->SetViewColor(kViewColour);
	AddChild(top);
	BFont font;
	top->GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	// All the layout below is measured in these two heights, so they must be set before any tab is
	// built.
	fFontHeight = height.ascent + height.descent + height.leading + 1;
	fRowHeight = 1.5f * fFontHeight;
	trace("FontHeight = %g\n", fFontHeight);
	// Has to come before the tabs and buttons are placed, because their positions are taken from
	// the top view's bounds.
	ResizeTo(kWidthInRows * fRowHeight, kHeightInRows * fRowHeight);
	top->ResizeTo(kWidthInRows * fRowHeight, kHeightInRows * fRowHeight);

	BRect bounds = top->Bounds();
	BRect tabsFrame = bounds.InsetByCopy(kTabsInset, kTabsInset);
	{
		// Not attached to any window: it is here to measure how tall a button is, so that the tab
		// view stops above the button row.
		BButton probe(BRect(0, 0, 0, 0), "probe", "Cancel", nullptr);
		tabsFrame.bottom -= VeskLayout::PreferredHeight(&probe) + kControlInset;
	}
	fTabs = new BTabView(tabsFrame, "preftabs", B_WIDTH_AS_USUAL, B_FOLLOW_ALL);
	top->AddChild(fTabs);
	BView* tabs[4];
	// The positions matter: _CheckServer selects tab 0 and _CheckSounds selects tab 2 to show the
	// field at fault.
	const char* labels[4] = { "General", "Security/Privacy", "Sounds", "Colors" };
	for (int i = 0; i < 4; i++) {
		tabs[i] = new BView(BRect(0, 0, 10, 10), labels[i], B_FOLLOW_ALL, B_WILL_DRAW);
		tabs[i]->SetViewColor(kViewColour);
		BTab* tab = new BTab();
		fTabs->AddTab(tabs[i], tab);
		tab->SetLabel(labels[i]);
	}

	BButton* cancel = new BButton(BRect(0, 0, 0, 0), "Cancel", "Cancel", new BMessage(kMsgCancel),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	top->AddChild(cancel);
	// Escape sends the same message as the Cancel button, so both leave through one case in
	// MessageReceived.
	close_on_escape(this, kMsgCancel);
	BButton* save = new BButton(BRect(0, 0, 0, 0), "Save", "Save", new BMessage(kMsgSave),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	top->AddChild(save);
	VeskLayout layout(top);
	// A rectangle's right and bottom name its last pixel; adding 1 turns them into the outer edge
	// from which the inset is measured.
	layout.PlaceButtons({ save, cancel }, bounds.right + 1 - kControlInset,
		bounds.bottom + 1 - kControlInset - layout.ButtonsHeight({ save, cancel }));

	_BuildGeneralTab(tabs[0]);
	_BuildSecurityTab(tabs[1]);
	_BuildSoundsTab(tabs[2]);
	// The colours must be loaded before the Colors tab is built, since each status radio button is
	// drawn in its own colour from the start.
	_LoadColours(prefs);
	_BuildColorsTab(tabs[3]);

	// Needs the controls of the first three tabs, so it comes after they are built.
	_LoadValues(prefs);
	// The stored corner is used but not the stored size, which always follows from the font.
	BRect stored = prefs.winLoad("Prefs", frame);
	MoveTo(stored.left, stored.top);

	// The picker and the panel show the loaded background once the loop runs.
	BMessage showBackground(kMsgShowColour);
	showBackground.AddPointer("rgb_color", &fListBackground);
	PostMessage(&showBackground);
	// Must be queued after the message above. _ApplyColour copies the picker's colour into the
	// checked entry, which is the list background at this point; in the other order the picker's
	// initial colour would replace the loaded one.
	PostMessage(kMsgColourChanged);
	Unlock();
	Show();
}

void
VeskPrefWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgShowColour:
			_ShowColour(message);
			break;
		case kMsgColourChanged:
			_ApplyColour();
			break;
		case kMsgSave:
			_Save();
			break;
		case kMsgCancel:
			// Drops the edits: nothing has been written yet, and changed colours exist only in
			// this window's members. Quit() destroys the window, so nothing may touch it
			// afterwards.
			Quit();
			break;
		case kMsgPlay:
			_Play(message->GetInt32("slot", -1));
			break;
		// Check boxes and text fields send a message with the code 0 when they change. There is
		// nothing to do then, because _Save reads their state itself.
		case kMsgChanged:
		case kMsgReload:
		case 0:
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

// Puts the box at *top and moves *top one row down, so that successive calls stack the boxes. The
// 10 by 10 frame is a placeholder until the box is attached and can work out its preferred size.
BCheckBox*
VeskPrefWindow::_AddCheckBox(
	BView* tab, const char* key, const char* label, bool enabled, float* top)
{
	BCheckBox* box = new BCheckBox(BRect(kControlInset, *top, kControlInset + 10, *top + 10), key,
		label, new BMessage(0), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	tab->AddChild(box);
	box->ResizeToPreferred();
	box->SetEnabled(enabled);
	// Keeps the array from overflowing. A box beyond its end would still be shown, but neither
	// loaded nor saved.
	if (fCheckBoxCount < kCheckBoxCount)
		fCheckBoxes[fCheckBoxCount++] = box;
	*top += fRowHeight;
	return box;
}

void
VeskPrefWindow::_BuildGeneralTab(BView* tab)
{
	float top = kControlInset;
	for (const CheckBoxRow& row : kGeneralRows)
		_AddCheckBox(tab, row.key, row.label, row.enabled, &top);
	VeskLayout layout(tab);
	float divider = layout.LabelColumn({ "ICQ server:" });
	// Wide enough for the label and a typical host name with a five-digit port, plus two line
	// heights to spare.
	float width = divider + layout.TextWidth("icq.example.org:65535") + 2 * layout.LineHeight();
	fServer = new BTextControl(BRect(kControlInset, top, kControlInset + width, top + fFontHeight),
		kServerKey, "ICQ server:", "", new BMessage(0), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE);
	fServer->SetDivider(divider);
	tab->AddChild(fServer);
}

void
VeskPrefWindow::_BuildSecurityTab(BView* tab)
{
	float top = kControlInset;
	for (const CheckBoxRow& row : kSecurityRows)
		_AddCheckBox(tab, row.key, row.label, row.enabled, &top);

	BPopUpMenu* lists = new BPopUpMenu("Select List to Modify");
	for (const char* label : { "Ignore List", "Invisible List", "Visible List" })
		lists->AddItem(new BMenuItem(label, new BMessage(0)));
	VeskLayout layout(tab);
	BMenuField* privacy = new BMenuField(BRect(kControlInset, top, kControlInset + 10, top + 10),
		"Privacy", "Privacy Lists:", lists);
	privacy->SetDivider(layout.LabelColumn({ "Privacy Lists:" }));
	tab->AddChild(privacy);
	privacy->ResizeToPreferred();
	privacy->SetEnabled(false);

	// The security levels sit in a box at the bottom of the tab.
	BRect bounds = tab->Bounds();
	// Three rows, one line for the box's title and an inset above and below: with a font height of
	// 16 that is 72 + 16 + 8 = 96. The radio buttons then start at 20, 44 and 68.
	float boxHeight = 3 * fRowHeight + fFontHeight + 2 * kControlInset;
	BBox* box = new BBox(BRect(kControlInset, bounds.bottom - kControlInset - boxHeight,
		bounds.right - kControlInset, bounds.bottom - kControlInset));
	box->SetLabel("Security Level");
	tab->AddChild(box);
	float row = fFontHeight + kControlInset;
	for (const auto& level : kSecurityLevels) {
		BRadioButton* radio = new BRadioButton(
			BRect(kControlInset * 2, row, box->Bounds().right - kControlInset * 2, row + 10),
			level.name, level.label, new BMessage(0));
		box->AddChild(radio);
		// ResizeTo takes the distance between the first and last pixel, one less than the height
		// in pixels.
		radio->ResizeTo(radio->Bounds().Width(), VeskLayout::PreferredHeight(radio) - 1);
		radio->SetEnabled(false);
		row += fRowHeight;
	}
}

void
VeskPrefWindow::_BuildSoundsTab(BView* tab)
{
	float top = kControlInset;
	_AddCheckBox(tab, kSoundRow.key, kSoundRow.label, kSoundRow.enabled, &top);
	trace("creating sound file prefs\n");
	VeskLayout layout(tab);
	float divider = 0;
	// A pass of its own, because the widest label must be known before the first field is made;
	// sharing one divider lines up the fields.
	for (int32 i = 0; i < kSoundCount; i++) {
		if (SoundNames[i] != nullptr)
			divider = std::max(divider, layout.LabelColumn({ SoundNames[i] }));
	}
	float left = kControlInset + layout.LineHeight();
	float right = tab->Bounds().right - kControlInset;
	for (int32 i = 0; i < kSoundCount; i++) {
		// An unnamed slot gets no row, yet keeps its number, so the index in fSounds stays the one
		// used in SoundNames and in the preference keys.
		if (SoundNames[i] == nullptr || SoundNames[i][0] == '\0')
			continue;
		// The Play button first, so the field takes what is left of the row.
		BMessage* play = new BMessage(kMsgPlay);
		// Tells _Play which field to read when the button is pressed.
		play->AddInt32("slot", i);
		std::string name = std::string("Play ") + SoundNames[i];
		BButton* button = new BButton(BRect(0, top, 40, top + fFontHeight), name.c_str(), "Play",
			play, B_FOLLOW_RIGHT | B_FOLLOW_TOP);
		button->ResizeToPreferred();
		button->MoveTo(right - button->Bounds().Width(), top - 2);
		fSounds[i] =
			new BTextControl(BRect(left, top, button->Frame().left - kPlayGap, top + fFontHeight),
				SoundNames[i], SoundNames[i], kNoSound, new BMessage(0),
				B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		fSounds[i]->SetDivider(divider);
		tab->AddChild(fSounds[i]);
		tab->AddChild(button);
		// A Play button may stand taller than a field: the rows keep them apart.
		top += std::max(fRowHeight, button->Bounds().Height() + 3);
	}
	trace("creating sound file prefs 2\n");
}

// Plays what the field holds now, saved or not. The choice is either the name of a sound event or
// the path of a file; slots out of range, slots without a field and fields with no sound are
// passed over silently.
void
VeskPrefWindow::_Play(int32 slot)
{
	if (slot < 0 || slot >= kSoundCount || fSounds[slot] == nullptr)
		return;
	std::string choice = _SoundChoice(slot);
	if (choice.empty())
		return;
	status_t status;
	if (is_sound_event(choice.c_str()))
		status = play_event_sound(choice.c_str(), false, true);
	else {
		// Looked at before playing so that the alert can name the reason. Each later step runs
		// only if the one before it gave B_OK, and the first failure is the one reported.
		status = check_sound_file(choice.c_str());
		BEntry entry(choice.c_str());
		entry_ref ref;
		if (status == B_OK)
			status = entry.GetRef(&ref);
		if (status == B_OK)
			status = play_sound(&ref, true, false, true);
	}
	// play_sound returns a handle when it succeeds, so a value above B_OK is no error.
	if (status >= B_OK)
		return;
	char text[1024];
	if (status == B_MEDIA_SYSTEM_FAILURE) {
		std::snprintf(text, sizeof(text),
			"The sound for \"%s\" cannot be played: there is no sound device or sound server.",
			SoundNames[slot]);
	} else {
		// The path is cut at 400 bytes so that the reason after it still fits in the buffer.
		std::snprintf(text, sizeof(text), "The sound file for \"%s\",\n\"%.400s\",\n%s.",
			SoundNames[slot], choice.c_str(), sound_file_problem(status));
	}
	BAlert* alert =
		new BAlert("Play", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	// Waits until the alert is closed; the alert then deletes itself.
	alert->Go();
}

// The slot must have a field, which callers check first. An empty result means no sound, and _Save
// stores it as it is.
std::string
VeskPrefWindow::_SoundChoice(int32 slot) const
{
	const char* text = fSounds[slot]->Text();
	// The shown "(none)" and an emptied field choose no sound.
	if (text[0] == '\0' || std::strcmp(text, kNoSound) == 0)
		return std::string();
	return text;
}

void
VeskPrefWindow::_LoadColours(VeskPreferences& prefs)
{
	trace("getting colours\n");
	// Covers every status, including those that get no radio button, because _Save writes the
	// whole array back under the same keys.
	for (int32 i = 0; i < kStatusCount; i++) {
		char key[64];
		std::snprintf(key, sizeof(key), "Color_%s", ListItemNames[i]);
		if (!prefs.LoadColor(key, &fColors[i])) {
			// This line has always had a space after its tag, not a tab.
			trace.Continue(
				"PrefWindow: couldn't load 'Color_%s'; using default ...\n", ListItemNames[i]);
			fColors[i] = kDefaultStatusColours[i];
		}
	}
	trace("default colors finished\n");
	// White is set beforehand and the result of loading is not looked at: having no stored
	// background is not an error.
	fListBackground = kWhite;
	prefs.LoadColor("Color_ListBackground", &fListBackground);
}

// The radio buttons are all children of one panel, so turning one on turns the others off.
// _ApplyColour depends on that to find the single entry being edited.
void
VeskPrefWindow::_BuildColorsTab(BView* tab)
{
	BRect bounds = tab->Bounds();
	fColorsPanel = new BView(BRect(kControlInset, kControlInset, kControlInset + kPanelWidth,
								 bounds.bottom - kPanelBottomSpace),
		"Status Items List", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	fColorsPanel->SetViewColor(kWhite);
	tab->AddChild(fColorsPanel);
	trace("colorsView created\n");

	float rowHeight = 1.1f * fFontHeight;
	float top = 0;
	fBackgroundRadio =
		new BRadioButton(BRect(kRadioLeft, top, kRadioLeft + kRadioWidth, top + rowHeight - 1),
			"List Background", "List Background", colour_message(&fListBackground));
	fColorsPanel->AddChild(fBackgroundRadio);
	fBackgroundRadio->SetViewColor(kWhite);
	fBackgroundRadio->SetLowColor(kWhite);
	fBackgroundRadio->SetHighColor(kBlack);
	// Makes the list background the entry that the constructor's first kMsgColourChanged applies
	// to.
	fBackgroundRadio->SetValue(B_CONTROL_ON);
	top += rowHeight;
	for (int32 i = 0; i < kStatusCount; i++) {
		// Leaves fStatusRadios[i] null and the numbering intact, so a radio button and its colour
		// share one index.
		if (ListItemNames[i] == nullptr || ListItemNames[i][0] == '\0')
			continue;
		fStatusRadios[i] =
			new BRadioButton(BRect(kRadioLeft, top, kRadioLeft + kRadioWidth, top + rowHeight - 1),
				ListItemNames[i], ListItemNames[i], colour_message(&fColors[i]));
		fColorsPanel->AddChild(fStatusRadios[i]);
		fStatusRadios[i]->SetViewColor(kWhite);
		fStatusRadios[i]->SetLowColor(kWhite);
		fStatusRadios[i]->SetHighColor(fColors[i]);
		top += rowHeight;
	}
	// Each row as wide as the longest name needs, and the panel wide enough for the rows.
	float widest = kRadioWidth;
	for (int32 i = 0; i < fColorsPanel->CountChildren(); i++)
		widest = std::max(widest, VeskLayout::PreferredWidth(fColorsPanel->ChildAt(i)));
	for (int32 i = 0; i < fColorsPanel->CountChildren(); i++) {
		BView* radio = fColorsPanel->ChildAt(i);
		radio->ResizeTo(widest, radio->Bounds().Height());
	}
	// With rows of 180 the sum is 196 and the panel stays at 256; a longest name that needs 260
	// widens it to 276.
	fColorsPanel->ResizeTo(
		std::max(kPanelWidth, widest + 2 * kRadioLeft), fColorsPanel->Bounds().Height());
	trace("RadioButtons creation completed\n");

	fPicker = new BColorControl(BPoint(kControlInset, bounds.bottom - kPickerBottomSpace),
		B_CELLS_32x8, kPickerCellSize, "colorpicker", new BMessage(kMsgColourChanged), false);
	tab->AddChild(fPicker);
}

void
VeskPrefWindow::_LoadValues(VeskPreferences& prefs)
{
	trace("initialising preferences\n");
	for (int32 i = 0; i < fCheckBoxCount; i++) {
		// Notifications and sounds are on until turned off: a first start does not write them.
		const char* key = fCheckBoxes[i]->Name();
		// The value a box takes when its key is not stored: on for these two keys, off for the
		// others.
		bool absent =
			std::strcmp(key, kVeskNotificationsKey) == 0 || std::strcmp(key, kVeskSoundsKey) == 0;
		fCheckBoxes[i]->SetValue(prefs.LoadBool(key, absent) ? 1 : 0);
	}

	ssize_t count = prefs.LoadString(kServerKey, fLoadedServer, sizeof(fLoadedServer));
	// Remembered for _Save: clearing a stored address must be written, while a setting that was
	// never there stays absent.
	fServerStored = count > 0;
	if (!fServerStored)
		fLoadedServer[0] = '\0';
	fServer->SetText(fLoadedServer);

	trace("getting sound filenames\n");
	for (int32 i = 0; i < kSoundCount; i++) {
		if (fSounds[i] == nullptr)
			continue;
		std::string choice = load_sound(prefs, i);
		fSounds[i]->SetText(choice.empty() ? kNoSound : choice.c_str());
	}
}

// The pointer comes from colour_message or the constructor and leads into this window's own
// members. Setting the picker's value sends no message, so showing a colour does not apply it to
// anything.
void
VeskPrefWindow::_ShowColour(BMessage* message)
{
	rgb_color* colour = nullptr;
	if (message->FindPointer("rgb_color", reinterpret_cast<void**>(&colour)) != B_OK
		|| colour == nullptr)
		return;
	fPicker->SetValue(*colour);
}

void
VeskPrefWindow::_ApplyColour()
{
	rgb_color colour = fPicker->ValueAsColor();
	// The stored colours are kept opaque, whatever alpha the picker returns.
	colour.alpha = 255;
	if (fBackgroundRadio->Value() == B_CONTROL_ON) {
		fListBackground = colour;
		fColorsPanel->SetViewColor(colour);
		fColorsPanel->SetHighColor(colour);
		fBackgroundRadio->SetViewColor(colour);
		fBackgroundRadio->SetLowColor(colour);
		fBackgroundRadio->Invalidate();
		// Each radio button paints its own background, so every one of them needs the new colour
		// and not just the panel; their text colours stay as they are.
		for (BRadioButton* radio : fStatusRadios) {
			if (radio == nullptr)
				continue;
			radio->SetViewColor(colour);
			radio->SetLowColor(colour);
			radio->Invalidate();
		}
		fColorsPanel->Invalidate();
	} else {
		for (int32 i = 0; i < kStatusCount; i++) {
			if (fStatusRadios[i] == nullptr || fStatusRadios[i]->Value() != B_CONTROL_ON)
				continue;
			fColors[i] = colour;
			fStatusRadios[i]->SetHighColor(colour);
			fStatusRadios[i]->Invalidate();
			// At most one radio button is on, so the search can end here.
			break;
		}
	}
	// Redraws at once, so the list follows the picker without waiting for its turn in the message
	// queue.
	UpdateIfNeeded();
}

// Both checks come before the first write. If either fails, the stored preferences are untouched
// and the window stays open with its edits.
void
VeskPrefWindow::_Save()
{
	if (!_CheckServer() || !_CheckSounds())
		return;

	{
		// The block ends this object's life before the application is told to read the preferences
		// again.
		VeskPreferences prefs(B_WRITE_ONLY);
		prefs.winSave("Prefs", Frame());
		// Walks the keys in storage order, not the order on the tabs: "dateshow" is the ninth box
		// shown but the thirteenth stored. Disabled boxes are written too, with the value they
		// were loaded with.
		for (const char* key : kSaveOrder) {
			for (int32 i = 0; i < fCheckBoxCount; i++) {
				if (std::strcmp(fCheckBoxes[i]->Name(), key) == 0)
					prefs.SaveBool(key, fCheckBoxes[i]->Value() == B_CONTROL_ON);
			}
		}
		// Nothing stored and nothing typed: the setting stays absent.
		if (fServerStored || fServer->Text()[0] != '\0')
			prefs.SaveString(kServerKey, fServer->Text());
		for (int32 i = 0; i < kSoundCount; i++) {
			if (fSounds[i] == nullptr)
				continue;
			// Goes through _SoundChoice so that the shown "(none)" is stored as an empty string
			// and not as a file name.
			prefs.SaveString(sound_key(i).c_str(), _SoundChoice(i).c_str());
		}
		for (int32 i = 0; i < kStatusCount; i++) {
			char key[64];
			std::snprintf(key, sizeof(key), "Color_%s", ListItemNames[i]);
			trace("Saving '%s', %p\n", key, static_cast<void*>(&fColors[i]));
			prefs.SaveColor(key, fColors[i]);
		}
		prefs.SaveColor("Color_ListBackground", fListBackground);
	}
	// Posted after the writing is done, since whoever handles it should find the new values.
	be_app->PostMessage(MSG_PREFS_CHANGED);
	Quit();
}

bool
VeskPrefWindow::_CheckServer()
{
	const char* text = fServer->Text();
	char host[256];
	uint16 port;
	// Just the verdict is wanted: host and port are discarded, and _Save stores the text as typed.
	if (VeskPreferences::ParseServer(text, host, sizeof(host), &port) == B_OK)
		return true;
	char message[512];
	std::snprintf(message, sizeof(message),
		"\"%.200s\" is not an ICQ server address.\n\nEnter a host name or address, optionally "
		"followed by a colon and a port, as in \"login.example.net:4000\". Leave the field "
		"empty for the default.",
		text);
	// The user may have pressed Save from another tab, so the field's tab is brought forward
	// before the field gets the focus.
	fTabs->Select(0);
	fServer->MakeFocus(true);
	_Alert(message);
	return false;
}

// Stops at the first sound that cannot be used, so the user corrects one at a time. The files are
// checked even when the box that enables sounds is off.
bool
VeskPrefWindow::_CheckSounds()
{
	for (int32 i = 0; i < kSoundCount; i++) {
		if (fSounds[i] == nullptr)
			continue;
		std::string choice = _SoundChoice(i);
		// Points into choice, so it is valid for this round of the loop only.
		const char* path = choice.c_str();
		if (choice.empty() || is_sound_event(path))
			continue;
		status_t status = check_sound_file(path);
		if (status == B_OK)
			continue;
		char message[1024];
		std::snprintf(message, sizeof(message),
			"The sound file for \"%s\",\n\"%.400s\",\n%s.\n\nChoose another file, or clear the "
			"field for no sound.",
			SoundNames[i], path, sound_file_problem(status));
		fTabs->Select(2);
		fSounds[i]->MakeFocus(true);
		_Alert(message);
		return false;
	}
	return true;
}

// Returns once the user has closed the alert; the caller then reports failure and _Save gives up.
void
VeskPrefWindow::_Alert(const char* text)
{
	BAlert* alert =
		new BAlert("Not saved", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}
