/*
 * Puts buttons, check boxes and radio buttons in the fixture's window, posts clicks and keys to
 * it, and checks the messages, values and pixels that result. The window handles input in its own
 * thread, so a test first waits for a message or syncs, then locks the window to read a control's
 * state. Views are added and set up before Show(), while the test thread still holds the new
 * window's lock.
 */
#include "ControlFixture.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <RadioButton.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

namespace {

const uint32 kPressed = 'prsd';
const uint32 kOther = 'othr';
const uint32 kToggled = 'togl';

} // namespace

typedef ControlFixture ControlTest;

TEST_F(ControlTest, AClickReleasedOnTheButtonSendsItsMessageToTheTarget)
{
	BButton* button = new BButton(BRect(10, 10, 90, 34), "ok", "OK", new BMessage(kPressed));
	BButton* disabled = new BButton(BRect(100, 10, 180, 34), "off", "Off", new BMessage(kOther));
	fPanel->AddChild(button);
	fPanel->AddChild(disabled);
	button->SetTarget(fRecorder);
	disabled->SetTarget(fRecorder);
	disabled->SetEnabled(false);
	Show();

	// Pressed on the button but released away from it: taken back, nothing sent.
	PostMouse(fWindow, B_MOUSE_DOWN, InWindow(button, BPoint(5, 5)));
	// In the button's coordinates, (150, 150) lies well outside its 80 by 24 frame; in the window
	// it is (160, 160), on the bare panel.
	PostMouse(fWindow, B_MOUSE_UP, InWindow(button, BPoint(150, 150)));
	Click(disabled);
	// The click that counts is posted last. The window takes its messages in order, so once this
	// one is answered the two before it have had their chance to send something.
	Click(button);

	BMessage message;
	ASSERT_TRUE(fRecorder->WaitFor(kPressed, &message));
	void* source = nullptr;
	EXPECT_EQ(message.FindPointer("source", &source), B_OK);
	// Compared as a BControl address, the type the control itself has when it names the source; a
	// void pointer keeps no type to convert by.
	EXPECT_EQ(source, static_cast<void*>(static_cast<BControl*>(button)));
	int64 when = 0;
	EXPECT_EQ(message.FindInt64("when", &when), B_OK);
	EXPECT_GT(when, 0);
	Sync(fWindow);
	// The order matters: once the window is done, whatever it sent is already in the recorder's
	// queue, and the marker comes in behind it. Only then do the counts of one and zero mean
	// anything.
	SyncRecorder();
	EXPECT_EQ(fRecorder->Count(kPressed), 1u) << "the released-outside press sent nothing";
	EXPECT_EQ(fRecorder->Count(kOther), 0u) << "a disabled button ignores clicks";

	fWindow->Lock();
	// A button does not keep its value as a check box does: it is off again after the click.
	EXPECT_EQ(button->Value(), B_CONTROL_OFF);
	fWindow->Unlock();
}

TEST_F(ControlTest, EnterPressesTheDefaultButtonEvenFromATextView)
{
	BTextView* text =
		new BTextView(BRect(10, 50, 200, 100), "text", BRect(0, 0, 190, 50), B_FOLLOW_ALL);
	BButton* other = new BButton(BRect(10, 10, 90, 34), "other", "Other", new BMessage(kOther));
	BButton* send = new BButton(BRect(100, 10, 180, 34), "send", "Send", new BMessage(kPressed));
	fPanel->AddChild(text);
	fPanel->AddChild(other);
	fPanel->AddChild(send);
	other->SetTarget(fRecorder);
	send->SetTarget(fRecorder);
	send->MakeDefault(true);
	// With the focus in the text view, Enter would be typed there unless the default button took
	// it first.
	text->MakeFocus(true);
	Show();

	fWindow->Lock();
	EXPECT_EQ(fWindow->DefaultButton(), send);
	fWindow->Unlock();

	Type(fWindow, "hi");
	Type(fWindow, "\n");
	ASSERT_TRUE(fRecorder->WaitFor(kPressed));
	// The message can reach the recorder while the window is still handling the key, so the text
	// is read only after the window has finished.
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "hi") << "Enter went to the button, not into the text";
	// Without a default button Enter is a line break again.
	send->MakeDefault(false);
	EXPECT_EQ(fWindow->DefaultButton(), nullptr);
	fWindow->Unlock();
	Type(fWindow, "\n");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "hi\n");
	fWindow->Unlock();
	EXPECT_EQ(fRecorder->Count(kOther), 0u);
}

