// What views draw, looked at in the window's picture: colours at points with a tolerance, never
// pixel-exact goldens.

#include "WindowSync.h"

#include <Bitmap.h>
#include <DesktopPicture.h>
#include <Font.h>
#include <Message.h>
#include <Region.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Compares red, green and blue separately and ignores alpha. With the default tolerance of 8, a
// red of 247 passes for 255 and 246 does not. The channels widen to int before subtracting, so 0 -
// 255 is -255 and does not wrap.
bool
near(rgb_color actual, rgb_color expected, int tolerance = 8)
{
	return std::abs(actual.red - expected.red) <= tolerance
		&& std::abs(actual.green - expected.green) <= tolerance
		&& std::abs(actual.blue - expected.blue) <= tolerance;
}

// Leaves alpha out, as near does; kPanel gives "216,216,216". In the checks it sits behind <<,
// which gtest evaluates after a failure, so the printed colour comes from a newly grabbed picture,
// not the one that was compared.
std::string
text(rgb_color color)
{
	return std::to_string(color.red) + "," + std::to_string(color.green) + ","
		+ std::to_string(color.blue);
}

const rgb_color kRed = { 255, 0, 0, 255 };
const rgb_color kBlue = { 0, 0, 255, 255 };
const rgb_color kWhite = { 255, 255, 255, 255 };
// The fixture gives this colour to the panel, so a point that no test view covers must show it.
const rgb_color kPanel = { 216, 216, 216, 255 };

// Counts its Draw calls and paints a frame, a line and a square of its colour.
class PaintView : public BView {
public:
	PaintView(BRect frame, const char* name, rgb_color color) :
		BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
		fColor(color)
	{
	}

	// Leaves the pixels between the square and the border unpainted, so the view colour shows
	// there. The window's own thread may run this, which is why the tests read the counters with
	// the window locked.
	void
	Draw(BRect update) override
	{
		fDraws++;
		fLastUpdate = update;
		SetHighColor(fColor);
		// Both corners are included: 2 to 11 is ten pixels each way.
		FillRect(BRect(2, 2, 11, 11));
		SetHighColor(0, 0, 0);
		StrokeRect(Bounds());
	}

	rgb_color fColor;
	int32 fDraws = 0;
	BRect fLastUpdate;
};

// Gives each test a window of 100 x 60 pixels with a panel filling it. Tests add their views to
// fPanel, show the window and then look at points in window coordinates.
class ViewDrawingTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		// Right and bottom are inclusive, so 30 to 129 is 100 pixels and 30 to 89 is 60.
		fWindow = new BWindow(BRect(30, 30, 129, 89), "drawing", B_TITLED_WINDOW, 0);
		// Bounds() starts at (0, 0), so panel coordinates and window coordinates are the same
		// numbers.
		fPanel = new BView(fWindow->Bounds(), "panel", B_FOLLOW_ALL, 0);
		fPanel->SetViewColor(kPanel);
		fWindow->AddChild(fPanel);
	}

	void
	TearDown() override
	{
		// Quit needs the lock and destroys the window together with its attached views, so the
		// tests never delete the views they add.
		if (fWindow->Lock())
			fWindow->Quit();
	}

	// Shows the window and waits until its first picture is drawn.
	void
	ShowAndDraw()
	{
		fWindow->Show();
		fWindow->Lock();
		// Draws whatever is still invalid in the calling thread. If the window's thread has drawn
		// already, nothing is left to do, so each view has had one Draw either way.
		fWindow->UpdateIfNeeded();
		fWindow->Unlock();
	}

	// What the desktop window itself shows, once the window has handed over what it drew.
	BPrivate::DesktopPicture
	Shown()
	{
		// Without this wait the grab could see the picture from before the last drawing. Call it
		// with the window unlocked: its loop needs the lock to handle the marker.
		sync_with(fWindow);
		BPrivate::DesktopPicture picture;
		// An ASSERT would not compile here, because it returns without a value. After a failed
		// grab the picture is still returned and the caller's colour checks go on.
		EXPECT_EQ(picture.Grab(fWindow), B_OK);
		return picture;
	}

	// Each call synchronises and grabs again, so code that looks at many points should take one
	// Shown() and ask that.
	rgb_color
	At(float x, float y)
	{
		return Shown().At(x, y);
	}

	BWindow* fWindow;
	BView* fPanel;
};

