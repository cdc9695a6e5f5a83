/*
 * Drives text views and text controls in a live window through posted keys, clicks, drags and
 * commands, then compares text, selection, scroll position and drawn pixels. A test builds its
 * views, calls Show, posts input and then calls Sync, because the window handles that input on its
 * own thread. The window is locked to read or change a view's state, and unlocked again before
 * Sync so that it can work through its queue. Messages a control sends go to the recorder, where
 * they are awaited and counted.
 */
#include "ControlFixture.h"

#include <Clipboard.h>
#include <DesktopClipboard.h>
#include <MessageFilter.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>
#include <string>
#include <vector>

namespace {

const uint32 kChanged = 'chng';
const uint32 kCommitted = 'cmit';

// Shows a star for every printable key and drops Delete, as a password field's filter does:
// it rewrites the "byte" entries only.
class MaskingFilter : public BMessageFilter {
public:
	MaskingFilter() :
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN)
	{
	}

	// Leaves one star in "byte" however many bytes the key had. A two-byte character arrives as
	// two entries: the first is overwritten and the second removed, while "bytes" keeps what was
	// typed.
	filter_result
	Filter(BMessage* message, BHandler**) override
	{
		// Without the cast a byte such as 0xC3 would be negative, pass for a control key below and
		// go unmasked.
		uint8 byte = (uint8)message->FindInt8("byte");
		// Delete is 0x7f, above the control keys, so it has to be caught before the masking or it
		// would become a star.
		if (byte == B_DELETE)
			return B_SKIP_MESSAGE;
		if (byte < 0x20)
			return B_DISPATCH_MESSAGE;
		typed.append(1, (char)byte);
		message->ReplaceInt8("byte", 0, '*');
		// Later entries move down as one goes, so index 1 is removed until there is none.
		while (message->RemoveData("byte", 1) == B_OK)
			;
		return B_DISPATCH_MESSAGE;
	}

	// The first byte of each key that was masked, so a two-byte character leaves just its lead
	// byte here.
	std::string typed;
};

// Notes the editing commands that reach its view, and keeps them from it when told to.
class CommandFilter : public BMessageFilter {
public:
	CommandFilter() :
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE)
	{
	}

	filter_result
	Filter(BMessage* message, BHandler**) override
	{
		if (message->what != B_PASTE && message->what != B_COPY)
			return B_DISPATCH_MESSAGE;
		seen.push_back(message->what);
		return skip ? B_SKIP_MESSAGE : B_DISPATCH_MESSAGE;
	}

	std::vector<uint32> seen;
	// Changed under the window's lock, as Filter reads it on the window's thread.
	bool skip = true;
};

} // namespace

typedef ControlFixture TextViewTest;

TEST_F(TextViewTest, TypingInsertsWhatTheFiltersLeaveAndBackspaceTakesWholeCharacters)
{
	BTextView* text =
		new BTextView(BRect(10, 10, 200, 60), "text", BRect(2, 2, 188, 48), B_FOLLOW_ALL);
	BTextView* masked =
		new BTextView(BRect(10, 70, 200, 90), "masked", BRect(2, 2, 188, 18), B_FOLLOW_ALL);
	fPanel->AddChild(text);
	fPanel->AddChild(masked);
	MaskingFilter* filter = new MaskingFilter();
	masked->AddFilter(filter);
	text->MakeFocus(true);
	Show();

	Type(fWindow, "a");
	Type(fWindow, "\xC3\xA9");
	Type(fWindow, "b");
	char backspace[] = { B_BACKSPACE, 0 };
	Type(fWindow, backspace);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "a\xC3\xA9");
	fWindow->Unlock();
	Type(fWindow, backspace);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "a") << "both bytes of the character are gone";
	EXPECT_EQ(text->TextLength(), 1);

	// The caret moves by characters too: Left over the two-byte character, then type before it.
	text->SetText("x\xC3\xA9");
	fWindow->Unlock();
	char left[] = { B_LEFT_ARROW, 0 };
	char del[] = { B_DELETE, 0 };
	// SetText put the caret at the end, at 3; Left takes it over both bytes to 1, where the dash
	// goes in.
	Type(fWindow, left);
	Type(fWindow, "-");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "x-\xC3\xA9");

	// Through the keys as well, a user-perceived character goes whole: Backspace after a thumb
	// with its skin tone, Delete before e with a combining accent.
	text->SetText("x\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
				  "e\xCC\x81y");
	// Offset 9 is behind x and the 8 bytes of the thumb and its skin tone. Backspace takes those 8
	// and leaves the caret at 1, where Delete takes the 3 bytes of e and its accent.
	text->Select(9, 9);
	fWindow->Unlock();
	Type(fWindow, backspace);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "xe\xCC\x81y");
	fWindow->Unlock();
	Type(fWindow, del);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "xy");

	masked->MakeFocus(true);
	fWindow->Unlock();
	Type(fWindow, "p");
	Type(fWindow, "\xC3\xA9");
	Type(fWindow, del);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(masked->Text(), "**") << "one star per key, whatever \"bytes\" said";
	EXPECT_EQ(filter->typed, "p\xC3");
	fWindow->Unlock();
}

