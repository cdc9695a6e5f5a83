// The status icons: which status shows which icon, that the eight differ, and what they look like
// drawn the way the contact list draws them.

#include "VeskIcons.h"

#include "StatusTable.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <View.h>
#include <Window.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const struct {
	int32 status;
	status_icon_t icon;
} kStatusIcons[] = {
	{ STATUS_ONLINE, STATUS_ICON_ONLINE },
	{ STATUS_AVAILABLE, STATUS_ICON_ONLINE }, // treated exactly like online
	{ STATUS_OFFLINE, STATUS_ICON_OFFLINE },
	{ STATUS_INVISIBLE, STATUS_ICON_INVISIBLE },
	{ STATUS_AWAY, STATUS_ICON_AWAY },
	{ STATUS_NA, STATUS_ICON_NA },
	{ STATUS_OCCUPIED, STATUS_ICON_OCCUPIED },
	{ STATUS_DND, STATUS_ICON_DND },
	{ STATUS_FREE_FOR_CHAT, STATUS_ICON_FREE_FOR_CHAT },
	{ STATUS_UNAUTHORISED, STATUS_ICON_OFFLINE }, // not yet authorised shows as offline
	{ 2, STATUS_ICON_OFFLINE }, // a code outside the table
	{ 7, STATUS_ICON_OFFLINE },
};

// The most frequent colour of an icon that is neither transparent, black nor white: what a person
// sees the icon as.
rgb_color
main_colour(const uint8* bits)
{
	std::map<uint8, int> counts;
	for (int32 i = 0; i < VeskIcons::kIconBytes; i++) {
		if (bits[i] != B_TRANSPARENT_MAGIC_CMAP8 && bits[i] != 0 && bits[i] != 31)
			counts[bits[i]]++;
	}
	uint8 best = 0;
	int bestCount = -1;
	for (auto [index, count] : counts) {
		if (count > bestCount) {
			best = index;
			bestCount = count;
		}
	}
	return system_colors()->color_list[best];
}

} // namespace

TEST(VeskIcons, EachStatusGetsItsIconAsANewCmap8Bitmap)
{
	for (const auto& entry : kStatusIcons) {
		SCOPED_TRACE(entry.status);
		EXPECT_EQ(VeskIcons::IconFor(entry.status), entry.icon);
		std::unique_ptr<BBitmap> bitmap(VeskIcons::GetBitmap(entry.status));
		ASSERT_EQ(bitmap->InitCheck(), B_OK);
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 15, 15));
		EXPECT_EQ(bitmap->ColorSpace(), B_CMAP8);
		ASSERT_EQ(bitmap->BytesPerRow(), 16);
		EXPECT_EQ(memcmp(bitmap->Bits(), VeskIcons::Bits(entry.icon), 256), 0);
	}
	// Fresh every time: the caller deletes it.
	std::unique_ptr<BBitmap> first(VeskIcons::GetBitmap(STATUS_ONLINE));
	std::unique_ptr<BBitmap> second(VeskIcons::GetBitmap(STATUS_ONLINE));
	EXPECT_NE(first.get(), second.get());
}

TEST(VeskIcons, TheEightIconsDifferAndKeepTheirCornersTransparent)
{
	for (int a = 0; a < STATUS_ICON_COUNT; a++) {
		const uint8* bits = VeskIcons::Bits(status_icon_t(a));
		EXPECT_EQ(bits[0], B_TRANSPARENT_MAGIC_CMAP8) << a;
		EXPECT_EQ(bits[255], B_TRANSPARENT_MAGIC_CMAP8) << a;
		for (int b = a + 1; b < STATUS_ICON_COUNT; b++) {
			int differing = 0;
			for (int i = 0; i < 256; i++)
				differing += bits[i] != VeskIcons::Bits(status_icon_t(b))[i];
			// Enough pixels to tell them apart at a glance, not one stray dot.
			EXPECT_GE(differing, 20) << a << " and " << b;
		}
	}
}