TEST_F(ViewDrawingTest, ViewsFillTheirColourAndDrawWithInclusiveEdges)
{
	// The view covers window pixels 10 to 29 both ways, so a point in the view plus 10 is the
	// point in the window.
	PaintView* view = new PaintView(BRect(10, 10, 29, 29), "view", kRed);
	view->SetViewColor(kWhite);
	fPanel->AddChild(view);
	ShowAndDraw();

	// (5, 5) lies left of and above the view.
	EXPECT_TRUE(near(At(5, 5), kPanel)) << text(At(5, 5));
	// FillRect(2, 2, 11, 11) covers view pixels 2..11, that is window pixels 12..21.
	EXPECT_TRUE(near(At(12, 12), kRed)) << text(At(12, 12));
	EXPECT_TRUE(near(At(21, 21), kRed)) << text(At(21, 21));
	// View pixel (12, 12), the first one past the square, has the view colour again.
	EXPECT_TRUE(near(At(22, 22), kWhite)) << text(At(22, 22));
	// StrokeRect(Bounds()) puts the edge exactly on the frame's first and last pixels.
	EXPECT_TRUE(near(At(10, 20), rgb_color { 0, 0, 0, 255 })) << text(At(10, 20));
	EXPECT_TRUE(near(At(29, 29), rgb_color { 0, 0, 0, 255 })) << text(At(29, 29));
	// One pixel past the frame's last pixel: the border must not spill over.
	EXPECT_TRUE(near(At(30, 30), kPanel)) << text(At(30, 30));

	// The same picture as a PNG file, read back.
	std::string path = "/tmp/vesk-drawing-" + std::to_string(getpid()) + ".png";
	// The process id in the name keeps test processes running side by side from using the same
	// file.
	ASSERT_EQ(fWindow->WriteImage(path.c_str()), B_OK);
	BPrivate::DesktopPicture file;
	ASSERT_EQ(file.Read(path.c_str()), B_OK);
	unlink(path.c_str());
	// The file has the window's content size: 129 - 30 + 1 = 100 wide and 89 - 30 + 1 = 60 high.
	EXPECT_EQ(file.Width(), 100);
	EXPECT_EQ(file.Height(), 60);
	EXPECT_TRUE(near(file.At(15, 15), kRed)) << text(file.At(15, 15));
}

TEST_F(ViewDrawingTest, InvalidatingOneViewRedrawsOnlyThatView)
{
	PaintView* left = new PaintView(BRect(5, 5, 34, 34), "left", kRed);
	PaintView* right = new PaintView(BRect(50, 5, 79, 34), "right", kBlue);
	// In left's coordinates, so it covers window pixels 20 to 29.
	PaintView* child = new PaintView(BRect(15, 15, 24, 24), "child", kBlue);
	fPanel->AddChild(left);
	fPanel->AddChild(right);
	left->AddChild(child);
	ShowAndDraw();

	// Held until the counts are checked, so the window's thread cannot draw between an Invalidate
	// and the count that follows it.
	fWindow->Lock();
	EXPECT_EQ(left->fDraws, 1);
	EXPECT_EQ(right->fDraws, 1);
	EXPECT_EQ(child->fDraws, 1);
	right->fColor = kRed;
	right->Invalidate();
	// In the child's own coordinates: the top left 5 x 5 pixels of its 10 x 10.
	child->Invalidate(BRect(0, 0, 4, 4));
	fWindow->UpdateIfNeeded();
	EXPECT_EQ(left->fDraws, 1) << "a parent is not drawn under its invalidated child";
	EXPECT_EQ(right->fDraws, 2);
	EXPECT_EQ(child->fDraws, 2);
	// Draw is told the invalid part, not the whole bounds.
	EXPECT_EQ(child->fLastUpdate, BRect(0, 0, 4, 4));
	// The update before has used up the invalid area, so this one finds none.
	fWindow->UpdateIfNeeded();
	EXPECT_EQ(right->fDraws, 2) << "nothing invalid, nothing drawn";
	fWindow->Unlock();
	// Window point (55, 10) is (5, 5) in the right view, inside its square.
	EXPECT_TRUE(near(At(55, 10), kRed)) << text(At(55, 10));

	// Another thread invalidates with the lock held; the idle window wakes and draws.
	fWindow->Lock();
	// No UpdateIfNeeded this time: the drawing is left to the window's own loop, and sync_with
	// waits for it.
	right->fColor = kBlue;
	right->Invalidate();
	fWindow->Unlock();
	sync_with(fWindow);
	EXPECT_TRUE(near(At(55, 10), kBlue)) << text(At(55, 10));
}

