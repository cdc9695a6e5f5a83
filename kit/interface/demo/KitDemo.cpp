// Opens a window with the kit's views and controls and one with its lists, tabs and colour
// picker, to look at them by hand: build/kit_demo (QT_QPA_PLATFORM=offscreen for no desktop).
// With --screenshots DIR it writes a picture of each window (and each tab) there and quits.

#include "ListsWindow.h"

#include <Alert.h>
#include <Application.h>
#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Font.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MenuWindow.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The what codes that this window's controls and menus send to it. MessageReceived tells them
// apart by value, so a new code must differ from these and from the system codes that BWindow
// handles.
const uint32 kMsgAlert = 'alrt';
const uint32 kMsgOption = 'optn';
const uint32 kMsgMenu = 'menu';
const uint32 kMsgStatus = 'stat';

// The actions a contact row offers, as the contact list's pop-up has them.
BPopUpMenu*
make_contact_menu()
{
	// Both flags are false, so the pop-up is a plain list of commands: no radio marks, and no
	// label taken from a marked item. The items carry no message, so a choice is known only from
	// the item that Go returns. The caller receives the menu.
	BPopUpMenu* menu = new BPopUpMenu("Command", false, false);
	menu->AddItem(new BMenuItem("Send Message", nullptr));
	menu->AddItem(new BMenuItem("Send URL", nullptr));
	menu->AddSeparatorItem();
	BMenuItem* chat = new BMenuItem("Request Chat", nullptr);
	chat->SetEnabled(false);
	menu->AddItem(chat);
	menu->AddItem(new BMenuItem("Contact History", nullptr));
	BMenu* options = new BMenu("Options");
	BMenuItem* alert = new BMenuItem("Online Alert", nullptr);
	alert->SetMarked(true);
	options->AddItem(alert);
	BMenu* display = new BMenu("Display");
	// Radio mode makes the marks in this submenu exclude each other; Online Alert, one level up,
	// keeps its mark independently.
	display->SetRadioMode(true);
	display->AddItem(new BMenuItem("Full Name", nullptr));
	display->AddItem(new BMenuItem("Nickname", nullptr));
	display->ItemAt(1)->SetMarked(true);
	options->AddItem(display);
	menu->AddItem(options);
	return menu;
}

