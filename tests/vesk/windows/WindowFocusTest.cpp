// Every window of the client from the keyboard's point of view, through the desktop's input path:
// as it opens one view has the focus and it is the only thing in the window that shows a focus
// mark (what changes when the window loses the keyboard lies in that view alone); Tab goes from
// control to control, each one in turn taking the mark from the one before (what changes lies in
// those two, and both change), along a row from left to right, reaches every control that can
// take input and comes back to where it started; Shift+Tab goes the same way back.

#include "WindowScenes.h"

#include <DesktopPicture.h>
#include <ListView.h>
#include <MenuField.h>
#include <ScrollView.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextView.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class WindowFocusTest : public SceneFixture, public ::testing::WithParamInterface<const Scene*> {
protected:
	void
	SetUp() override
	{
		SetUpAt(1);
	}
};

std::string
path_of(BView* view)
{
	if (view == nullptr)
		return "(none)";
	std::string path;
	for (; view != nullptr; view = view->Parent())
		path = "/" + std::string(view->Name() != nullptr ? view->Name() : "?") + path;
	return path;
}

bool
is_active(BWindow* window)
{
	if (!window->Lock())
		return false;
	bool active = window->IsActive();
	window->Unlock();
	return active;
}

bool
is_shown(BView* view)
{
	return !view->IsHidden();
}

// What a user can type into or operate, as the view that holds the keyboard for it: a text
// control's own text view, an editable text, a list, a tab view, a menu field, every enabled
// control. Read-only texts may take the focus (to select and copy) but need not.
BView*
keyboard_holder(BView* view)
{
	if (!is_shown(view))
		return nullptr;
	if (BTextControl* field = dynamic_cast<BTextControl*>(view))
		return field->IsEnabled() ? field->TextView() : nullptr;
	if (BControl* control = dynamic_cast<BControl*>(view))
		return control->IsEnabled() ? view : nullptr;
	if (BTextView* text = dynamic_cast<BTextView*>(view))
		return text->IsEditable() && dynamic_cast<BTextControl*>(view->Parent()) == nullptr
			? view
			: nullptr;
	if (dynamic_cast<BListView*>(view) != nullptr || dynamic_cast<BTabView*>(view) != nullptr)
		return view;
	if (BMenuField* field = dynamic_cast<BMenuField*>(view))
		return field->IsEnabled() ? view : nullptr;
	return nullptr;
}

void
collect_inputs(BView* view, std::vector<BView*>* inputs)
{
	if (!is_shown(view))
		return;
	if (BView* holder = keyboard_holder(view))
		inputs->push_back(holder);
	// A text control's text view is found through the control.
	if (dynamic_cast<BTextControl*>(view) != nullptr)
		return;
	for (int32 i = 0; i < view->CountChildren(); i++)
		collect_inputs(view->ChildAt(i), inputs);
}

std::vector<BView*>
inputs_of(BWindow* window)
{
	std::vector<BView*> inputs;
	for (int32 i = 0; i < window->CountChildren(); i++)
		collect_inputs(window->ChildAt(i), &inputs);
	return inputs;
}

bool
can_take_keyboard(BView* view)
{
	if (view == nullptr || !is_shown(view))
		return false;
	if (keyboard_holder(view) == view)
		return true;
	BTextView* text = dynamic_cast<BTextView*>(view);
	if (text != nullptr && text->IsSelectable())
		return true;
	BTextControl* field = dynamic_cast<BTextControl*>(view->Parent());
	return field != nullptr && field->TextView() == view && field->IsEnabled();
}

BRect
in_window(BView* view, BRect rect)
{
	return view->Window()->ConvertFromScreen(view->ConvertToScreen(rect));
}

// Where a view's focus mark may be drawn: the view, the frame of the scroll view around it, the
// text control it is the text of; a tab view's tabs, not the page under them.
BRect
mark_area(BView* view)
{
	if (BTabView* tabs = dynamic_cast<BTabView*>(view)) {
		BRect strip = tabs->TabFrame(0);
		for (int32 i = 1; i < tabs->CountTabs(); i++)
			strip = strip | tabs->TabFrame(i);
		return in_window(view, strip);
	}
	BView* outer = view;
	if (dynamic_cast<BScrollView*>(view->Parent()) != nullptr
		|| dynamic_cast<BTextControl*>(view->Parent()) != nullptr)
		outer = view->Parent();
	return in_window(outer, outer->Bounds());
}