TEST_F(ViewDrawingTest, TheDesktopIsGivenWhatWasDrawnOnceTheWindowIsIdle)
{
	PaintView* left = new PaintView(BRect(5, 5, 34, 34), "left", kRed);
	PaintView* right = new PaintView(BRect(50, 5, 79, 34), "right", kRed);
	fPanel->AddChild(left);
	fPanel->AddChild(right);
	fWindow->Show();
	// Nothing here asks for an update; the loop has to draw the first picture and hand it over by
	// itself.
	sync_with(fWindow);
	EXPECT_TRUE(near(At(10, 10), kRed)) << text(At(10, 10));
	EXPECT_TRUE(near(At(60, 10), kRed)) << text(At(60, 10));
	EXPECT_TRUE(near(At(90, 50), kPanel)) << text(At(90, 50));

	// Only the part drawn again is copied, and nothing else changes.
	fWindow->Lock();
	right->fColor = kBlue;
	// Starts at the right view's (50, 5), so the invalid part is window pixels x 55 to 59, y 10 to
	// 14.
	right->Invalidate(BRect(5, 5, 9, 9));
	fWindow->Unlock();
	sync_with(fWindow);
	EXPECT_TRUE(near(At(57, 12), kBlue)) << text(At(57, 12));
	// This is (3, 3) in the right view, inside the square that Draw fills with blue. It stays red
	// because drawing is clipped to the invalid part.
	EXPECT_TRUE(near(At(53, 8), kRed)) << "outside the invalid part: " << text(At(53, 8));
	EXPECT_TRUE(near(At(10, 10), kRed)) << text(At(10, 10));

	// Drawing outside Draw is shown too.
	fWindow->Lock();
	// No Invalidate and no Draw here: the test's thread paints directly while it holds the lock.
	left->SetHighColor(kBlue);
	left->FillRect(BRect(20, 20, 25, 25));
	fWindow->Unlock();
	sync_with(fWindow);
	// The filled 20 to 25 in the left view is 25 to 30 in the window, which contains 27.
	EXPECT_TRUE(near(At(27, 27), kBlue)) << text(At(27, 27));
}

