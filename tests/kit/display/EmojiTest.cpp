// Emoji are drawn in colour from the colour emoji font, a skin tone joined to its emoji, even
// where the view's family has a monochrome face of its own (DejaVu draws 😀 itself).

#include <DesktopPicture.h>
#include <View.h>
#include <Window.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

const char kFace[] = "\xF0\x9F\x98\x80"; // 😀
const char kThumb[] = "\xF0\x9F\x91\x8D"; // 👍
const char kThumbWithTone[] = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // 👍🏽

class EmojiView : public BView {
public:
	EmojiView(BRect frame) :
		BView(frame, "emoji", B_FOLLOW_ALL, B_WILL_DRAW)
	{
	}

	void
	AttachedToWindow() override
	{
		SetFontSize(28);
	}

	void
	Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		DrawString(kFace, BPoint(4, 34));
		DrawString(kThumbWithTone, BPoint(64, 34));
	}
};

// Whether the rect of the picture holds a clearly coloured pixel (not black, white or grey).
bool
coloured(const BPrivate::DesktopPicture& picture, int32 left, int32 right)
{
	for (int32 y = 0; y < picture.Height(); y++) {
		for (int32 x = left; x < right && x < picture.Width(); x++) {
			rgb_color color = picture.PixelAt(x, y);
			int high = std::max({ color.red, color.green, color.blue });
			int low = std::min({ color.red, color.green, color.blue });
			if (high - low > 80)
				return true;
		}
	}
	return false;
}

} // namespace

TEST(Emoji, AreDrawnInColourWithTheirSkinTone)
{
	if (access("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", R_OK) != 0)
		GTEST_SKIP() << "fonts-noto-color-emoji is not installed (scripts/setup installs it)";
	BWindow* window = new BWindow(BRect(0, 0, 139, 49), "emoji", B_TITLED_WINDOW, 0);
	EmojiView* view = new EmojiView(window->Bounds());
	window->AddChild(view);
	window->Lock();
	float thumb = view->StringWidth(kThumb);
	float thumbWithTone = view->StringWidth(kThumbWithTone);
	window->Unlock();
	std::string path = "/tmp/vesk-emoji-" + std::to_string(getpid()) + ".png";
	ASSERT_EQ(window->WriteImage(path.c_str()), B_OK);
	window->Quit();

	BPrivate::DesktopPicture picture;
	ASSERT_EQ(picture.Read(path.c_str()), B_OK);
	unlink(path.c_str());
	EXPECT_TRUE(coloured(picture, 0, 60)) << "the face the family draws in monochrome";
	EXPECT_TRUE(coloured(picture, 60, 140)) << "the thumb";
	// One glyph, not a thumb and a square of skin colour after it.
	EXPECT_GT(thumb, 0);
	EXPECT_LT(thumbWithTone, 1.5f * thumb);
}