// Rows like the contact list's: an icon, then a name in a colour.
class RowsView : public BView {
public:
	// B_FRAME_EVENTS is what makes FrameResized arrive; without it the scroll bar would keep the
	// range of the old size.
	RowsView(BRect frame) :
		BView(frame, "rows", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
		fIcon(BRect(0, 0, 15, 15), B_CMAP8)
	{
		// One byte per pixel, 16 rows of 16, holding indexes into the screen's colour map.
		uint8 pixels[256];
		BScreen screen;
		uint8 green = screen.IndexForColor(0, 204, 0);
		uint8 dark = screen.IndexForColor(0, 102, 0);
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 16; x++) {
				int dx = x - 8;
				int dy = y - 8;
				int distance = dx * dx + dy * dy;
				// Squared distance from (8, 8) picks the pixel. Along row 8, x = 13 gives 25 and
				// is green, x = 14 gives 36 and is dark, x = 15 gives 49 and gets 255, the
				// transparent index of B_CMAP8.
				pixels[y * 16 + x] = distance < 36 ? green : (distance < 49 ? dark : 255);
			}
		}
		fIcon.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
	}

	void
	AttachedToWindow() override
	{
		// The scroll view has been made around this view by now, so this is the first time the bar
		// can be given its range. The constructor would be too early.
		BView::AttachedToWindow();
		_UpdateScrollBar();
	}

	void
	FrameResized(float width, float height) override
	{
		// The visible height has changed, and with it the bar's range, proportion and page step.
		BView::FrameResized(width, height);
		_UpdateScrollBar();
	}

	void
	Draw(BRect update) override
	{
		// This array and colours run in parallel and need kRows entries each, because the loop
		// below indexes both with the same i.
		const char* names[] = { "Online", "  Alice", "  Bob", "  Erin", "  Frank", "Away",
			"  Grace", "  Heidi", "Offline", "  Carol", "  Ivan", "  Judy", "Waiting", "  Dave" };
		const rgb_color black = { 0, 0, 0, 255 }, online = { 0, 0, 200, 255 },
						away = { 0, 120, 0, 255 }, offline = { 200, 0, 0, 255 },
						waiting = { 120, 120, 120, 255 };
		const rgb_color colours[] = { black, online, online, online, online, black, away, away,
			black, offline, offline, offline, black, waiting };
		float row = _RowHeight();
		font_height height;
		GetFontHeight(&height);
		for (int i = 0; i < kRows; i++) {
			// A BRect includes its right and bottom edges, hence the - 1. With rows 18 high, row 0
			// covers 0 to 17 and row 1 covers 18 to 35, with no shared line.
			BRect frame(0, i * row, Bounds().right, (i + 1) * row - 1);
			if (!frame.Intersects(update))
				continue;
			// Alice's row has a fixed grey bar that shows how a selected row looks; clicks do not
			// move it.
			if (i == 1) {
				SetHighColor(219, 219, 219);
				FillRect(frame);
			}
			// B_OP_OVER skips the icon's transparent pixels, so the grey bar or the white
			// background shows around the disc. The mode goes back to B_OP_COPY before the text is
			// drawn.
			SetDrawingMode(B_OP_OVER);
			// The icon is scaled to the row. With rows 18 high it spans x from 2 to 17 and leaves
			// one pixel free above and below.
			DrawBitmap(&fIcon, BRect(2, frame.top + 1, 2 + row - 3, frame.bottom - 1));
			SetDrawingMode(B_OP_COPY);
			SetHighColor(colours[i]);
			// DrawString takes the baseline, so the descent is kept free below it for letters such
			// as p and g.
			DrawString(names[i], BPoint(row + 4, frame.bottom - height.descent - 1));
		}
	}

	// A click on a row offers the contact's actions in a pop-up and waits for the choice, as the
	// contact list does; the window keeps drawing meanwhile.
	void
	MouseDown(BPoint where) override
	{
		BPopUpMenu* menu = make_contact_menu();
		// With the last argument false, Go returns only after the menu has closed, with NULL if
		// nothing was picked.
		BMenuItem* chosen = menu->Go(ConvertToScreen(where), false, false, false);
		BMessage message(kMsgMenu);
		message.AddString("label", chosen != nullptr ? chosen->Label() : "(nothing chosen)");
		// The text travels in "label" because the menu and its items are deleted right after; a
		// pointer to the item would dangle by the time the window handles the message.
		Window()->PostMessage(&message);
		delete menu;
	}

private:
	static const int kRows = 14;

	float
	_RowHeight() const
	{
		// Rounded up so that rows begin on whole pixels. An ascent of 10.5, a descent of 2.75 and
		// no leading make 17.25 with the 4 pixels of spacing, so the row is 18 high.
		font_height height;
		GetFontHeight(&height);
		return ceilf(height.ascent + height.descent + height.leading + 4);
	}

	// The list is longer than its view: the bar, and the wheel over the list, scroll it.
	void
	_UpdateScrollBar()
	{
		BScrollBar* bar = ScrollBar(B_VERTICAL);
		if (bar == nullptr)
			return;
		// With rows of 18 the list is 252 high. A view showing 129 gets a range of 0 to 123, a
		// proportion of about 0.51, an arrow step of 18 and a page step of 111, which keeps one
		// row in sight. A view taller than the list gets the range 0 to 0.
		float total = kRows * _RowHeight();
		float visible = Bounds().Height() + 1;
		bar->SetRange(0, std::max(0.0f, total - visible));
		bar->SetProportion(std::min(1.0f, visible / total));
		bar->SetSteps(_RowHeight(), visible - _RowHeight());
	}

	BBitmap fIcon;
};