TEST_F(ViewDrawingTest, TransparentIconPixelsKeepTheBackgroundWhenDrawnOver)
{
	// Draws a 2 x 2 icon stretched to 20 x 20 in the given mode. Source pixel (1, 0) becomes x 10
	// to 19, y 0 to 9.
	class IconView : public BView {
	public:
		IconView(BRect frame, drawing_mode mode) :
			BView(frame, "icon", B_FOLLOW_NONE, B_WILL_DRAW),
			fMode(mode),
			fIcon(BRect(0, 0, 1, 1), B_CMAP8)
		{
			// The palette indexes are looked up, so the test does not depend on where red and blue
			// sit in the palette.
			BScreen screen;
			// Red, transparent / transparent, blue: scaled 10 times into 20 x 20 pixels.
			uint8 pixels[] = { screen.IndexForColor(255, 0, 0), B_TRANSPARENT_MAGIC_CMAP8, 0, 0,
				B_TRANSPARENT_MAGIC_CMAP8, screen.IndexForColor(0, 0, 255), 0, 0 };
			// A row of two one-byte pixels is padded to four bytes, hence the two zeros closing
			// each row and eight bytes in total.
			fIcon.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
		}

		void
		Draw(BRect) override
		{
			SetDrawingMode(fMode);
			DrawBitmap(&fIcon, BRect(0, 0, 19, 19));
			// The mode stays with the view after Draw returns, so it is set back.
			SetDrawingMode(B_OP_COPY);
		}

		drawing_mode fMode;
		BBitmap fIcon;
	};

	BView* over = new IconView(BRect(0, 0, 19, 19), B_OP_OVER);
	// Green is not in the icon, so green in the picture means the icon left that pixel alone.
	over->SetViewColor(0, 255, 0);
	BView* copy = new IconView(BRect(40, 0, 59, 19), B_OP_COPY);
	copy->SetViewColor(0, 255, 0);
	fPanel->AddChild(over);
	fPanel->AddChild(copy);
	ShowAndDraw();

	EXPECT_TRUE(near(At(5, 5), kRed)) << text(At(5, 5));
	EXPECT_TRUE(near(At(15, 15), kBlue)) << text(At(15, 15));
	// (15, 5) falls into source pixel (1, 0), which is transparent.
	EXPECT_TRUE(near(At(15, 5), rgb_color { 0, 255, 0, 255 })) << "over: " << text(At(15, 5));
	EXPECT_TRUE(near(At(14, 4), rgb_color { 0, 255, 0, 255 })) << "scaled: " << text(At(14, 4));
	// Copy draws the transparent index as its own colour.
	EXPECT_FALSE(near(At(55, 5), rgb_color { 0, 255, 0, 255 })) << "copy: " << text(At(55, 5));
}

TEST_F(ViewDrawingTest, TextIsDrawnAboveItsBaselineAsWideAsItMeasures)
{
	class TextView : public BView {
	public:
		TextView(BRect frame) :
			BView(frame, "text", B_FOLLOW_NONE, B_WILL_DRAW)
		{
		}

		void
		Draw(BRect) override
		{
			SetHighColor(0, 0, 0);
			DrawString("MMMM", BPoint(2, 20));
			// DrawString leaves the pen at the end of the text. It is kept here for the test to
			// compare with the measured width.
			fPenAfter = PenLocation();
		}

		BPoint fPenAfter;
	};

	TextView* view = new TextView(BRect(0, 0, 99, 29));
	view->SetViewColor(kWhite);
	fPanel->AddChild(view);
	ShowAndDraw();

	fWindow->Lock();
	// Measured with the view's own font, the one Draw used, under the lock because the view
	// belongs to a running window.
	float width = view->StringWidth("MMMM");
	font_height height;
	view->GetFontHeight(&height);
	BPoint pen = view->fPenAfter;
	fWindow->Unlock();
	EXPECT_GT(width, 20);
	// The text starts at x 2, so the pen must end at 2 plus the width.
	EXPECT_FLOAT_EQ(pen.x, 2 + width);
	EXPECT_GT(height.ascent, 6);
	EXPECT_GT(height.descent, 1);

	// Ink above the baseline inside the measured width, none below it or past the end.
	int inkAbove = 0;
	int inkOutside = 0;
	// One picture serves all 3000 points; calling At for each would synchronise and grab 3000
	// times.
	BPrivate::DesktopPicture shown = Shown();
	for (int x = 0; x < 100; x++) {
		for (int y = 0; y < 30; y++) {
			// Black on white, so red alone tells ink from paper. Edge pixels smoothed to a light
			// grey do not count as ink.
			bool dark = shown.At(x, y).red < 128;
			// One pixel of slack at the right and at the top allows for rounding. With an ascent
			// of 10, rows 9 to 19 count as inside; row 20, the baseline itself, does not.
			bool inside = x >= 2 && x <= 2 + width + 1 && y >= 20 - height.ascent - 1 && y < 20;
			if (dark && inside)
				inkAbove++;
			else if (dark)
				inkOutside++;
		}
	}
	EXPECT_GT(inkAbove, 40);
	EXPECT_EQ(inkOutside, 0);
}

