// Where the keyboard is, as a person sees it: one caret or ring at a time, and only in the active
// window.

#include "ControlFixture.h"

#include <Button.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Notes what the window's focus was when it was told it lost the keyboard.
class FocusProbe : public BView {
public:
	FocusProbe(BRect frame, const char* name) :
		BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE)
	{
	}

	void
	MakeFocus(bool focus) override
	{
		if (!focus && Window() != nullptr) {
			BView* current = Window()->CurrentFocus();
			focusWhenTold.push_back(current != nullptr ? current->Name() : "(none)");
		}
		// The base call is what moves the window's focus, so the focus is noted before it;
		// afterwards the note would no longer tell in what state the call arrived.
		BView::MakeFocus(focus);
	}

	std::vector<std::string> focusWhenTold;
};

// What a view shows while it has the keyboard.
enum Mark { kRing, kCaret, kSelection };

// A focusable view of each kind and its mark.
struct FocusCase {
	const char* name;
	std::function<BView*()> make;
	// The view that takes the focus (a text control's is its field).
	std::function<BView*(BView*)> focusOf;
	Mark mark;
};

// Holds functions that make views, not views: the tests need a fresh one per round and delete it
// when the round ends. The text control is the case where the view added and the view focused
// differ.
std::vector<FocusCase>
focus_cases()
{
	auto self = [](BView* view) { return view; };
	return {
		{ "text control",
			[] { return new BTextControl(BRect(10, 10, 200, 30), "old", nullptr, "", nullptr); },
			[](BView* view) { return (BView*)static_cast<BTextControl*>(view)->TextView(); },
			kRing },
		{ "button", [] { return new BButton(BRect(10, 10, 100, 34), "old", "Press", nullptr); },
			self, kRing },
		{ "text view",
			[] { return new BTextView(BRect(10, 10, 200, 30), "old", BRect(2, 2, 188, 18), 0); },
			self, kCaret },
		{ "selected text",
			[] {
				BTextView* text =
					new BTextView(BRect(10, 10, 200, 30), "old", BRect(2, 2, 188, 18), 0);
				text->SetText("selected");
				text->SelectAll();
				return text;
			},
			self, kSelection },
	};
}

} // namespace

class FocusTest : public ControlFixture {
protected:
	// Counts the pixels of one mark within the view's frame, so above 0 means shown and 0 means
	// gone.
	static int32
	MarkPixels(BView* view, Mark mark)
	{
		BWindow* window = view->Window();
		BRect frame = FrameInWindow(view) & window->Bounds();
		if (mark == kRing)
			return RingPixels(window, frame);
		// The caret case is an empty text view, so dark pixels inside it can come from the caret
		// alone.
		if (mark == kCaret)
			return DarkPixels(window, frame);
		// The top rows of the line, above the letters, whose edges have greys of their own.
		rgb_color selection = tint_color(ui_color(B_DOCUMENT_BACKGROUND_COLOR), B_DARKEN_2_TINT);
		return PixelsOf(
			window, BRect(frame.left, frame.top + 2, frame.right, frame.top + 3), selection, 5);
	}
};

TEST_F(FocusTest, TheViewLeftBehindTakesDownItsCaretRingOrSelection)
{
	BTextView* next =
		new BTextView(BRect(10, 100, 200, 120), "next", BRect(2, 2, 188, 18), B_FOLLOW_NONE);
	fPanel->AddChild(next);
	Show();
	ASSERT_TRUE(WaitUntilActive(fWindow));

	for (const FocusCase& test : focus_cases()) {
		fWindow->Lock();
		BView* old = test.make();
		fPanel->AddChild(old);
		// The view has to be in the window first, since the focus belongs to the window.
		test.focusOf(old)->MakeFocus(true);
		fWindow->Unlock();
		Sync(fWindow);
		EXPECT_GT(MarkPixels(old, test.mark), 0) << test.name << " shows focus";

		Click(next);
		Sync(fWindow);
		fWindow->Lock();
		EXPECT_TRUE(next->IsFocus()) << test.name;
		fWindow->Unlock();
		EXPECT_EQ(MarkPixels(old, test.mark), 0) << test.name << " left behind";
		EXPECT_GT(DarkPixels(fWindow, FrameInWindow(next)), 0) << "the caret moved to the click";

		fWindow->Lock();
		// A view must be out of its window before it is deleted, and both steps are done under the
		// window's lock.
		old->RemoveSelf();
		delete old;
		fWindow->Unlock();
	}
}

