// Puts a status icon into the desktop's tray through the Deskbar, to look at by hand and for the
// screenshot that scripts/tray-screenshot makes: build/kit_tray_demo. A click on the icon prints
// its buttons and where the icon is on the screen; the primary button changes the icon's colour,
// the secondary one opens a status menu at the icon. SIGTERM, SIGINT or the menu's Quit quits.

#include <Application.h>
#include <Archivable.h>
#include <Bitmap.h>
#include <Deskbar.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>
#include <cstdio>

namespace {

const char* kSignature = "application/x-vnd.Vesk-tray-demo";
const uint32 kMsgStatus = 'stat';

class DemoIcon : public BView {
public:
	DemoIcon() :
		BView(BRect(0, 0, 16, 16), "DemoIcon", 0, B_WILL_DRAW),
		fLit(true)
	{
	}

	DemoIcon(BMessage* archive) :
		BView(archive),
		fLit(true)
	{
	}

	static BArchivable*
	Instantiate(BMessage* archive)
	{
		if (!validate_instantiation(archive, "DemoIcon"))
			return nullptr;
		return new DemoIcon(archive);
	}

	status_t
	Archive(BMessage* into, bool deep) const override
	{
		into->AddString("add_on", kSignature);
		return BView::Archive(into, deep);
	}

	void
	AttachedToWindow() override
	{
		if (Parent() != nullptr)
			SetViewColor(Parent()->ViewColor());
		BView::AttachedToWindow();
	}

	// A round status light, drawn from a bitmap over the tray as a status icon is.
	void
	Draw(BRect) override
	{
		BBitmap light(BRect(0, 0, 15, 15), B_CMAP8);
		uint8 pixels[256];
		BScreen screen;
		uint8 inner = fLit ? screen.IndexForColor(0, 204, 0) : screen.IndexForColor(204, 0, 0);
		uint8 rim = fLit ? screen.IndexForColor(0, 102, 0) : screen.IndexForColor(102, 0, 0);
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 16; x++) {
				int dx = x * 2 - 15;
				int dy = y * 2 - 15;
				int distance = dx * dx + dy * dy;
				pixels[y * 16 + x] = distance < 144 ? inner : (distance < 225 ? rim : 255);
			}
		}
		light.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
		SetDrawingMode(B_OP_OVER);
		DrawBitmap(&light, BPoint(0, 0));
	}

	void
	MouseDown(BPoint) override
	{
		BPoint where;
		uint32 buttons;
		GetMouse(&where, &buttons);
		BPoint screen = ConvertToScreen(BPoint(0, 0));
		std::printf("TrayDemo:\tbuttons = %u, icon at (%g, %g)\n", buttons, screen.x, screen.y);
		std::fflush(stdout);
		if (buttons == B_PRIMARY_MOUSE_BUTTON) {
			fLit = !fLit;
			Invalidate();
		} else if (buttons == B_SECONDARY_MOUSE_BUTTON)
			_ShowMenu(ConvertToScreen(where));
	}

private:
	// Opens at the click, which is where the icon is in the tray; the choice goes to the
	// application.
	void
	_ShowMenu(BPoint where)
	{
		BPopUpMenu* menu = new BPopUpMenu("Status", false, false);
		const char* labels[] = { "Online/Available", "Away", "Do Not Disturb", "Offline" };
		for (const char* label : labels) {
			BMessage* message = new BMessage(kMsgStatus);
			message->AddString("label", label);
			menu->AddItem(new BMenuItem(label, message));
		}
		menu->AddSeparatorItem();
		menu->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED)));
		menu->SetTargetForItems(BMessenger(kSignature));
		menu->SetAsyncAutoDestruct(true);
		menu->Go(where, true, false, true);
	}

	bool fLit;
};

struct RegisterDemoIcon {
	RegisterDemoIcon() { BPrivate::register_instantiation_func("DemoIcon", DemoIcon::Instantiate); }
} sRegisterDemoIcon;

class TrayDemo : public BApplication {
public:
	TrayDemo() :
		BApplication(kSignature)
	{
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == kMsgStatus) {
			std::printf("TrayDemo:\tchose %s\n", message->GetString("label", ""));
			std::fflush(stdout);
			return;
		}
		BApplication::MessageReceived(message);
	}

	void
	ReadyToRun() override
	{
		DemoIcon icon;
		status_t status = BDeskbar().AddItem(&icon);
		std::printf("TrayDemo:\ticon added (%s)\n", status == B_OK ? "ok" : "failed");
		std::fflush(stdout);
	}

	bool
	QuitRequested() override
	{
		BDeskbar().RemoveItem("DemoIcon");
		return true;
	}
};

} // namespace

int
main()
{
	TrayDemo demo;
	demo.Run();
	return 0;
}