TEST_F(ViewDrawingTest, ScrollingMovesTheContentAndItsChildren)
{
	BView* list = new BView(BRect(10, 10, 59, 49), "list", B_FOLLOW_NONE, B_WILL_DRAW);
	list->SetViewColor(kWhite);
	// In the list's coordinates: window rows 30 to 49 before the scroll.
	PaintView* row = new PaintView(BRect(0, 20, 49, 39), "row", kRed);
	row->SetViewColor(kBlue);
	fPanel->AddChild(list);
	list->AddChild(row);
	ShowAndDraw();
	// (20, 35) is (10, 5) in the row, inside its red square.
	EXPECT_TRUE(near(At(20, 35), kRed)) << text(At(20, 35));

	fWindow->Lock();
	// Moves the bounds' top to 15 and so the content up by 15: the row now covers window rows 15
	// to 34.
	list->ScrollBy(0, 15);
	EXPECT_EQ(list->Bounds(), BRect(0, 15, 49, 54));
	// Checked before the update, so finding views must follow the scroll at once and not wait for
	// the drawing.
	EXPECT_EQ(fWindow->FindView(BPoint(20, 20)), row) << "clicks find the scrolled child";
	fWindow->UpdateIfNeeded();
	fWindow->Unlock();
	EXPECT_TRUE(near(At(20, 20), kRed)) << text(At(20, 20));
	// (10, 15) in the row, below its square, where its blue view colour shows.
	EXPECT_TRUE(near(At(20, 30), kBlue)) << text(At(20, 30));
	// The list's last pixel row is 54 in its own coordinates, past the row's end at 39.
	EXPECT_TRUE(near(At(20, 49), kWhite)) << "the list shows below the row: " << text(At(20, 49));
}

TEST(Pulse, ViewsThatNeedItArePulsed)
{
	// Counts its pulses under a mutex of its own, so the test can wait for them without holding
	// the window's lock, which would keep the window from pulsing.
	struct Pulsing : BView {
		Pulsing() :
			BView(BRect(0, 0, 9, 9), "pulsing", B_FOLLOW_NONE, B_PULSE_NEEDED)
		{
		}

		void
		Pulse() override
		{
			std::lock_guard<std::mutex> guard(fLock);
			fPulses++;
			fPulsed.notify_all();
		}

		std::mutex fLock;
		std::condition_variable fPulsed;
		int32 fPulses = 0;
	};

	BWindow* window = new BWindow(BRect(0, 0, 49, 49), "pulse", B_TITLED_WINDOW, 0);
	Pulsing* view = new Pulsing;
	window->AddChild(view);
	// In microseconds: a pulse every 20 milliseconds. The ten seconds below are only a limit for a
	// slow machine.
	window->SetPulseRate(20000);
	window->Show();
	{
		std::unique_lock<std::mutex> guard(view->fLock);
		// The predicate is tested before waiting, so pulses that came earlier count and a spurious
		// wake-up does not end the wait.
		EXPECT_TRUE(view->fPulsed.wait_for(
			guard, std::chrono::seconds(10), [&] { return view->fPulses >= 2; }));
	}
	// The guard is gone by now. It has to be, since Quit destroys the view that holds the mutex.
	window->Lock();
	window->Quit();
}