// The active window's keyboard is always somewhere it can be used: given it with no focus view,
// when the focused control is disabled and when the focus view is removed, the first control
// that can take it has it, and shows it; Tab passes a disabled control by.
TEST_F(FocusTest, TheActiveWindowAlwaysGivesTheKeyboardToAControlThatCanTakeIt)
{
	const char* const names[] = { "disabled", "b", "c", "d" };
	std::vector<BButton*> buttons;
	for (const char* name : names) {
		float top = 10 + 30 * buttons.size();
		buttons.push_back(new BButton(BRect(10, top, 100, top + 24), name, name, nullptr));
		fPanel->AddChild(buttons.back());
	}
	buttons[0]->SetEnabled(false);
	Show();
	ASSERT_TRUE(WaitUntilActive(fWindow));
	Sync(fWindow);
	auto focus = [&] {
		fWindow->Lock();
		BView* view = fWindow->CurrentFocus();
		std::string name = view != nullptr ? view->Name() : "(none)";
		fWindow->Unlock();
		return name;
	};
	EXPECT_EQ(focus(), "b") << "given the keyboard with no focus view";
	EXPECT_GT(RingPixels(fWindow, FrameInWindow(buttons[1])), 0);

	struct Step {
		std::function<void()> action;
		const char* focusAfter;
		const char* why;
	} steps[] = {
		{ [&] { Type(fWindow, "\t"); }, "c", "Tab" },
		{ [&] { Type(fWindow, "\t"); }, "d", "Tab" },
		{ [&] { Type(fWindow, "\t"); }, "b", "Tab passes the disabled button by" },
		{ [&] { Type(fWindow, "\t", B_SHIFT_KEY); }, "d", "Shift+Tab passes it by" },
		{ [&] { buttons[3]->SetEnabled(false); }, "b", "the focused button disabled" },
		{ [&] {
			 buttons[1]->RemoveSelf();
			 delete buttons[1];
		 },
			"c", "the focus view removed" },
	};

	for (const Step& step : steps) {
		fWindow->Lock();
		step.action();
		fWindow->Unlock();
		Sync(fWindow);
		EXPECT_EQ(focus(), step.focusAfter) << step.why;
	}
	EXPECT_GT(RingPixels(fWindow, FrameInWindow(buttons[2])), 0);
}

TEST_F(FocusTest, TheViewLeftBehindIsToldWhileItStillHasTheFocus)
{
	FocusProbe* first = new FocusProbe(BRect(10, 10, 50, 30), "first");
	FocusProbe* second = new FocusProbe(BRect(60, 10, 100, 30), "second");
	fPanel->AddChild(first);
	fPanel->AddChild(second);
	first->MakeFocus(true);
	Show();

	Type(fWindow, "\t");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_TRUE(second->IsFocus());
	fWindow->Unlock();
	// One notice, naming the view itself. Had the window moved on before telling it, the entry
	// would be "second"; had the focus been cleared first, "(none)".
	EXPECT_EQ(first->focusWhenTold, std::vector<std::string> { "first" });
}

TEST_F(FocusTest, CaretRingAndSelectionShowOnlyWhileTheWindowIsActive)
{
	for (const FocusCase& test : focus_cases()) {
		// Given the focus before the window is shown, as a window's constructor does.
		fWindow->Lock();
		// Hide() calls add up, so hiding an already hidden window would leave it hidden after the
		// one Show() below. From the second round on the window is visible and has to be hidden.
		if (!fWindow->IsHidden())
			fWindow->Hide();
		BView* view = test.make();
		fPanel->AddChild(view);
		test.focusOf(view)->MakeFocus(true);
		fWindow->Unlock();
		Show();
		ASSERT_TRUE(WaitUntilActive(fWindow));
		Sync(fWindow);
		EXPECT_GT(MarkPixels(view, test.mark), 0)
			<< test.name << ": shown at once, without a click or key";

		Activate(fWindow, false);
		EXPECT_EQ(MarkPixels(view, test.mark), 0) << test.name << ": inactive";
		Activate(fWindow, true);
		// Nothing calls MakeFocus again here, so the mark can only return if the view kept the
		// focus while the window was inactive.
		EXPECT_GT(MarkPixels(view, test.mark), 0) << test.name << ": active again";

		fWindow->Lock();
		view->RemoveSelf();
		delete view;
		fWindow->Unlock();
	}
}

TEST_F(FocusTest, AnEditableTextTypesTabAndCommandTabMovesOn)
{
	BTextView* editable =
		new BTextView(BRect(10, 10, 200, 30), "editable", BRect(2, 2, 188, 18), B_FOLLOW_NONE);
	BTextView* readOnly =
		new BTextView(BRect(10, 40, 200, 60), "read only", BRect(2, 2, 188, 18), B_FOLLOW_NONE);
	// Read-only text has no use for a tab, so plain Tab leaves it, as the third step checks.
	readOnly->MakeEditable(false);
	BTextControl* field = new BTextControl(BRect(10, 70, 200, 90), "field", "", "", nullptr);
	fPanel->AddChild(editable);
	fPanel->AddChild(readOnly);
	fPanel->AddChild(field);
	editable->MakeFocus(true);
	Show();

	// The steps build on each other: the first types a tab, Command-Tab then goes on to the
	// read-only view, and plain Tab goes to the field and round to the start. Shift reverses the
	// way, with Command needed again to leave the editable view. Its text stays at the one tab
	// from the first step.
	struct Step {
		int32 modifiers;
		BView* focusAfter;
		const char* editableText;
	} steps[] = {
		{ 0, editable, "\t" },
		{ B_COMMAND_KEY, readOnly, "\t" },
		{ 0, field->TextView(), "\t" },
		{ 0, editable, "\t" },
		{ B_COMMAND_KEY | B_SHIFT_KEY, field->TextView(), "\t" },
		{ B_SHIFT_KEY, readOnly, "\t" },
	};

	for (const Step& step : steps) {
		Type(fWindow, "\t", step.modifiers);
		Sync(fWindow);
		fWindow->Lock();
		BView* focus = fWindow->CurrentFocus();
		EXPECT_EQ(focus, step.focusAfter) << "after Tab with " << step.modifiers << " the focus is "
										  << (focus != nullptr ? focus->Name() : "(none)");
		EXPECT_STREQ(editable->Text(), step.editableText);
		EXPECT_STREQ(field->Text(), "") << "a field never types a tab";
		fWindow->Unlock();
	}
}