TEST(VeskIcons, EachIconIsMainlyTheColourOfItsStatus)
{
	enum Hue { kGreen, kRed, kYellow, kBlue, kOrange, kSky, kNone };

	const struct {
		status_icon_t icon;
		Hue hue;
	} kHues[] = {
		{ STATUS_ICON_ONLINE, kGreen },
		{ STATUS_ICON_OFFLINE, kRed },
		{ STATUS_ICON_INVISIBLE, kBlue },
		{ STATUS_ICON_AWAY, kYellow },
		{ STATUS_ICON_NA, kBlue },
		{ STATUS_ICON_OCCUPIED, kOrange },
		{ STATUS_ICON_DND, kRed },
		{ STATUS_ICON_FREE_FOR_CHAT, kSky },
	};

	auto hue = [](rgb_color c) {
		if (c.green > 200 && c.red < 100 && c.blue < 100)
			return kGreen;
		if (c.red > 200 && c.green < 100 && c.blue < 100)
			return kRed;
		if (c.red > 200 && c.green > 200 && c.blue < 100)
			return kYellow;
		if (c.red > 200 && c.green > 100 && c.green < 200 && c.blue < 100)
			return kOrange;
		if (c.blue > 200 && c.green > 150 && c.red < 50)
			return kSky;
		if (c.blue > 150 && c.red < 180)
			return kBlue;
		return kNone;
	};
	for (const auto& entry : kHues) {
		rgb_color colour = main_colour(VeskIcons::Bits(entry.icon));
		EXPECT_EQ(hue(colour), entry.hue) << "icon " << entry.icon << ": " << int(colour.red) << ","
										  << int(colour.green) << "," << int(colour.blue);
	}
}

// Draws every icon eight times enlarged in the "over" mode on white, as the contact list draws
// them. With VESK_ICON_SHEET set the picture is also written there as a PNG.
const float kScale = 8;
const float kCell = VeskIcons::kIconSize * kScale;

TEST(VeskIcons, DrawnOverTheBackgroundTheTransparentPixelsShowIt)
{
	class SheetView : public BView {
	public:
		SheetView(BRect frame) :
			BView(frame, "sheet", B_FOLLOW_ALL, B_WILL_DRAW)
		{
			SetViewColor(255, 255, 255);
		}

		void
		Draw(BRect) override
		{
			const int32 statuses[STATUS_ICON_COUNT] = { STATUS_ONLINE, STATUS_OFFLINE,
				STATUS_INVISIBLE, STATUS_AWAY, STATUS_NA, STATUS_OCCUPIED, STATUS_DND,
				STATUS_FREE_FOR_CHAT };
			SetDrawingMode(B_OP_OVER);
			for (int i = 0; i < STATUS_ICON_COUNT; i++) {
				std::unique_ptr<BBitmap> icon(VeskIcons::GetBitmap(statuses[i]));
				float left = (i % 4) * (kCell + 8);
				float top = (i / 4) * (kCell + 8);
				DrawBitmap(icon.get(), BRect(left, top, left + kCell - 1, top + kCell - 1));
				// And at its real size under the enlarged one.
				DrawBitmap(icon.get(), BPoint(i * 24, 2 * (kCell + 8) + 4));
			}
			SetDrawingMode(B_OP_COPY);
		}
	};

	BRect frame(0, 0, 4 * (kCell + 8) - 1, 2 * (kCell + 8) + 28 - 1);
	BWindow* window = new BWindow(frame.OffsetByCopy(40, 40), "icons", B_TITLED_WINDOW, 0);
	window->AddChild(new SheetView(frame));
	window->Show();
	window->Lock();
	window->UpdateIfNeeded();
	window->Unlock();

	const rgb_color white = { 255, 255, 255, 255 };
	for (int i = 0; i < STATUS_ICON_COUNT; i++) {
		float left = (i % 4) * (kCell + 8);
		float top = (i / 4) * (kCell + 8);
		rgb_color corner = window->PixelAt(BPoint(left + 2, top + 2));
		EXPECT_EQ(corner.red + corner.green + corner.blue, 3 * 255) << i;
		// One icon pixel, enlarged: the pixel at (3, 7) of the art.
		uint8 index = VeskIcons::Bits(status_icon_t(i))[7 * 16 + 3];
		rgb_color expected =
			index == B_TRANSPARENT_MAGIC_CMAP8 ? white : system_colors()->color_list[index];
		rgb_color drawn = window->PixelAt(BPoint(left + 3 * kScale + 4, top + 7 * kScale + 4));
		EXPECT_NEAR(drawn.red, expected.red, 8) << i;
		EXPECT_NEAR(drawn.green, expected.green, 8) << i;
		EXPECT_NEAR(drawn.blue, expected.blue, 8) << i;
	}
	if (const char* path = getenv("VESK_ICON_SHEET")) {
		EXPECT_EQ(window->WriteImage(path), B_OK);
	}
	window->Lock();
	window->Quit();
}