TEST_F(TextViewTest, TypingStopsAtMaxBytesAndReadOnlyTextIgnoresKeys)
{
	BTextView* text =
		new BTextView(BRect(10, 10, 200, 60), "text", BRect(2, 2, 188, 48), B_FOLLOW_ALL);
	fPanel->AddChild(text);
	text->SetMaxBytes(4);
	text->MakeFocus(true);
	Show();

	// Three bytes are in, so the two-byte character would make 5 and is turned away, while the
	// one-byte d still fits.
	Type(fWindow, "abc");
	Type(fWindow, "\xC3\xA9");
	Type(fWindow, "d");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "abcd") << "a character that does not fit is refused whole";
	text->MakeEditable(false);
	fWindow->Unlock();
	char backspace[] = { B_BACKSPACE, 0 };
	Type(fWindow, backspace);
	Type(fWindow, "x");
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "abcd");
	fWindow->Unlock();
}

TEST_F(TextViewTest, TheScrollBarScrollsTheTextAndFollowsTheCaret)
{
	BTextView* text =
		new BTextView(BRect(10, 10, 150, 80), "text", BRect(2, 2, 136, 68), B_FOLLOW_ALL);
	BScrollView* scroll = new BScrollView("scroll", text, B_FOLLOW_ALL, 0, false, true);
	fPanel->AddChild(scroll);
	std::string lines;
	for (int32 i = 0; i < 40; i++)
		lines += "line " + std::to_string(i) + "\n";
	text->SetText(lines.c_str());
	Show();

	fWindow->Lock();
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(text->ScrollBar(B_VERTICAL), bar);
	EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);
	float min, max, small, large;
	bar->GetRange(&min, &max);
	bar->GetSteps(&small, &large);
	// The largest value is the height of the whole text, with 2 pixels of margin above and below,
	// less the visible height. A BRect's Height is one less than the pixels it covers, hence the +
	// 1.
	EXPECT_EQ(min, 0);
	// The last line break opens a 41st, empty line.
	EXPECT_NEAR(max, 41 * text->LineHeight() + 4 - (text->Bounds().Height() + 1), 1.5f);
	EXPECT_EQ(small, text->LineHeight());
	EXPECT_EQ(text->Bounds().top, 0);
	BRect barBounds = bar->Bounds();
	fWindow->Unlock();

	// A click on the bottom arrow scrolls one line.
	Click(bar, BPoint(barBounds.Width() / 2, barBounds.bottom - 3));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(bar->Value(), small);
	EXPECT_EQ(text->Bounds().top, small);

	bar->SetValue(max * 2);
	EXPECT_EQ(bar->Value(), max) << "held inside the range";
	EXPECT_EQ(text->Bounds().top, max);

	// Moving the caret to the start scrolls back and takes the bar with it.
	text->Select(0, 0);
	text->ScrollToSelection();
	EXPECT_EQ(text->Bounds().top, 0);
	EXPECT_EQ(bar->Value(), 0);
	fWindow->Unlock();

	// Dragging the thumb to the bottom end shows the last lines.
	fWindow->Lock();
	// The bar is back at 0, so the thumb is at its upper end. One bar width down passes the top
	// arrow, and 5 more pixels land on the thumb.
	BPoint thumb(barBounds.Width() / 2, barBounds.Width() + 5);
	fWindow->Unlock();
	PostMouse(fWindow, B_MOUSE_DOWN, InWindow(bar, thumb));
	PostMouse(fWindow, B_MOUSE_MOVED, InWindow(bar, BPoint(thumb.x, barBounds.bottom + 40)));
	PostMouse(fWindow, B_MOUSE_UP, InWindow(bar, BPoint(thumb.x, barBounds.bottom + 40)));
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_EQ(bar->Value(), max);
	EXPECT_EQ(text->Bounds().top, max);
	fWindow->Unlock();
}