TEST(Font, MetricsFollowFaceAndSize)
{
	BFont family;
	EXPECT_EQ(family.SetFamilyAndStyle("DejaVu Sans", nullptr), B_OK);
	EXPECT_EQ(family.SetFamilyAndStyle("No Such Family Anywhere", nullptr), B_NAME_NOT_FOUND);
	BFont plain(be_plain_font);
	BFont bold(be_bold_font);
	EXPECT_EQ(plain.Face(), B_REGULAR_FACE);
	EXPECT_EQ(bold.Face(), B_BOLD_FACE);
	EXPECT_GT(bold.StringWidth("Vesk Online"), plain.StringWidth("Vesk Online"));
	EXPECT_FLOAT_EQ(plain.StringWidth(""), 0);
	// The second argument is a length in bytes, so only "abc" is measured.
	EXPECT_FLOAT_EQ(plain.StringWidth("abcdef", 3), plain.StringWidth("abc"));

	BFont big(plain);
	big.SetSize(plain.Size() * 2);
	font_height small;
	font_height large;
	plain.GetHeight(&small);
	big.GetHeight(&large);
	// Twice the size gives about twice the ascent; the 2 leaves room for metrics rounded at each
	// size.
	EXPECT_NEAR(large.ascent, small.ascent * 2, 2);
	EXPECT_NEAR(big.StringWidth("Contact"), plain.StringWidth("Contact") * 2, 3);

	BFont italic(plain);
	italic.SetFace(B_ITALIC_FACE);
	// Equality includes the face, and setting the old face again must leave no trace.
	EXPECT_NE(italic, plain);
	italic.SetFace(B_REGULAR_FACE);
	EXPECT_EQ(italic, plain);

	// Truncation keeps whole UTF-8 characters and fits the width.
	char name[64] = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
	// The name is eight characters of two bytes each, and the limit has room for three of them
	// without the ellipsis.
	float limit = plain.StringWidth("\xc3\xa9\xc3\xa9\xc3\xa9");
	plain.TruncateString(name, B_TRUNCATE_END, limit);
	EXPECT_LE(plain.StringWidth(name), limit);
	// The ellipsis takes three bytes in UTF-8 and must be the last thing in the string.
	EXPECT_EQ(std::string(name).rfind("\xe2\x80\xa6"), std::string(name).size() - 3);
	// What is left before the ellipsis must be an even number of bytes, or a two-byte character
	// was split. Two characters and the ellipsis are 7 bytes: (7 - 3) % 2 is 0.
	EXPECT_EQ((std::string(name).size() - 3) % 2, 0u);
}

TEST(Bitmap, SetBitsFillsTheIconAndConvertsBetweenColourSpaces)
{
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	ASSERT_EQ(icon.InitCheck(), B_OK);
	// One byte per pixel and 16 pixels, already a multiple of four, so there is no padding.
	EXPECT_EQ(icon.BytesPerRow(), 16);
	EXPECT_EQ(icon.BitsLength(), 256);
	EXPECT_EQ(static_cast<uint8*>(icon.Bits())[0], B_TRANSPARENT_MAGIC_CMAP8) << "blank is clear";
	uint8 pixels[256];
	for (int i = 0; i < 256; i++)
		pixels[i] = static_cast<uint8>(i);
	icon.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
	EXPECT_EQ(std::memcmp(icon.Bits(), pixels, 256), 0);

	std::vector<uint32> argb(256);
	// Writes one value per pixel, so the buffer must hold 16 x 16 = 256 of them.
	icon.GetARGB(argb.data());
	const color_map* map = system_colors();
	EXPECT_EQ(argb[255] >> 24, 0u) << "index 255 is transparent";
	EXPECT_EQ(argb[40],
		0xff000000u | (map->color_list[40].red << 16) | (map->color_list[40].green << 8)
			| map->color_list[40].blue);

	// A CMAP8 icon put into a 32-bit bitmap, and back.
	BBitmap deep(BRect(0, 0, 15, 15), B_RGBA32);
	deep.SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
	std::vector<uint32> deepARGB(256);
	deep.GetARGB(deepARGB.data());
	EXPECT_EQ(deepARGB[40], argb[40]);
	BScreen screen;
	uint8 red = screen.IndexForColor(255, 0, 0);
	// Tolerance 0: pure red must be in the palette exactly, or the way back below could not return
	// the same index.
	EXPECT_TRUE(near(screen.ColorForIndex(red), kRed, 0));
	uint32 redPixel = 0xffff0000u;
	// Inclusive edges make this a bitmap of one pixel, filled from one four-byte pixel.
	BBitmap back(BRect(0, 0, 0, 0), B_CMAP8);
	back.SetBits(&redPixel, 4, 0, B_RGBA32);
	EXPECT_EQ(static_cast<uint8*>(back.Bits())[0], red);

	// Data longer than the bitmap is cut, not written past its end.
	uint8 tooMuch[1024] = {};
	BBitmap small(BRect(0, 0, 3, 3), B_CMAP8);
	// The bitmap holds 4 x 4 = 16 bytes. Starting at offset 8, 8 of the 1024 bytes fit.
	small.SetBits(tooMuch, sizeof(tooMuch), 8, B_CMAP8);
	EXPECT_EQ(small.BitsLength(), 16);

	// A right edge of -1 leaves no pixels. The constructor still returns, and the failure shows in
	// InitCheck and in the null Bits.
	BBitmap broken(BRect(0, 0, -1, -1), B_CMAP8);
	EXPECT_EQ(broken.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(broken.Bits(), nullptr);
}

TEST(Region, KeepsItsRectsDisjoint)
{
	BRegion region(BRect(0, 0, 9, 9));
	region.Include(BRect(5, 5, 14, 14));
	int64 area = 0;
	for (int32 i = 0; i < region.CountRects(); i++) {
		BRect rect = region.RectAt(i);
		// IntegerWidth is right minus left, one less than the number of pixels. If the rects
		// overlapped, shared pixels would be added twice.
		area += int64(rect.IntegerWidth() + 1) * (rect.IntegerHeight() + 1);
	}
	// The squares share 5 to 9 both ways, 25 pixels, which leaves 175.
	EXPECT_EQ(area, 100 + 100 - 25) << "the overlap is counted once";
	EXPECT_EQ(region.Frame(), BRect(0, 0, 14, 14));

	region.Exclude(BRect(3, 3, 11, 11));
	EXPECT_FALSE(region.Contains(BPoint(7, 7)));
	EXPECT_TRUE(region.Contains(BPoint(2, 2)));
	EXPECT_TRUE(region.Contains(BPoint(13, 13)));
	// Inside the region's frame but in neither square: the frame is only the bounding box.
	EXPECT_FALSE(region.Contains(BPoint(13, 2)));

	region.IntersectWith(BRect(0, 0, 2, 2));
	EXPECT_EQ(region.Frame(), BRect(0, 0, 2, 2));
	// Nothing in common with what is left, so the region becomes empty.
	region.IntersectWith(BRect(50, 50, 60, 60));
	EXPECT_TRUE(region.IsEmpty());
}

TEST(Screen, TheMainScreenHasAFrame)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	EXPECT_TRUE(screen.IsValid());
	BRect frame = screen.Frame();
	EXPECT_TRUE(frame.IsValid());
	EXPECT_GT(frame.Width(), 100);
	EXPECT_EQ(tint_color(kPanel, B_NO_TINT), kPanel);
	// The two extreme tints give pure black and pure white.
	EXPECT_EQ(tint_color(kPanel, B_DARKEN_MAX_TINT), (rgb_color { 0, 0, 0, 255 }));
	EXPECT_EQ(tint_color(kPanel, B_LIGHTEN_MAX_TINT), kWhite);
	EXPECT_LT(tint_color(kPanel, B_DARKEN_1_TINT).red, kPanel.red);
}