struct Change {
	int32 inside[2] = { 0, 0 };
	int32 outside = 0;
	BPoint firstOutside;
};

// The pixels that differ between two pictures of the window, counted by where they lie.
Change
changes_between(const BPrivate::DesktopPicture& before, const BPrivate::DesktopPicture& after,
	BRect first, BRect second)
{
	Change change;
	int32 width = std::min(before.Width(), after.Width());
	int32 height = std::min(before.Height(), after.Height());
	float scale = after.Scale();
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			rgb_color a = before.PixelAt(x, y);
			rgb_color b = after.PixelAt(x, y);
			if (a.red == b.red && a.green == b.green && a.blue == b.blue)
				continue;
			BPoint where(floorf(x / scale), floorf(y / scale));
			bool inFirst = first.Contains(where);
			bool inSecond = second.Contains(where);
			if (inFirst)
				change.inside[0]++;
			if (inSecond)
				change.inside[1]++;
			if (!inFirst && !inSecond && change.outside++ == 0)
				change.firstOutside = where;
		}
	}
	return change;
}

// Tab along a row of controls goes the way it reads, from left to right: the first pair of the
// chain (read from the window's first control) that goes back leftwards in one row.
std::string
backwards_in_a_row(BWindow* window, std::vector<BView*> chain)
{
	if (!window->Lock())
		return "window gone";
	std::vector<BView*> inputs = inputs_of(window);
	auto first = inputs.empty() ? chain.end() : std::find(chain.begin(), chain.end(), inputs[0]);
	if (first != chain.end())
		std::rotate(chain.begin(), first, chain.end());
	std::string found;
	for (size_t i = 1; i < chain.size() && found.empty(); i++) {
		BRect from = mark_area(chain[i - 1]);
		BRect to = mark_area(chain[i]);
		bool oneRow = fabsf((from.top + from.bottom) / 2 - (to.top + to.bottom) / 2) < 2;
		if (oneRow && to.left < from.left)
			found = "Tab goes leftwards from " + path_of(chain[i - 1]) + " to " + path_of(chain[i]);
	}
	window->Unlock();
	return found;
}

class FocusWalk {
public:
	explicit FocusWalk(BWindow* window) :
		fWindow(window)
	{
	}

	BView*
	Focus()
	{
		BView* focus = nullptr;
		if (fWindow->Lock()) {
			focus = fWindow->CurrentFocus();
			fWindow->Unlock();
		}
		return focus;
	}

	std::string
	Describe(BView* view)
	{
		std::string path;
		if (fWindow->Lock()) {
			path = path_of(view);
			fWindow->Unlock();
		}
		return path;
	}

	bool
	Grab(BPrivate::DesktopPicture* picture)
	{
		sync_window(fWindow);
		return picture->Grab(fWindow) == B_OK;
	}

	// One step with Tab (Shift+Tab back); from a text that types its tabs, with the kit's key for
	// leaving a text, Ctrl+Tab. Checks the step's focus and marks; the new focus.
	BView*
	Step(bool forward, BPrivate::DesktopPicture* picture)
	{
		BView* from = Focus();
		uint32 modifiers = (forward ? 0 : B_SHIFT_KEY) | (_TypesTabs(from) ? B_COMMAND_KEY : 0);
		EXPECT_TRUE(press_key(fWindow, "\t", modifiers));
		BView* to = Focus();
		const char* key = forward ? "Tab" : "Shift+Tab";
		CheckHolder(to, key);
		BPrivate::DesktopPicture after;
		if (!Grab(&after)) {
			ADD_FAILURE() << "no picture of the window";
			return to;
		}
		if (from != nullptr && to != nullptr && to != from) {
			if (!fWindow->Lock())
				return to;
			BRect left = mark_area(from);
			BRect taken = mark_area(to);
			fWindow->Unlock();
			Change change = changes_between(*picture, after, left, taken);
			EXPECT_GT(change.inside[0], 0)
				<< key << ": " << Describe(from) << " kept its focus mark as it lost the focus";
			EXPECT_GT(change.inside[1], 0) << key << ": " << Describe(to) << " shows no focus mark";
			EXPECT_EQ(change.outside, 0)
				<< key << " from " << Describe(from) << " to " << Describe(to)
				<< " changed the window elsewhere, first at (" << change.firstOutside.x << ", "
				<< change.firstOutside.y << ")";
		}
		*picture = after;
		return to;
	}