TEST_F(TextViewTest, TextControlReportsEditsAndCommitsOnEnter)
{
	// The frame is only 10 high, too low for a line of text, so the height check below shows
	// whether the control grew.
	BTextControl* control = new BTextControl(
		BRect(10, 10, 250, 20), "field", "Name:", "start", new BMessage(kCommitted));
	fPanel->AddChild(control);
	control->SetTarget(fRecorder);
	control->SetModificationMessage(new BMessage(kChanged));
	control->SetDivider(60);
	control->MakeFocus(true);
	Show();

	fWindow->Lock();
	EXPECT_GE(control->Bounds().Height(), control->TextView()->LineHeight())
		<< "a frame too low for the font grows";
	EXPECT_GE(control->TextView()->Frame().left, 60);
	EXPECT_TRUE(control->TextView()->IsFocus());
	int32 start, end;
	control->TextView()->GetSelection(&start, &end);
	EXPECT_EQ(end - start, 5) << "taking the focus selects the text, ready to be typed over";
	fWindow->Unlock();

	Type(fWindow, "Z");
	Type(fWindow, "\n");
	BMessage message;
	ASSERT_TRUE(fRecorder->WaitFor(kChanged));
	ASSERT_TRUE(fRecorder->WaitFor(kCommitted, &message));
	fWindow->Lock();
	EXPECT_STREQ(control->Text(), "Z") << "one line: Enter commits instead of breaking it";
	// The program's own SetText must send nothing: with Z as the one edit, the count below would
	// otherwise be 2.
	control->SetText("set by the program");
	fWindow->Unlock();
	Sync(fWindow);
	SyncRecorder();
	EXPECT_EQ(fRecorder->Count(kChanged), 1u) << "only the user's edits count as changes";

	fWindow->Lock();
	control->SetEnabled(false);
	EXPECT_FALSE(control->TextView()->IsEditable());
	EXPECT_FALSE(control->TextView()->IsFocus());
	fWindow->Unlock();
}

TEST_F(TextViewTest, CutCopyAndPasteGoThroughTheClipboard)
{
	BTextView* text =
		new BTextView(BRect(10, 10, 200, 60), "text", BRect(2, 2, 188, 48), B_FOLLOW_ALL);
	fPanel->AddChild(text);
	text->SetText("one \xC3\xA9two");
	text->MakeFocus(true);
	Show();

	fWindow->Lock();
	text->Select(4, 6);
	fWindow->Unlock();
	// The window turns a shortcut into B_COPY posted behind the keys already queued: wait for it.
	Type(fWindow, "c", B_COMMAND_KEY);
	Sync(fWindow);
	Sync(fWindow);
	char end[] = { B_END, 0 };
	// End drops the selection and puts the caret last, so the paste adds a second copy instead of
	// replacing the first.
	Type(fWindow, end);
	Type(fWindow, "v", B_COMMAND_KEY);
	Sync(fWindow);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "one \xC3\xA9two\xC3\xA9");
	text->Select(0, 4);
	fWindow->Unlock();

	Type(fWindow, "x", B_COMMAND_KEY);
	Sync(fWindow);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "\xC3\xA9two\xC3\xA9");
	text->MakeEditable(false);
	// With the caret at 0, a paste that was let through would show up as "one " at the front.
	text->Select(0, 0);
	fWindow->Unlock();

	// A read-only text can be copied from but not pasted into.
	Type(fWindow, "v", B_COMMAND_KEY);
	Sync(fWindow);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "\xC3\xA9two\xC3\xA9");
	fWindow->Unlock();
	std::string clipboard;
	ASSERT_EQ(BPrivate::desktop_clipboard_text(&clipboard), B_OK);
	EXPECT_EQ(clipboard, "one ");
}