TEST_F(ControlTest, CheckBoxTogglesAndRadioButtonsKeepOneChoicePerParent)
{
	BCheckBox* check =
		new BCheckBox(BRect(10, 10, 150, 30), "check", "Check me", new BMessage(kToggled));
	fPanel->AddChild(check);
	check->SetTarget(fRecorder);

	BBox* group = new BBox(BRect(10, 40, 200, 140), "group");
	group->SetLabel("Group");
	fPanel->AddChild(group);
	BRadioButton* radios[3];
	for (int32 i = 0; i < 3; i++) {
		// Frames are in the box's coordinates: the choices start at 20, 45 and 70, and the last
		// ends at 90, inside the box's height of 100.
		radios[i] = new BRadioButton(
			BRect(5, 20 + i * 25, 180, 40 + i * 25), "radio", "Choice", new BMessage(kPressed));
		group->AddChild(radios[i]);
		radios[i]->SetTarget(fRecorder);
	}
	// One choice starts on, so the later click on the third has something to turn off.
	radios[0]->SetValue(B_CONTROL_ON);
	// A radio button elsewhere belongs to another group.
	BRadioButton* outside =
		new BRadioButton(BRect(210, 10, 300, 30), "outside", "Alone", new BMessage(kOther));
	fPanel->AddChild(outside);
	outside->SetValue(B_CONTROL_ON);
	Show();

	Click(check);
	BMessage message;
	ASSERT_TRUE(fRecorder->WaitFor(kToggled, &message));
	EXPECT_EQ(message.GetInt32("be:value", -1), B_CONTROL_ON);
	Click(check);
	ASSERT_TRUE(fRecorder->WaitFor(kToggled, &message));
	EXPECT_EQ(message.GetInt32("be:value", -1), B_CONTROL_OFF);

	Click(radios[2]);
	ASSERT_TRUE(fRecorder->WaitFor(kPressed, &message));
	fWindow->Lock();
	EXPECT_EQ(radios[0]->Value(), B_CONTROL_OFF);
	EXPECT_EQ(radios[1]->Value(), B_CONTROL_OFF);
	EXPECT_EQ(radios[2]->Value(), B_CONTROL_ON);
	EXPECT_EQ(outside->Value(), B_CONTROL_ON) << "another parent, another group";
	// Turned on by the program, a radio button turns its siblings off all the same.
	radios[1]->SetValue(B_CONTROL_ON);
	// The values are set under the lock and change at once, so no message has to be waited for.
	EXPECT_EQ(radios[2]->Value(), B_CONTROL_OFF);
	EXPECT_EQ(check->Value(), B_CONTROL_OFF);
	fWindow->Unlock();
}

TEST_F(ControlTest, ControlsDrawTheirStateInTheClassicLook)
{
	BButton* button = new BButton(BRect(10, 10, 90, 34), "ok", "OK", new BMessage(kPressed));
	BCheckBox* check = new BCheckBox(BRect(10, 50, 150, 70), "check", "On", nullptr);
	BStringView* label = new BStringView(BRect(10, 80, 150, 100), "label", "");
	fPanel->AddChild(button);
	fPanel->AddChild(check);
	fPanel->AddChild(label);
	check->SetValue(B_CONTROL_ON);
	button->MakeDefault(true);
	Show();

	BPrivate::DesktopPicture shown = Shown();
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	// Sample points in the window: (14, 30) is inside the button near its lower left corner, away
	// from the label; (10, 20) is on its left edge, where the ring runs; (100, 90) is inside the
	// empty string view.
	rgb_color face = shown.At(14, 30);
	rgb_color ring = shown.At(10, 20);
	rgb_color background = shown.At(100, 90);
	fWindow->Lock();
	BRect box = check->Frame();
	fWindow->Unlock();
	// For the frame from (10, 50) to (150, 70) this is (16, 60): six pixels in, on the middle row.
	rgb_color mark = shown.At(box.left + 6, floorf((box.top + box.bottom) / 2));

	auto brightness = [](rgb_color color) { return color.red + color.green + color.blue; };
	EXPECT_EQ(background, panel) << "an empty string view shows its parent's panel";
	EXPECT_LT(brightness(ring), brightness(panel) / 3) << "the default button's dark ring";
	// Brightness sums three components, so 90 allows an average difference of 30 in each.
	EXPECT_NEAR(brightness(face), brightness(panel), 90) << "a light grey face";
	EXPECT_GT(mark.blue, mark.red + 40) << "the check mark in the focus blue";
}

TEST_F(ControlTest, AControlLosingTheFocusToTabTakesItsFocusMarkAway)
{
	BButton* first = new BButton(BRect(10, 10, 90, 34), "first", "First", nullptr);
	BButton* second = new BButton(BRect(100, 10, 180, 34), "second", "Second", nullptr);
	fPanel->AddChild(first);
	fPanel->AddChild(second);
	fWindow->Lock();
	first->MakeFocus(true);
	fWindow->Unlock();
	Show();

	// Tells whether a pixel of the button has exactly the navigation colour. Pending drawing is
	// done first, or the pixels could show the state before the last change. InWindow() locks the
	// window again inside this lock, which a looper allows its owning thread.
	auto marked = [&](BButton* button) {
		fWindow->Lock();
		fWindow->UpdateIfNeeded();
		BRect bounds = button->Bounds();
		bool found = false;
		for (float y = bounds.top; y <= bounds.bottom && !found; y++) {
			for (float x = bounds.left; x <= bounds.right && !found; x++)
				found = fWindow->PixelAt(InWindow(button, BPoint(x, y)))
					== ui_color(B_KEYBOARD_NAVIGATION_COLOR);
		}
		fWindow->Unlock();
		return found;
	};
	fWindow->Lock();
	fWindow->Activate();
	fWindow->Unlock();
	Sync(fWindow);
	fWindow->Lock();
	bool active = fWindow->IsActive();
	first->Invalidate();
	fWindow->Unlock();
	// Whether the window becomes active is up to the desktop, so a mark is demanded only when it
	// did. That the first button has none after Tab must hold either way.
	if (active) {
		EXPECT_TRUE(marked(first));
	}
	Type(fWindow, "\t");
	Sync(fWindow);
	EXPECT_FALSE(marked(first)) << "the old focus mark stayed";
	if (active) {
		EXPECT_TRUE(marked(second));
	}
}
