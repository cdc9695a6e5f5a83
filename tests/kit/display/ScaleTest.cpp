// On a screen with two device pixels per kit pixel (QT_SCALE_FACTOR=2) the window's picture has
// the screen's resolution: text and lines are drawn with it, not drawn small and doubled.

#include <DesktopPicture.h>
#include <View.h>
#include <Window.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class SampleView : public BView {
public:
	SampleView(BRect frame) :
		BView(frame, "sample", B_FOLLOW_ALL, B_WILL_DRAW)
	{
	}

	void
	Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		DrawString("Vesk gets crisp", BPoint(4, 20));
		StrokeLine(BPoint(0, 30), BPoint(99, 30));
	}
};

bool
dark(const BPrivate::DesktopPicture& picture, int32 x, int32 y)
{
	rgb_color color = picture.PixelAt(x, y);
	return color.red + color.green + color.blue < 3 * 128;
}

} // namespace

TEST(Scale, AWindowDrawsAtTheScreensDevicePixelRatio)
{
	// Before the display starts; this test is a process of its own.
	setenv("QT_SCALE_FACTOR", "2", 1);
	BWindow* window = new BWindow(BRect(0, 0, 99, 39), "scaled", B_TITLED_WINDOW, 0);
	window->AddChild(new SampleView(window->Bounds()));
	std::string path = "/tmp/vesk-scale-" + std::to_string(getpid()) + ".png";
	ASSERT_EQ(window->WriteImage(path.c_str()), B_OK);
	window->Quit();

	BPrivate::DesktopPicture picture;
	ASSERT_EQ(picture.Read(path.c_str()), B_OK);
	unlink(path.c_str());
	ASSERT_EQ(picture.Width(), 200);
	ASSERT_EQ(picture.Height(), 80);

	// A line one kit pixel thick is exactly two device rows.
	EXPECT_FALSE(dark(picture, 100, 59));
	EXPECT_TRUE(dark(picture, 100, 60));
	EXPECT_TRUE(dark(picture, 100, 61));
	EXPECT_FALSE(dark(picture, 100, 62));

	// Doubled text would come in whole 2 x 2 blocks; text drawn at the device's resolution has
	// edges inside them.
	int32 splitBlocks = 0;
	for (int32 y = 0; y < 48; y += 2) {
		for (int32 x = 0; x < 200; x += 2) {
			bool first = dark(picture, x, y);
			if (dark(picture, x + 1, y) != first || dark(picture, x, y + 1) != first
				|| dark(picture, x + 1, y + 1) != first)
				splitBlocks++;
		}
	}
	EXPECT_GT(splitBlocks, 20);
}