// As a command posted to the view would: the Command key's editing shortcuts and the commands
// sent to the window reach the focus view through its filters.
TEST_F(TextViewTest, EditingCommandsPassTheFocusViewsFilters)
{
	BTextView* text =
		new BTextView(BRect(10, 10, 200, 60), "text", BRect(2, 2, 188, 48), B_FOLLOW_ALL);
	fPanel->AddChild(text);
	CommandFilter* filter = new CommandFilter();
	text->AddFilter(filter);
	text->SetText("abc");
	text->MakeFocus(true);
	Show();
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Clear();
	// The X gives both failures away: a paste that got through would add it to the text, and a
	// copy that got through would replace it on the clipboard.
	be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "X", 1);
	ASSERT_EQ(be_clipboard->Commit(), B_OK);
	be_clipboard->Unlock();

	fWindow->Lock();
	text->Select(3, 3);
	fWindow->Unlock();
	// The same command comes by two ways, the shortcut and a message to the window, and the filter
	// has to see it once for each.
	Type(fWindow, "v", B_COMMAND_KEY);
	fWindow->PostMessage(B_PASTE);
	Sync(fWindow);
	fWindow->Lock();
	text->Select(0, 3);
	fWindow->Unlock();
	Type(fWindow, "c", B_COMMAND_KEY);
	fWindow->PostMessage(B_COPY);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "abc");
	EXPECT_EQ(filter->seen, std::vector<uint32>({ B_PASTE, B_PASTE, B_COPY, B_COPY }));
	filter->skip = false;
	text->Select(3, 3);
	fWindow->Unlock();
	std::string clipboard;
	ASSERT_EQ(BPrivate::desktop_clipboard_text(&clipboard), B_OK);
	EXPECT_EQ(clipboard, "X");

	// Let through, they do what they always did.
	Type(fWindow, "v", B_COMMAND_KEY);
	fWindow->PostMessage(B_PASTE);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "abcXX");
	fWindow->Unlock();
}

