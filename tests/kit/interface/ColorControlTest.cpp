#include "ControlFixture.h"

#include <ColorControl.h>

namespace {

const uint32 kColourChanged = 'colr';

} // namespace

class ColorControlTest : public ControlFixture {
protected:
	void
	SetUp() override
	{
		ControlFixture::SetUp();
		// Room for the grid, the ramps and the swatch side by side.
		fWindow->ResizeTo(500, 240);
	}
};

TEST_F(ColorControlTest, AClickOnACellPicksItsColourAndSendsTheMessage)
{
	BColorControl* picker = new BColorControl(
		BPoint(4, 20), B_CELLS_32x8, 6, "colorpicker", new BMessage(kColourChanged));
	picker->SetTarget(fRecorder);
	fPanel->AddChild(picker);
	Show();

	fWindow->Lock();
	float width, height;
	picker->GetPreferredSize(&width, &height);
	EXPECT_GE(width, 32 * 6);
	EXPECT_FLOAT_EQ(height, 8 * 6 + 1) << "eight rows of six-pixel cells inside a border";
	EXPECT_EQ(picker->Bounds().Height(), height);
	// The value is the colour packed red, green, blue from the top byte down.
	picker->SetValue(rgb_color { 75, 96, 154, 255 });
	EXPECT_EQ(static_cast<uint32>(picker->Value()), 0x4b609a00u);
	picker->SetValue(uint32(0x5af05a00));
	EXPECT_EQ(picker->ValueAsColor(), (rgb_color { 90, 240, 90, 255 }));
	fWindow->Unlock();

	// The grid holds the system's colours in order, 32 to a row.
	const int32 cell = 32 * 3 + 7;
	rgb_color expected = system_colors()->color_list[cell];
	Click(picker, BPoint(1 + 7 * 6 + 3, 1 + 3 * 6 + 2));
	BMessage message;
	ASSERT_TRUE(fRecorder->WaitFor(kColourChanged, &message));
	int32 value = 0;
	EXPECT_EQ(message.FindInt32("be:value", &value), B_OK);
	fWindow->Lock();
	EXPECT_EQ(picker->ValueAsColor(), expected);
	EXPECT_EQ(value, picker->Value());
	fWindow->Unlock();

	// What the swatch shows is the colour picked.
	fWindow->Lock();
	fWindow->UpdateIfNeeded();
	float right = picker->Bounds().right;
	EXPECT_EQ(fWindow->PixelAt(InWindow(picker, BPoint(right - 5, 25))), expected);
	fWindow->Unlock();
}

TEST_F(ColorControlTest, TheRampsSetOneComponentEachAndFollowADrag)
{
	BColorControl* picker = new BColorControl(
		BPoint(4, 20), B_CELLS_32x8, 6, "colorpicker", new BMessage(kColourChanged));
	picker->SetTarget(fRecorder);
	fPanel->AddChild(picker);
	fWindow->Lock();
	picker->SetValue(uint32(0x10203000));
	fWindow->Unlock();
	Show();

	// The ramps stand right of the grid, red over green over blue, each 128 levels long.
	float left = 32 * 6 + 1 + 6 + 1;
	float rampHeight = floorf((8 * 6 + 2 - 4) / 3);
	auto rampY = [&](int ramp) { return floorf(ramp * (rampHeight + 2) + rampHeight / 2); };

	Click(picker, BPoint(left + 127, rampY(0)));
	ASSERT_TRUE(fRecorder->WaitFor(kColourChanged));
	fWindow->Lock();
	EXPECT_EQ(picker->ValueAsColor(), (rgb_color { 255, 0x20, 0x30, 255 }));
	fWindow->Unlock();

	// Pressed on the blue ramp's start and dragged to its middle: blue follows, a message
	// for every change.
	PostMouse(fWindow, B_MOUSE_DOWN, InWindow(picker, BPoint(left, rampY(2))));
	BMessage moved(B_MOUSE_MOVED);
	moved.AddPoint("where", InWindow(picker, BPoint(left + 64, rampY(2))));
	moved.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
	moved.AddInt32("modifiers", 0);
	fWindow->PostMessage(&moved);
	PostMouse(fWindow, B_MOUSE_UP, InWindow(picker, BPoint(left + 64, rampY(2))));
	ASSERT_TRUE(fRecorder->WaitForCount(kColourChanged, 2));
	Sync(fWindow);
	fWindow->Lock();
	rgb_color color = picker->ValueAsColor();
	fWindow->Unlock();
	EXPECT_EQ(color.red, 255);
	EXPECT_EQ(color.green, 0x20);
	EXPECT_NEAR(color.blue, 128, 2);

	// Disabled, it takes no clicks.
	fWindow->Lock();
	picker->SetEnabled(false);
	fWindow->Unlock();
	Click(picker, BPoint(left + 127, rampY(1)));
	Sync(fWindow);
	SyncRecorder();
	fWindow->Lock();
	EXPECT_EQ(picker->ValueAsColor().green, 0x20);
	fWindow->Unlock();
}

TEST_F(ColorControlTest, ArrowKeysStepThroughTheCells)
{
	BColorControl* picker = new BColorControl(
		BPoint(4, 20), B_CELLS_32x8, 6, "colorpicker", new BMessage(kColourChanged));
	picker->SetTarget(fRecorder);
	fPanel->AddChild(picker);
	fWindow->Lock();
	picker->SetValue(system_colors()->color_list[40]);
	picker->MakeFocus(true);
	fWindow->Unlock();
	Show();

	const char right[] = { B_RIGHT_ARROW, 0 };
	const char down[] = { B_DOWN_ARROW, 0 };
	Type(fWindow, right);
	Type(fWindow, down);
	ASSERT_TRUE(fRecorder->WaitForCount(kColourChanged, 2));
	fWindow->Lock();
	EXPECT_EQ(picker->ValueAsColor(), system_colors()->color_list[40 + 1 + 32]);
	fWindow->Unlock();
}
