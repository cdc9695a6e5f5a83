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
#include <Message.h>
#include <RadioButton.h>
#include <Screen.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const uint32 kMsgAlert = 'alrt';
const uint32 kMsgOption = 'optn';

// Rows like the contact list's: an icon, then a name in a colour.
class RowsView : public BView {
public:
	RowsView(BRect frame) :
		BView(frame, "rows", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
		fIcon(BRect(0, 0, 15, 15), B_CMAP8)
	{
		uint8 pixels[256];
		BScreen screen;
		uint8 green = screen.IndexForColor(0, 204, 0);
		uint8 dark = screen.IndexForColor(0, 102, 0);
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 16; x++) {
				int dx = x - 8;
				int dy = y - 8;
				int distance = dx * dx + dy * dy;
				pixels[y * 16 + x] = distance < 36 ? green : (distance < 49 ? dark : 255);
			}
		}
		fIcon.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
	}

	void
	Draw(BRect update) override
	{
		font_height height;
		GetFontHeight(&height);
		float row = height.ascent + height.descent + height.leading + 4;
		const char* names[] = { "Online", "  Alice", "  Bob", "Offline", "  Carol", "Waiting",
			"  Dave" };
		const rgb_color colours[] = { { 0, 0, 0, 255 }, { 0, 0, 200, 255 }, { 0, 0, 200, 255 },
			{ 0, 0, 0, 255 }, { 200, 0, 0, 255 }, { 0, 0, 0, 255 }, { 120, 120, 120, 255 } };
		for (int i = 0; i < 7; i++) {
			BRect frame(0, i * row, Bounds().right, (i + 1) * row - 1);
			if (!frame.Intersects(update))
				continue;
			if (i == 1) {
				SetHighColor(219, 219, 219);
				FillRect(frame);
			}
			SetDrawingMode(B_OP_OVER);
			DrawBitmap(&fIcon, BRect(2, frame.top + 1, 2 + row - 3, frame.bottom - 1));
			SetDrawingMode(B_OP_COPY);
			SetHighColor(colours[i]);
			DrawString(names[i], BPoint(row + 4, frame.bottom - height.descent - 1));
		}
	}

private:
	BBitmap fIcon;
};

class DemoWindow : public BWindow {
public:
	DemoWindow() :
		BWindow(BRect(100, 100, 519, 419), "Kit demo", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
		BView* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(panel);

		BStringView* title = new BStringView(BRect(10, 8, 200, 24), "title", "Welcome to MyVesk!");
		title->SetFont(be_bold_font);
		panel->AddChild(title);

		RowsView* rows = new RowsView(BRect(12, 32, 150, 160));
		rows->SetViewColor(255, 255, 255);
		panel->AddChild(
			new BScrollView("contacts", rows, B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, 0, false, true));

		BBox* box = new BBox(BRect(180, 28, 410, 150), "options");
		box->SetLabel("Options");
		panel->AddChild(box);
		box->AddChild(new BCheckBox(
			BRect(10, 20, 220, 38), "autologin", "Log in automatically", new BMessage(kMsgOption)));
		box->AddChild(
			new BRadioButton(BRect(10, 44, 220, 62), "online", "Online", new BMessage(kMsgOption)));
		box->AddChild(
			new BRadioButton(BRect(10, 66, 220, 84), "away", "Away", new BMessage(kMsgOption)));
		box->AddChild(new BRadioButton(
			BRect(10, 88, 220, 106), "invisible", "Invisible", new BMessage(kMsgOption)));

		BTextControl* uin =
			new BTextControl(BRect(180, 160, 410, 180), "uin", "UIN:", "12345678", nullptr);
		uin->SetDivider(60);
		panel->AddChild(uin);

		BRect textFrame(12, 200, 390, 270);
		BTextView* text =
			new BTextView(textFrame, "message", textFrame.OffsetToCopy(0, 0).InsetByCopy(3, 3),
				B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
		text->SetText("Type a message here. Tab moves between the controls; Enter presses Send.");
		panel->AddChild(new BScrollView("text scroll", text, B_FOLLOW_ALL, 0, false, true));

		BButton* close =
			new BButton(BRect(230, 284, 310, 308), "alert", "About", new BMessage(kMsgAlert));
		panel->AddChild(close);
		BButton* send =
			new BButton(BRect(320, 284, 410, 308), "send", "Send", new BMessage(B_QUIT_REQUESTED));
		panel->AddChild(send);
		SetDefaultButton(send);
		text->MakeFocus(true);
	}

	void
	MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMsgAlert: {
				BAlert* alert = new BAlert("About", "The kit's controls on the Qt display.", "OK");
				alert->Go(nullptr);
				break;
			}
			case kMsgOption:
				break;
			default:
				BWindow::MessageReceived(message);
				break;
		}
	}

	bool
	QuitRequested() override
	{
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
		if (window->WriteImage(path.c_str()) != B_OK)
			std::fprintf(stderr, "kit_demo: could not write %s\n", path.c_str());
	}

	void
	_WriteScreenshots()
	{
		_Write(fControls, "controls.png");
		const char* names[] = { "lists-contacts.png", "lists-history.png", "lists-colours.png" };
		for (int32 i = 0; i < 3; i++) {
			fLists->Lock();
			fLists->Tabs()->Select(i);
			fLists->Unlock();
			_Write(fLists, names[i]);
		}
		PostMessage(B_QUIT_REQUESTED);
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
	if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0)
		screenshots = argv[2];
	else if (argc != 1) {
		std::fprintf(stderr, "usage: kit_demo [--screenshots DIR]\n");
		return 2;
	}
	DemoApplication application(screenshots);
	application.Run();
	return 0;
}