TEST_F(TextViewTest, CommandZTakesBackTheLastEditAndAgainRedoesIt)
{
	struct Key {
		const char* bytes;
		int32 modifiers;
	};

	const Key backspace = { "\x08", 0 }, del = { "\x7f", 0 }, left = { "\x1c", 0 },
			  undo = { "z", B_COMMAND_KEY };

	// "edited" is the text after the keys, "undone" after one Command+Z and "redone" after
	// Shift+Command+Z. Keys that belong to one edit must go in that single step: from "one",
	// typing a and then three Backspaces gives "o", and one undo brings back "one". A moved caret
	// splits the edit: after a, b, Left and c, undo takes back the c alone and leaves "ab".
	struct Case {
		const char* what;
		const char* text;
		int32 selectionStart, selectionEnd;
		std::vector<Key> keys;
		const char* edited;
		const char* undone;
		const char* redone;
	} cases[] = {
		{ "keys typed in a row are one edit", "", 0, 0, { { "a", 0 }, { "b", 0 }, { "c", 0 } },
			"abc", "", "abc" },
		{ "typing over a selection", "hello", 0, 5, { { "x", 0 } }, "x", "hello", "x" },
		{ "Backspace over typed keys and the text before them", "one", 3, 3,
			{ { "a", 0 }, backspace, backspace, backspace }, "o", "one", "o" },
		{ "Delete after typed keys", "onetwo", 3, 3, { { "-", 0 }, del, del }, "one-o", "onetwo",
			"one-o" },
		{ "a moved caret starts a new edit", "", 0, 0, { { "a", 0 }, { "b", 0 }, left, { "c", 0 } },
			"acb", "ab", "acb" },
		{ "cut", "one two", 0, 4, { { "x", B_COMMAND_KEY } }, "two", "one two", "two" },
		{ "paste", "ab", 0, 2, { { "c", B_COMMAND_KEY }, { "\x1d", 0 }, { "v", B_COMMAND_KEY } },
			"abab", "ab", "abab" },
	};

	BTextView* text =
		new BTextView(BRect(10, 10, 200, 60), "text", BRect(2, 2, 188, 48), B_FOLLOW_ALL);
	fPanel->AddChild(text);
	text->MakeFocus(true);
	Show();
	// The cases share one view. SetText clears the undo state the last case left, so each starts
	// afresh.
	for (const Case& test : cases) {
		fWindow->Lock();
		text->SetText(test.text);
		text->Select(test.selectionStart, test.selectionEnd);
		fWindow->Unlock();
		for (const Key& key : test.keys)
			Type(fWindow, key.bytes, key.modifiers);
		// Shortcuts come back through the queue as editing commands: let them arrive.
		Sync(fWindow);
		Sync(fWindow);
		fWindow->Lock();
		EXPECT_STREQ(text->Text(), test.edited) << test.what;
		fWindow->Unlock();

		Type(fWindow, undo.bytes, undo.modifiers);
		Sync(fWindow);
		fWindow->Lock();
		EXPECT_STREQ(text->Text(), test.undone) << test.what;
		// Once undone, the edit is still held, now as something to redo: UndoState must not be
		// unavailable and must set the flag.
		bool isRedo = false;
		EXPECT_NE(text->UndoState(&isRedo), B_UNDO_UNAVAILABLE) << test.what;
		EXPECT_TRUE(isRedo) << test.what;
		fWindow->Unlock();

		// Shift+Command+Z redoes, and only what was undone.
		Type(fWindow, "Z", B_COMMAND_KEY | B_SHIFT_KEY);
		Sync(fWindow);
		Type(fWindow, "Z", B_COMMAND_KEY | B_SHIFT_KEY);
		Sync(fWindow);
		fWindow->Lock();
		EXPECT_STREQ(text->Text(), test.redone) << test.what;
		fWindow->Unlock();
		// Command+Z turns on itself: the first press undoes the edit and the second, with nothing
		// newer to undo, redoes it, so the text ends as "redone".
		Type(fWindow, undo.bytes, undo.modifiers);
		Sync(fWindow);
		Type(fWindow, undo.bytes, undo.modifiers);
		Sync(fWindow);
		fWindow->Lock();
		EXPECT_STREQ(text->Text(), test.redone) << "undone and redone again: " << test.what;
		fWindow->Unlock();
	}

	// What the program sets is not the user's to undo.
	fWindow->Lock();
	text->SetText("set");
	EXPECT_EQ(text->UndoState(nullptr), B_UNDO_UNAVAILABLE);
	fWindow->Unlock();
	Type(fWindow, undo.bytes, undo.modifiers);
	Sync(fWindow);
	fWindow->Lock();
	EXPECT_STREQ(text->Text(), "set");
	fWindow->Unlock();
}

TEST_F(TextViewTest, UndoInATextControlIsReportedAsAnEdit)
{
	BTextControl* control =
		new BTextControl(BRect(10, 10, 250, 30), "field", "Name:", "", new BMessage(kCommitted));
	fPanel->AddChild(control);
	control->SetTarget(fRecorder);
	control->SetModificationMessage(new BMessage(kChanged));
	control->MakeFocus(true);
	Show();

	Type(fWindow, "a");
	Type(fWindow, "z", B_COMMAND_KEY);
	Sync(fWindow);
	SyncRecorder();
	fWindow->Lock();
	EXPECT_STREQ(control->Text(), "");
	fWindow->Unlock();
	EXPECT_EQ(fRecorder->Count(kChanged), 2u);
}

