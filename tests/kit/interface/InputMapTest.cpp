// Every key without a character, every modifier and every mouse button, made up as desktop input
// and read back as the kit's messages: the display's tables read one way and the test seam's the
// other must agree.

#include "WindowSync.h"

#include <DesktopInput.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Seen {
	uint32 what;
	std::string bytes;
	int32 modifiers;
	int32 buttons;
};

class SeeingView : public BView {
public:
	SeeingView(BRect frame) :
		BView(frame, "seeing", B_FOLLOW_ALL, B_NAVIGABLE)
	{
	}

	void
	KeyDown(const char* bytes, int32 length) override
	{
		Record(std::string(bytes, length));
	}

	void
	MouseDown(BPoint) override
	{
		Record("");
	}

	void
	Record(const std::string& bytes)
	{
		BMessage* message = Window()->CurrentMessage();
		fSeen.push_back(Seen { message->what, bytes, message->GetInt32("modifiers", -1),
			message->GetInt32("buttons", -1) });
	}

	std::vector<Seen> fSeen;
};

} // namespace

TEST(InputMaps, KeysModifiersAndButtonsComeBackAsTheyWentIn)
{
	BWindow* window = new BWindow(BRect(60, 60, 259, 159), "maps", B_TITLED_WINDOW, 0);
	SeeingView* view = new SeeingView(window->Bounds());
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	sync_with(window);
	BPrivate::DesktopInput desktop(window);

	// Tab and Escape would move the focus or close nothing here: the view takes every key.
	const char keys[] = { B_BACKSPACE, B_ENTER, B_TAB, B_ESCAPE, B_LEFT_ARROW, B_RIGHT_ARROW,
		B_UP_ARROW, B_DOWN_ARROW, B_DELETE, B_HOME, B_END, B_PAGE_UP, B_PAGE_DOWN, B_INSERT };
	for (char key : keys)
		ASSERT_TRUE(desktop.Key(std::string(1, key).c_str()));
	const uint32 modifiers[] = { B_SHIFT_KEY, B_OPTION_KEY, B_CONTROL_KEY };
	for (uint32 modifier : modifiers)
		ASSERT_TRUE(desktop.Key("x", modifier));
	const uint32 buttons[] = { B_PRIMARY_MOUSE_BUTTON, B_SECONDARY_MOUSE_BUTTON,
		B_TERTIARY_MOUSE_BUTTON };
	for (uint32 button : buttons) {
		ASSERT_TRUE(desktop.Mouse(BPrivate::DesktopInput::kMouseDown, BPoint(20, 20), button));
		ASSERT_TRUE(desktop.Mouse(BPrivate::DesktopInput::kMouseUp, BPoint(20, 20), button));
	}
	sync_with(window);

	ASSERT_TRUE(window->Lock());
	const std::vector<Seen>& seen = view->fSeen;
	size_t keyCount = sizeof(keys);
	ASSERT_EQ(seen.size(), keyCount + 3 + 3);
	for (size_t i = 0; i < keyCount; i++)
		EXPECT_EQ(seen[i].bytes, std::string(1, keys[i])) << "key " << int(keys[i]);
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(seen[keyCount + i].bytes, "x");
		EXPECT_TRUE((seen[keyCount + i].modifiers & modifiers[i]) != 0) << modifiers[i];
		EXPECT_EQ(seen[keyCount + i].modifiers
				& ~(B_LEFT_SHIFT_KEY | B_LEFT_OPTION_KEY | B_LEFT_CONTROL_KEY | modifiers[i]),
			0)
			<< "only the modifier held, and its left-hand key: " << modifiers[i];
	}
	for (size_t i = 0; i < 3; i++)
		EXPECT_EQ(uint32(seen[keyCount + 3 + i].buttons), buttons[i]);
	window->Quit();
}