TEST(View, ArchiveRebuildsTheViewAndItsChildren)
{
	BView parent(BRect(5, 6, 104, 56), "parent", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
	parent.SetViewColor(1, 2, 3);
	// On the heap, because the parent deletes its children when it goes out of scope.
	parent.AddChild(new BView(BRect(1, 1, 10, 10), "child", B_FOLLOW_RIGHT, 0));
	BMessage archive;
	// The true asks for the children too; without it the copy would have none to check.
	ASSERT_EQ(parent.Archive(&archive, true), B_OK);

	BView copy(&archive);
	EXPECT_STREQ(copy.Name(), "parent");
	EXPECT_EQ(copy.Frame(), BRect(5, 6, 104, 56));
	EXPECT_EQ(copy.ResizingMode(), uint32(B_FOLLOW_ALL));
	EXPECT_EQ(copy.Flags(), uint32(B_WILL_DRAW | B_NAVIGABLE));
	EXPECT_EQ(copy.ViewColor(), (rgb_color { 1, 2, 3, 255 }));
	// An ASSERT, since the lines below dereference ChildAt(0).
	ASSERT_EQ(copy.CountChildren(), 1);
	EXPECT_STREQ(copy.ChildAt(0)->Name(), "child");
	EXPECT_EQ(copy.ChildAt(0)->ResizingMode(), uint32(B_FOLLOW_RIGHT));
	EXPECT_EQ(copy.FindView("child"), copy.ChildAt(0));
}

} // namespace
