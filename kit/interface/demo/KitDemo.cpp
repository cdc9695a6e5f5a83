// Opens a window with the kit's views and controls, to look at them by hand:
// build/kit_demo (QT_QPA_PLATFORM=offscreen for no desktop).

#include <Application.h>
#include <Bitmap.h>
#include <Font.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <cstdio>

namespace {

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

	void Draw(BRect update) override
	{
		font_height height;
		GetFontHeight(&height);
		float row = height.ascent + height.descent + height.leading + 4;
		const char* names[] = {"Online", "  Alice", "  Bob", "Offline", "  Carol", "Waiting",
			"  Dave"};
		const rgb_color colours[] = {{0, 0, 0, 255}, {0, 0, 200, 255}, {0, 0, 200, 255},
			{0, 0, 0, 255}, {200, 0, 0, 255}, {0, 0, 0, 255}, {120, 120, 120, 255}};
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
		BWindow(BRect(100, 100, 419, 339), "Kit demo", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
		BView* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(panel);
		RowsView* rows = new RowsView(BRect(10, 10, 180, 200));
		rows->SetViewColor(255, 255, 255);
		panel->AddChild(rows);
	}

	bool QuitRequested() override
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}
};

} // namespace


int
main()
{
	BApplication application("application/x-vnd.Vesk-KitDemo");
	DemoWindow* window = new DemoWindow();
	window->Show();
	application.Run();
	return 0;
}