TEST_F(TextViewTest, ATripleClickSelectionIsDrawnOnItsOwnLineOnly)
{
	BTextView* text =
		new BTextView(BRect(10, 10, 130, 80), "text", BRect(2, 2, 118, 68), B_FOLLOW_NONE);
	fPanel->AddChild(text);
	text->SetText("first words wrap onto the second line here\nand a third");
	Show();
	// A selection shows only in the active window.
	ASSERT_TRUE(WaitUntilActive(fWindow));

	fWindow->Lock();
	ASSERT_GE(text->CountLines(), 3);
	float lineHeight = text->LineHeight();
	// The far right of each line, past its text: only a selection that goes on fills it.
	auto rightEnd = [&](int32 line) {
		// A narrow strip near the right edge, kept inside the line's height. The 2 in the top is
		// the text rectangle's upper margin.
		BRect frame = text->Frame();
		float top = frame.top + 2 + line * lineHeight;
		return BRect(frame.right - 8, top + 2, frame.right - 4, top + lineHeight - 3);
	};
	rgb_color selection = tint_color(text->ViewColor(), B_DARKEN_2_TINT);
	fWindow->Unlock();
	auto selected = [&](BRect rect) { return PixelsOf(fWindow, rect, selection, 7); };

	PostMouse(fWindow, B_MOUSE_DOWN, InWindow(text, BPoint(20, 2 + lineHeight * 1.5f)), 3);
	PostMouse(fWindow, B_MOUSE_UP, InWindow(text, BPoint(20, 2 + lineHeight * 1.5f)));
	Sync(fWindow);
	fWindow->Lock();
	int32 start, end;
	text->GetSelection(&start, &end);
	EXPECT_EQ(text->LineAt(start), 1);
	fWindow->Unlock();
	EXPECT_EQ(selected(rightEnd(0)), 0) << "the soft-wrapped line above is not selected";

	// A selection across lines still fills each line it goes on from.
	fWindow->Lock();
	text->SelectAll();
	fWindow->Unlock();
	// This also shows that the strips lie where a selection is drawn, so the 0 above did not come
	// from looking in the wrong place.
	EXPECT_GT(selected(rightEnd(0)), 0);
	EXPECT_GT(selected(rightEnd(1)), 0);
}

// Adds one text control to the fixture and keeps the text view inside it. The window is not shown
// here, so each test can set text or focus before it calls Show.
class TextFieldTest : public ControlFixture {
protected:
	void
	SetUp() override
	{
		ControlFixture::SetUp();
		fControl = new BTextControl(BRect(10, 10, 150, 30), "field", "Name:", "", nullptr);
		fControl->SetDivider(40);
		fPanel->AddChild(fControl);
		fField = fControl->TextView();
	}

	// The inside of the field's frame, in window coordinates.
	BRect
	Inside()
	{
		return FrameInWindow(fField);
	}

	BTextControl* fControl = nullptr;
	BTextView* fField = nullptr;
};

TEST_F(TextFieldTest, ALongTextScrollsOnlyAsFarAsItsEnd)
{
	fControl->MakeFocus(true);
	Show();
	for (int32 i = 0; i < 40; i++)
		Type(fWindow, "W");
	Sync(fWindow);

	BRect inside = Inside();
	BRect rightEdge(inside.right - 5, inside.top, inside.right, inside.bottom);
	// Checks with 0, 4, 8 and 12 characters deleted. With 28 of the 40 left the text must still be
	// wider than the field, or the left edge would go back to 0.
	for (int32 deleted = 0; deleted <= 12; deleted += 4) {
		fWindow->Lock();
		BRect bounds = fField->Bounds();
		// PointAt answers in the view's own coordinates, the same as Bounds, whose left side is
		// how far the field has scrolled.
		float end = fField->PointAt(fField->TextLength()).x;
		EXPECT_GT(bounds.left, 0) << deleted;
		EXPECT_LE(end, bounds.right) << "the caret is in sight, " << deleted;
		// The end may stay short of the right edge by the margin and a pixel at most. A field that
		// kept its old scroll position while text is deleted would fail here.
		EXPECT_GE(end, bounds.right - fField->TextRect().left - 1)
			<< "and the text reaches the right edge, " << deleted;
		fWindow->Unlock();
		EXPECT_GT(DarkPixels(fWindow, rightEdge), 0)
			<< "no empty field after the text, " << deleted;
		for (int32 i = 0; i < 4; i++)
			Type(fWindow, "\x08");
		Sync(fWindow);
	}
}