// Shows the ordinary controls on one panel. It keeps no pointers to them: the view tree holds
// them, and MessageReceived finds the title by its name.
class DemoWindow : public BWindow {
public:
	DemoWindow() :
		BWindow(BRect(100, 100, 519, 439), "Kit demo", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
		BMenuBar* bar = new BMenuBar(BRect(0, 0, Bounds().right, 15), "menubar");
		BMenu* vesk = new BMenu("Vesk");
		vesk->AddItem(new BMenuItem("Search/Add Contact", new BMessage(kMsgMenu)));
		vesk->AddSeparatorItem();
		vesk->AddItem(new BMenuItem("User Info", new BMessage(kMsgMenu)));
		vesk->AddItem(new BMenuItem("Preferences", new BMessage(kMsgMenu), 'P'));
		BMenu* sort = new BMenu("Sort Contacts");
		sort->SetRadioMode(true);
		sort->AddItem(new BMenuItem("By Name", new BMessage(kMsgMenu)));
		sort->AddItem(new BMenuItem("By Status", new BMessage(kMsgMenu)));
		sort->ItemAt(1)->SetMarked(true);
		vesk->AddItem(sort);
		vesk->AddSeparatorItem();
		// BWindow::_HandleShortcut asks the menu bar before it reaches its own case for q, so
		// Command-Q goes through this item.
		vesk->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
		bar->AddItem(vesk);
		BMenu* help = new BMenu("Help");
		help->AddItem(new BMenuItem("About", new BMessage(kMsgAlert)));
		bar->AddItem(help);
		AddChild(bar);

		// Taken after the bar was added, so that the panel starts below the height the bar really
		// has, which need not be the 15 asked for above.
		BRect panelFrame = Bounds();
		panelFrame.top = bar->Frame().bottom + 1;
		BView* panel = new BView(panelFrame, "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(panel);

		BStringView* title = new BStringView(
			BRect(10, 8, 410, 24), "title", "Welcome to MyVesk!", B_FOLLOW_LEFT_RIGHT);
		title->SetFont(be_bold_font);
		panel->AddChild(title);

		RowsView* rows = new RowsView(BRect(12, 32, 150, 160));
		rows->SetViewColor(255, 255, 255);
		panel->AddChild(
			new BScrollView("contacts", rows, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true));

		BBox* box =
			new BBox(BRect(180, 28, 410, 150), "options", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		box->SetLabel("Options");
		panel->AddChild(box);
		box->AddChild(new BCheckBox(
			BRect(10, 20, 220, 38), "autologin", "Log in automatically", new BMessage(kMsgOption)));
		// The three radio buttons exclude each other because they share a parent, the box. Their
		// frames are in the box's coordinates, not the panel's.
		box->AddChild(
			new BRadioButton(BRect(10, 44, 220, 62), "online", "Online", new BMessage(kMsgOption)));
		box->AddChild(
			new BRadioButton(BRect(10, 66, 220, 84), "away", "Away", new BMessage(kMsgOption)));
		box->AddChild(new BRadioButton(
			BRect(10, 88, 220, 106), "invisible", "Invisible", new BMessage(kMsgOption)));

		BTextControl* uin = new BTextControl(BRect(180, 160, 410, 180), "uin", "UIN:", "12345678",
			nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		uin->SetDivider(60);
		panel->AddChild(uin);

		// The text rectangle is in the text view's own coordinates: (12, 200, 390, 270) moves to
		// (0, 0, 378, 70) and shrinks by 3 on each side to (3, 3, 375, 67).
		BRect textFrame(12, 200, 390, 270);
		BTextView* text =
			new BTextView(textFrame, "message", textFrame.OffsetToCopy(0, 0).InsetByCopy(3, 3),
				B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
		text->SetText(
			"Type a message here. In this text Tab types a tab, as in every editable text; "
			"Ctrl+Tab moves on to the next control. Enter presses Send.");
		panel->AddChild(new BScrollView("text scroll", text, B_FOLLOW_ALL, 0, false, true));

		BMenu* status = new BMenu("Status");
		const char* statuses[] = { "Offline", "Online/Available", "Free For Chat", "Away",
			"Extended Away", "Occupied", "Do Not Disturb", "Invisible" };
		for (const char* name : statuses)
			status->AddItem(new BMenuItem(name, new BMessage(kMsgStatus)));
		// The marked item also gives the menu field its text, so the field starts out showing
		// "Offline".
		status->ItemAt(0)->SetMarked(true);
		status->SetLabelFromMarked(true);
		status->SetRadioMode(true);
		BMenuField* field = new BMenuField(
			BRect(12, 284, 220, 308), "status", "Status:", status, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
		field->SetDivider(50);
		panel->AddChild(field);

		// The variable is called close, but this button opens the About alert, as the item in the
		// Help menu does.
		BButton* close = new BButton(BRect(230, 284, 310, 308), "alert", "About",
			new BMessage(kMsgAlert), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		panel->AddChild(close);
		// Send posts B_QUIT_REQUESTED to the window, so pressing it ends the demo by way of
		// QuitRequested.
		BButton* send = new BButton(BRect(320, 284, 410, 308), "send", "Send",
			new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		panel->AddChild(send);
		SetDefaultButton(send);
		// Done last, as a view can take the focus only once it belongs to a window.
		text->MakeFocus(true);
	}

	void
	MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMsgAlert: {
				BAlert* alert = new BAlert("About", "The kit's controls on the Qt display.", "OK");
				// Go with an invoker, even a null one, does not wait for the answer, so this
				// window keeps handling messages while the alert is open.
				alert->Go(nullptr);
				break;
			}
			case kMsgOption:
				break;
			case kMsgMenu:
			case kMsgStatus: {
				// What a menu sent, where the user sees it.
				const char* label = message->GetString("label", nullptr);
				// Menu items add themselves as "source" when invoked, while RowsView sends a
				// "label" instead. The pointer is followed only when there is no label.
				BMenuItem* source = static_cast<BMenuItem*>(message->GetPointer("source"));
				if (label == nullptr && source != nullptr)
					label = source->Label();
				if (BStringView* title = dynamic_cast<BStringView*>(FindView("title"))) {
					std::string line = std::string("Menu: ") + (label != nullptr ? label : "?");
					title->SetText(line.c_str());
				}
				break;
			}
			default:
				BWindow::MessageReceived(message);
				break;
		}
	}

	bool
	QuitRequested() override
	{
		// Closing this window ends the whole application, the lists window included.
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}
};

class DemoApplication : public BApplication {
public:
	DemoApplication(const char* screenshots) :
		BApplication("application/x-vnd.Vesk-KitDemo"),
		fScreenshots(screenshots != nullptr ? screenshots : "")
	{
	}

	void
	ReadyToRun() override
	{
		// The windows are kept as plain pointers: a BWindow deletes itself when it quits, so
		// nothing here may delete them.
		fControls = new DemoWindow();
		fControls->Show();
		fLists = new ListsWindow(BRect(540, 100, 959, 459));
		fLists->Show();
		if (!fScreenshots.empty())
			_WriteScreenshots();
	}

private:
	void
	_Write(BWindow* window, const char* name)
	{
		std::string path = fScreenshots + "/" + name;
		// A picture that fails is reported and the remaining ones are still tried; the exit code
		// does not change.
		if (window->WriteImage(path.c_str()) != B_OK)
			std::fprintf(stderr, "kit_demo: could not write %s\n", path.c_str());
	}

	void
	_WriteScreenshots()
	{
		_Write(fControls, "controls.png");
		// The names follow the order in which ListsWindow adds its tabs, since the index also
		// selects the tab.
		const char* names[] = { "lists-contacts.png", "lists-history.png", "lists-colours.png" };
		for (int32 i = 0; i < 3; i++) {
			// The shown window runs in a thread of its own, so its views may be touched only while
			// it is locked.
			fLists->Lock();
			fLists->Tabs()->Select(i);
			fLists->Unlock();
			_Write(fLists, names[i]);
		}
		_WriteMenu();
		PostMessage(B_QUIT_REQUESTED);
	}

	// The contact pop-up, open on its own: a menu is a window of its own.
	void
	_WriteMenu()
	{
		BPopUpMenu* menu = make_contact_menu();
		// The last argument makes Go return at once, so that this thread can take the picture
		// while the menu is open. The one before it keeps the menu open without a mouse button
		// held down.
		menu->Go(BPoint(200, 200), false, true, true);
		// The menu's window appears some time after Go returns, so look for it every 5 ms and give
		// up after 5 seconds.
		for (bigtime_t end = system_time() + 5000000; system_time() < end; snooze(5000)) {
			if (BWindow* window = BPrivate::MenuWindow::WindowOf(menu)) {
				_Write(window, "menu.png");
				return;
			}
		}
		std::fprintf(stderr, "kit_demo: the pop-up did not open\n");
	}

	std::string fScreenshots;
	DemoWindow* fControls = nullptr;
	ListsWindow* fLists = nullptr;
};

} // namespace

int
main(int argc, char** argv)
{
	const char* screenshots = nullptr;
	// Only no arguments or exactly the option and its directory are accepted. A lone --screenshots
	// makes argc 2 and gets the usage text and exit code 2.
	if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0)
		screenshots = argv[2];
	else if (argc != 1) {
		std::fprintf(stderr, "usage: kit_demo [--screenshots DIR]\n");
		return 2;
	}
	// The application object has to exist before any window does, which is why the windows are
	// made in ReadyToRun and not here.
	DemoApplication application(screenshots);
	application.Run();
	return 0;
}