	void
	CheckHolder(BView* view, const char* when)
	{
		ASSERT_NE(view, nullptr) << "no view has the focus after " << when;
		ASSERT_TRUE(fWindow->Lock());
		bool takes = can_take_keyboard(view);
		std::string path = path_of(view);
		fWindow->Unlock();
		EXPECT_TRUE(takes) << path << " has the focus after " << when
						   << " but cannot take the keyboard";
	}

private:
	bool
	_TypesTabs(BView* view)
	{
		bool types = false;
		if (view != nullptr && fWindow->Lock()) {
			BTextView* text = dynamic_cast<BTextView*>(view);
			types = text != nullptr && text->IsEditable()
				&& dynamic_cast<BTextControl*>(view->Parent()) == nullptr;
			fWindow->Unlock();
		}
		return types;
	}

	BWindow* fWindow;
};

TEST_P(WindowFocusTest, FocusShowsOnOneControlAndTabReachesEveryControl)
{
	const Scene& scene = *GetParam();
	scene.open(this);
	BWindow* window = opened_window(scene);
	ASSERT_NE(window, nullptr) << scene.name << " did not open";
	ASSERT_TRUE(window->Lock());
	if (scene.prepare)
		scene.prepare(window);
	window->Unlock();
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
	ASSERT_TRUE(wait_until([&] { return is_active(window); }));
	FocusWalk walk(window);
	sync_window(window);

	// As it opens: the one mark is the focus view's, gone when the window loses the keyboard.
	BView* start = walk.Focus();
	walk.CheckHolder(start, "opening");
	if (start == nullptr)
		return;
	BPrivate::DesktopPicture active;
	ASSERT_TRUE(walk.Grab(&active));
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(false));
	ASSERT_TRUE(wait_until([&] { return !is_active(window); }));
	BPrivate::DesktopPicture inactive;
	ASSERT_TRUE(walk.Grab(&inactive));
	ASSERT_TRUE(window->Lock());
	BRect area = mark_area(start);
	std::vector<BView*> inputs = inputs_of(window);
	window->Unlock();
	Change change = changes_between(active, inactive, area, area);
	EXPECT_GT(change.inside[0], 0) << scene.name << ": " << walk.Describe(start)
								   << " has the focus as the window opens but shows no mark";
	EXPECT_EQ(change.outside, 0) << scene.name << ": a focus mark outside " << walk.Describe(start)
								 << ", first at (" << change.firstOutside.x << ", "
								 << change.firstOutside.y << ")";
	ASSERT_TRUE(BPrivate::DesktopInput(window).Activate(true));
	ASSERT_TRUE(wait_until([&] { return is_active(window); }));

	// Around the chain with Tab, and back with Shift+Tab.
	BPrivate::DesktopPicture picture;
	ASSERT_TRUE(walk.Grab(&picture));
	std::vector<BView*> chain { start };
	size_t limit = 2 * inputs.size() + 2;
	// A window with one control keeps the focus there.
	for (BView* focus = walk.Step(true, &picture); focus != start;
		 focus = walk.Step(true, &picture)) {
		if (focus == nullptr || chain.size() > limit
			|| std::find(chain.begin(), chain.end(), focus) != chain.end()) {
			ADD_FAILURE() << scene.name << ": Tab does not come back to " << walk.Describe(start)
						  << " but goes round " << walk.Describe(focus);
			return;
		}
		chain.push_back(focus);
	}
	for (BView* input : inputs) {
		EXPECT_NE(std::find(chain.begin(), chain.end(), input), chain.end())
			<< scene.name << ": Tab never reaches " << walk.Describe(input);
	}
	EXPECT_EQ(backwards_in_a_row(window, chain), "") << scene.name;
	for (size_t i = chain.size(); i-- > 0;) {
		BView* focus = walk.Step(false, &picture);
		EXPECT_EQ(focus, chain[i])
			<< scene.name << ": Shift+Tab from " << walk.Describe(chain[(i + 1) % chain.size()])
			<< " goes to " << walk.Describe(focus) << ", not back to " << walk.Describe(chain[i]);
		if (focus != chain[i])
			return;
	}
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowFocusTest, ::testing::ValuesIn(all_scenes()),
	[](const ::testing::TestParamInfo<const Scene*>& info) {
		std::string name = info.param->name;
		for (char& c : name) {
			if (c == '-')
				c = '_';
		}
		return name;
	});

} // namespace