TEST_F(TextFieldTest, DraggingPastTheEdgeSelectsAndScrollsAlongTheLine)
{
	fControl->SetText("a long line of text that does not fit in the field at all");
	Show();
	BRect inside = Inside();
	BPoint start(inside.left + 20, floorf((inside.top + inside.bottom) / 2));
	PostMouse(fWindow, B_MOUSE_DOWN, start);
	// The pointer drifts a little above the field on its way out to the right, as a hand does.
	for (int32 step = 1; step <= 4; step++) {
		BMessage moved(B_MOUSE_MOVED);
		// Each step goes 10 further right and 2 further up, so the last is 40 past the edge and 8
		// above, where the button is let go.
		moved.AddPoint("where", BPoint(inside.right + step * 10, inside.top - step * 2));
		moved.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
		moved.AddInt32("modifiers", 0);
		fWindow->PostMessage(&moved);
	}
	PostMouse(fWindow, B_MOUSE_UP, BPoint(inside.right + 40, inside.top - 8));
	Sync(fWindow);

	fWindow->Lock();
	int32 selectionStart, selectionEnd;
	fField->GetSelection(&selectionStart, &selectionEnd);
	EXPECT_GT(selectionStart, 0) << "the selection starts where the button went down";
	EXPECT_GT(selectionEnd, selectionStart + 10);
	EXPECT_GT(fField->Bounds().left, 0) << "and the field scrolled to follow the pointer";
	EXPECT_LE(fField->Bounds().left, fField->PointAt(fField->TextLength()).x);
	fWindow->Unlock();
}

TEST_F(TextViewTest, WrappedTextFollowsTheWidthOfAResizedWindow)
{
	BTextView* text = new BTextView(
		BRect(10, 10, 150, 100), "text", BRect(3, 3, 137, 87), B_FOLLOW_ALL, B_WILL_DRAW);
	fPanel->AddChild(text);
	text->SetText("words that wrap in a narrow view and run on in a wide one");
	Show();
	fWindow->Lock();
	int32 narrowLines = text->CountLines();
	BRect oldFrame = FrameInWindow(text);
	fWindow->Unlock();

	// The desktop resized the window, as a drag of its corner does.
	BMessage resized(B_WINDOW_RESIZED);
	resized.AddInt32("width", (int32)fWindow->Bounds().Width() + 200);
	resized.AddInt32("height", (int32)fWindow->Bounds().Height());
	fWindow->PostMessage(&resized);
	Sync(fWindow);

	fWindow->Lock();
	EXPECT_LT(text->CountLines(), narrowLines);
	EXPECT_EQ(text->TextRect().left, 3) << "the margins stay";
	// The text rectangle went from 3 to 137 in a view 140 wide, so 3 is the margin to be kept on
	// the right too.
	EXPECT_EQ(text->Bounds().right - text->TextRect().right, 3);
	float lineHeight = text->LineHeight();
	fWindow->Unlock();
	// One line high and starting 10 pixels past the old right edge, so text shows up here once the
	// lines are laid out again at the new width.
	BRect pastOldEdge(oldFrame.right + 10, oldFrame.top + 3, oldFrame.right + 150,
		oldFrame.top + 3 + lineHeight - 1);
	EXPECT_GT(DarkPixels(fWindow, pastOldEdge), 0) << "the first line runs on into the new room";
}
