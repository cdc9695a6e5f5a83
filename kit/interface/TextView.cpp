/*
 * Shows and edits text in a view, with the model holding the bytes, the line layout, the selection
 * and the caret as byte offsets. Keys, clicks and clipboard messages become model calls here, and
 * PointAt and OffsetAt convert between offsets and view coordinates. A user's edit goes through
 * _Edit, which replaces a range and records it for Undo, while Insert, Delete and SetText clear
 * the undo record instead. Both routes change the bytes through the virtual InsertText and
 * DeleteText. After a change of font, text rect or wrapping, _Relayout has to run before the
 * scroll bars are updated, because their ranges come from the line layout.
 */
#include "TextView.h"

#include <AppDefs.h>
#include <Display.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

const rgb_color kDefaultTextColor = { 0, 0, 0, 255 };

// Takes the modifiers from the message being handled, so they are those of the event itself.
// Without a window or a current message the result is 0, as if no modifier were held.
int32
current_modifiers(BWindow* window)
{
	BMessage* message = window != nullptr ? window->CurrentMessage() : nullptr;
	int32 modifiers = 0;
	if (message != nullptr)
		message->FindInt32("modifiers", &modifiers);
	return modifiers;
}

} // namespace

// B_FRAME_EVENTS is forced on because BView calls FrameResized only for views with that flag, and
// wrapped text is laid out anew from there.
BTextView::BTextView(
	BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags | B_FRAME_EVENTS)
{
	_Init(textRect, nullptr, nullptr);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* font,
	const rgb_color* color, uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags | B_FRAME_EVENTS)
{
	_Init(textRect, font, color);
}

BTextView::~BTextView()
{
	// Bars that outlive the text view must not scroll it any more.
	if (BScrollBar* bar = ScrollBar(B_VERTICAL))
		bar->SetTarget((BView*)nullptr);
	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL))
		bar->SetTarget((BView*)nullptr);
}

void
BTextView::_Init(BRect textRect, const BFont* font, const rgb_color* color)
{
	fTextRect = textRect;
	// FrameResized keeps this margin: in a view 200 wide with a text rect ending at 195 the inset
	// is 5, so at a width of 300 the rect ends at 295.
	fTextRightInset = Bounds().Width() - textRect.right;
	fFont = font != nullptr ? *font : *be_plain_font;
	fTextColor = color != nullptr ? *color : kDefaultTextColor;
	fAlignment = B_ALIGN_LEFT;
	fEditable = true;
	fSelectable = true;
	fWordWrap = true;
	fTracking = false;
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetFont(&fFont);
	// Comes last, since the layout reads the text rect, the font and the wrap flag set above.
	_Relayout();
}

void
BTextView::AttachedToWindow()
{
	BView::AttachedToWindow();
	_UpdateScrollBars();
}

float
BTextView::_Ascent() const
{
	return fAscent;
}

// Measures the font and hands the model a new width, wrap flag and measuring function. It neither
// repaints nor touches the scroll bars; callers do that afterwards.
void
BTextView::_Relayout()
{
	font_height height;
	fFont.GetHeight(&height);
	fAscent = ceilf(height.ascent);
	fLineHeight = ceilf(height.ascent + height.descent + height.leading);
	// OffsetAt, Draw and the page keys divide by the line height, so it must not be 0.
	if (fLineHeight < 1)
		fLineHeight = 1;
	// The measuring function keeps its own copy of the font. A later change to fFont therefore
	// reaches the layout only through another _Relayout.
	BFont font = fFont;
	fModel.SetLayout(fTextRect.Width(), fWordWrap,
		[font](const char* text, int32 length) { return font.StringWidth(text, length); });
}

void
BTextView::_TextChanged()
{
	_UpdateScrollBars();
	Invalidate();
}

void
BTextView::SetText(const char* text, const text_run_array* runs)
{
	SetText(text, text != nullptr ? (int32)strlen(text) : 0, runs);
}

void
BTextView::SetText(const char* text, int32 length, const text_run_array* runs)
{
	// The old text leaves through DeleteText, so a subclass sees the removal as well as the
	// insertion.
	if (TextLength() > 0)
		DeleteText(0, TextLength());
	if (text != nullptr && length > 0)
		InsertText(text, length, 0, runs);
	// The program's edits are not the user's to undo.
	fUndo.Clear();
	// The caret goes behind the new text although the view is scrolled to its start.
	fModel.Select(TextLength(), TextLength());
	// A new text is read from its start.
	ScrollTo(BPoint(0, 0));
	_TextChanged();
}

const char*
BTextView::Text() const
{
	return fModel.Text();
}

int32
BTextView::TextLength() const
{
	return fModel.TextLength();
}

char
BTextView::ByteAt(int32 offset) const
{
	return fModel.ByteAt(offset);
}

// The buffer needs room for length + 1 bytes, as a zero byte is appended. Out of range requests
// are cut: offset 8 and length 10 in a text of 12 bytes copy 4 bytes and end the string at
// buffer[4].
void
BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
	if (buffer == nullptr)
		return;
	offset = std::clamp(offset, (int32)0, TextLength());
	length = std::clamp(length, (int32)0, TextLength() - offset);
	memcpy(buffer, Text() + offset, length);
	buffer[length] = '\0';
}

void
BTextView::Insert(const char* text, const text_run_array* runs)
{
	Insert(text, text != nullptr ? (int32)strlen(text) : 0, runs);
}

// Inserts at the start of the selection and does not replace what is selected, unlike typing or
// pasting.
void
BTextView::Insert(const char* text, int32 length, const text_run_array* runs)
{
	int32 start, end;
	GetSelection(&start, &end);
	Insert(start, text, length, runs);
}

// Null text or a length of 0 or less returns early and keeps the undo record. Otherwise the record
// is dropped, because its offset and bytes describe the text before this insertion.
void
BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* runs)
{
	if (text == nullptr || length <= 0)
		return;
	InsertText(text, length, offset, runs);
	fUndo.Clear();
	_TextChanged();
}

void
BTextView::Delete()
{
	int32 start, end;
	GetSelection(&start, &end);
	Delete(start, end);
}

void
BTextView::Delete(int32 start, int32 end)
{
	DeleteText(start, end);
	fUndo.Clear();
	_TextChanged();
}

// The runs are ignored: the whole text has one font and one colour.
void
BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array*)
{
	fModel.Insert(offset, text, length);
}

void
BTextView::DeleteText(int32 start, int32 end)
{
	fModel.Delete(start, end);
}

// Ends the current run of typing, so the next key starts an undo step of its own. The view is not
// scrolled to the new selection.
void
BTextView::Select(int32 start, int32 end)
{
	fModel.Select(start, end);
	fUndo.EndTyping();
	Invalidate();
}

void
BTextView::SelectAll()
{
	Select(0, TextLength());
}

void
BTextView::GetSelection(int32* start, int32* end) const
{
	fModel.GetSelection(start, end);
}

// In a read-only view this does nothing, not even copy. Copy has to come first, since _Edit
// removes the selected bytes.
void
BTextView::Cut()
{
	if (!fEditable)
		return;
	Copy();
	int32 start, end;
	GetSelection(&start, &end);
	if (start != end)
		_Edit(B_UNDO_CUT, start, end, nullptr, 0);
}

void
BTextView::Copy()
{
	int32 start, end;
	GetSelection(&start, &end);
	// An empty selection leaves the clipboard's content alone.
	if (start == end)
		return;
	BPrivate::display_clipboard_set_text(Text() + start, end - start);
}

void
BTextView::Paste()
{
	if (!fEditable)
		return;
	std::string text;
	// Returning on an empty clipboard keeps the selection from being deleted with nothing put in
	// its place.
	if (BPrivate::display_clipboard_get_text(&text) != B_OK || text.empty())
		return;
	_ReplaceSelection(B_UNDO_PASTE, text.data(), (int32)text.size());
}

void
BTextView::_ReplaceSelection(undo_state kind, const char* bytes, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	_Edit(kind, start, end, bytes, length);
}

// Every edit the user makes: the bytes from start to end become the given ones, the caret
// follows them, and the edit is kept for Undo.
void
BTextView::_Edit(undo_state kind, int32 start, int32 end, const char* bytes, int32 length)
{
	// The bytes are copied before DeleteText, after which they could no longer be read from the
	// model.
	std::string removed(Text() + start, end - start);
	if (start != end)
		DeleteText(start, end);
	// This goes to the model directly. BTextView::Select would end the run of typing and make each
	// key a separate undo step.
	fModel.Select(start, start);
	// Taken after the deletion, so the growth from here is what really went in. If 8 bytes are
	// left and only 2 of 5 pasted bytes are accepted, the growth is 10 - 8 = 2, and the caret and
	// the undo record use 2.
	int32 before = TextLength();
	if (bytes != nullptr && length > 0)
		InsertText(bytes, length, start, nullptr);
	// What went in, which a maximum or a subclass may have cut or changed.
	std::string inserted(Text() + start, TextLength() - before);
	fModel.Select(start + (int32)inserted.size(), start + (int32)inserted.size());
	fUndo.Record(kind, start, removed, inserted);
	// The bars get their new range before the scroll below sets their value.
	_TextChanged();
	ScrollToSelection();
}

void
BTextView::Undo()
{
	int32 offset, length;
	std::string text;
	// The editable test comes first because Take turns the record into its opposite; a read-only
	// view must not use it up.
	if (!fEditable || !fUndo.Take(&offset, &length, &text))
		return;
	// If "cat" was typed over "dog" at offset 5, Take yields offset 5, length 3 and "dog". Bytes 5
	// to 8 are deleted, "dog" is inserted and selected, and the next Undo brings "cat" back.
	if (length > 0)
		DeleteText(offset, offset + length);
	if (!text.empty())
		InsertText(text.data(), (int32)text.size(), offset, nullptr);
	// What came back is selected, so the user sees what the undo did.
	fModel.Select(offset, offset + (int32)text.size());
	_TextChanged();
	ScrollToSelection();
}

undo_state
BTextView::UndoState(bool* isRedo) const
{
	if (isRedo != nullptr)
		*isRedo = fUndo.IsRedo();
	return fUndo.Kind();
}

void
BTextView::MakeEditable(bool editable)
{
	fEditable = editable;
	Invalidate();
}

void
BTextView::MakeSelectable(bool selectable)
{
	fSelectable = selectable;
	// The selection collapses to the start of the text, so nothing stays selected that the user
	// could no longer change.
	if (!selectable)
		fModel.Select(0, 0);
	Invalidate();
}

void
BTextView::SetWordWrap(bool wrap)
{
	fWordWrap = wrap;
	_Relayout();
	_TextChanged();
}

void
BTextView::SetMaxBytes(int32 maxBytes)
{
	fModel.SetMaxBytes(maxBytes);
	_TextChanged();
}

void
BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	fTextRightInset = Bounds().Width() - rect.right;
	_Relayout();
	_TextChanged();
}

// Alignment enters only through _LineLeft when positions are computed, so a repaint is enough and
// the line breaks stay.
void
BTextView::SetAlignment(alignment align)
{
	fAlignment = align;
	Invalidate();
}

// The mode selects which parts of the font are taken over; a colour, if given, applies to the
// whole text whatever the mode. The layout is redone because widths and line height may differ.
void
BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	if (font != nullptr) {
		if (mode == B_FONT_ALL)
			fFont = *font;
		else {
			if ((mode & B_FONT_FAMILY_AND_STYLE) != 0)
				fFont.SetFace(font->Face());
			if ((mode & B_FONT_SIZE) != 0)
				fFont.SetSize(font->Size());
		}
		SetFont(&fFont);
	}
	if (color != nullptr)
		fTextColor = *color;
	_Relayout();
	_TextChanged();
}

void
BTextView::GetFontAndColor(BFont* font, rgb_color* color) const
{
	if (font != nullptr)
		*font = fFont;
	if (color != nullptr)
		*color = fTextColor;
}

int32
BTextView::CurrentLine() const
{
	return fModel.LineOf(fModel.Caret());
}

int32
BTextView::LineAt(int32 offset) const
{
	return fModel.LineOf(offset);
}

float
BTextView::LineHeight(int32) const
{
	return fLineHeight;
}

float
BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	startLine = std::clamp(startLine, (int32)0, CountLines() - 1);
	endLine = std::clamp(endLine, (int32)0, CountLines() - 1);
	if (endLine < startLine)
		return 0;
	return (endLine - startLine + 1) * fLineHeight;
}

float
BTextView::_LineLeft(int32 line) const
{
	float left = fTextRect.left;
	if (fAlignment == B_ALIGN_LEFT)
		return left;
	// With a rect 200 wide and a line of 151 there are 49 left over: a right-aligned line moves by
	// 49, a centred one by 24. A line wider than the rect starts at the left edge, so its
	// beginning stays in place.
	float room = fTextRect.Width() - fModel.LineWidth(line);
	if (room <= 0)
		return left;
	return fAlignment == B_ALIGN_RIGHT ? left + room : left + floorf(room / 2);
}

BPoint
BTextView::PointAt(int32 offset, float* height) const
{
	int32 line = fModel.LineOf(offset);
	if (height != nullptr)
		*height = fLineHeight;
	return BPoint(_LineLeft(line) + fModel.OffsetToX(offset), fTextRect.top + line * fLineHeight);
}

// Reverses PointAt. A point above the text maps to offset 0 and one below the last line to the
// end, so a drag out of the text still gives a usable offset.
int32
BTextView::OffsetAt(BPoint point) const
{
	if (point.y < fTextRect.top)
		return 0;
	int32 line = (int32)floorf((point.y - fTextRect.top) / fLineHeight);
	if (line >= CountLines())
		return TextLength();
	return fModel.XToOffset(line, point.x - _LineLeft(line));
}

void
BTextView::_DrawLine(int32 line, int32 selectionStart, int32 selectionEnd)
{
	const BPrivate::TextModel::Line& range = fModel.LineAt(line);
	float top = fTextRect.top + line * fLineHeight;
	float left = _LineLeft(line);

	// Cuts the selection to this line; from ends up behind to when the selection lies elsewhere.
	int32 from = std::max(selectionStart, range.start);
	int32 to = std::min(selectionEnd, range.end);
	// A selection that goes on to the next line fills this one to its right edge; one that only
	// starts where a soft-wrapped line ends belongs to the next line alone.
	bool selectsBreak = line + 1 < CountLines() && selectionEnd > range.end
		&& selectionStart < fModel.LineAt(line + 1).start;
	if (from < to || selectsBreak) {
		float x1 = left + fModel.OffsetToX(std::min(from, range.end));
		float x2 = selectsBreak ? fTextRect.right : left + fModel.OffsetToX(to);
		SetHighColor(tint_color(ViewColor(), B_DARKEN_2_TINT));
		// A BRect includes its right and bottom pixels, hence the - 1. The max keeps the fill at
		// least one pixel wide.
		FillRect(BRect(x1, top, std::max(x1, x2 - 1), top + fLineHeight - 1));
	}

	if (range.end > range.start) {
		SetHighColor(fTextColor);
		// The glyphs go over the fill painted above, so the fill has to come first. Copy mode is
		// restored for the next line's fill.
		SetDrawingMode(B_OP_OVER);
		DrawString(Text() + range.start, range.end - range.start, BPoint(left, top + fAscent));
		SetDrawingMode(B_OP_COPY);
	}
}

void
BTextView::Draw(BRect updateRect)
{
	SetLowColor(ViewColor());
	FillRect(updateRect, B_SOLID_LOW);
	SetFont(&fFont);

	// Caret and selection show only where the keyboard is, as on the platform: a view left
	// behind, or one in an inactive window, keeps its selection without drawing it.
	bool active = IsFocus() && (Window() == nullptr || Window()->IsActive());
	int32 selectionStart, selectionEnd;
	GetSelection(&selectionStart, &selectionEnd);
	// Noted before the range is zeroed below, so hiding the highlight does not make a caret appear
	// in its place.
	bool hasSelection = selectionStart != selectionEnd;
	if (!fSelectable || !active)
		selectionStart = selectionEnd = 0;

	int32 first = std::max((int32)0, (int32)floorf((updateRect.top - fTextRect.top) / fLineHeight));
	int32 last = std::min(
		CountLines() - 1, (int32)floorf((updateRect.bottom - fTextRect.top) / fLineHeight));
	for (int32 line = first; line <= last; line++)
		_DrawLine(line, selectionStart, selectionEnd);

	if (fEditable && active && !hasSelection) {
		BPoint caret = PointAt(fModel.Caret());
		SetHighColor(fTextColor);
		StrokeLine(caret, BPoint(caret.x, caret.y + fLineHeight - 1));
	}
}

void
BTextView::MouseDown(BPoint where)
{
	if (fEditable || fSelectable)
		MakeFocus(true);
	if (!fSelectable)
		return;

	// Counts as a single click if the message does not say otherwise.
	int32 clicks = 1;
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	if (message != nullptr)
		message->FindInt32("clicks", &clicks);
	int32 offset = OffsetAt(where);
	fUndo.EndTyping();

	// The click count wins over Shift: two clicks select a word, three or more the line as laid
	// out, which in wrapped text may be part of a paragraph.
	if (clicks == 2)
		fModel.SelectWordAt(offset);
	else if (clicks >= 3) {
		const BPrivate::TextModel::Line& line = fModel.LineAt(fModel.LineOf(offset));
		fModel.Select(line.start, line.end);
	} else if ((current_modifiers(Window()) & B_SHIFT_KEY) != 0)
		fModel.ExtendTo(offset);
	else
		fModel.Select(offset, offset);

	fTracking = true;
	// Keep the pointer while the button is down, so dragging past the edge still selects.
	SetMouseEventMask(B_POINTER_EVENTS, 0);
	Invalidate();
}

void
BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	// Dragging along one line, a pointer that drifts above or below it still picks along it.
	if (CountLines() == 1)
		where.y = fTextRect.top;
	// One end of the selection stays where the press put it and the caret follows the pointer;
	// scrolling to the caret lets a drag run past the visible part.
	fModel.ExtendTo(OffsetAt(where));
	ScrollToOffset(fModel.Caret());
	Invalidate();
}

void
BTextView::MouseUp(BPoint)
{
	fTracking = false;
}

// True means the key is used up, even if the command had nothing to do, such as Cut in a read-only
// view. On false, KeyDown passes the key to BView.
bool
BTextView::_HandleCommandKey(char key)
{
	switch (key) {
		case 'x':
		case 'X':
			Cut();
			return true;
		case 'c':
		case 'C':
			Copy();
			return true;
		case 'v':
		case 'V':
			Paste();
			return true;
		case 'a':
		case 'A':
			SelectAll();
			return true;
		case 'z':
		case 'Z':
			Undo();
			return true;
	}
	return false;
}

bool
BTextView::_HandleNavigationKey(char key, int32 modifiers)
{
	typedef BPrivate::TextModel Model;
	bool extend = (modifiers & B_SHIFT_KEY) != 0;
	bool byWord = (modifiers & B_COMMAND_KEY) != 0;
	// A page is one line less than fits, so a line of context stays visible: a height of 140 with
	// lines of 14 gives 9. Very low views still move by 1.
	int32 linesPerPage = std::max((int32)1, (int32)(Bounds().Height() / fLineHeight) - 1);
	Model::CaretMove move;
	switch (key) {
		case B_LEFT_ARROW:
			move = byWord ? Model::kWordLeft : Model::kCharLeft;
			break;
		case B_RIGHT_ARROW:
			move = byWord ? Model::kWordRight : Model::kCharRight;
			break;
		case B_UP_ARROW:
			move = Model::kLineUp;
			break;
		case B_DOWN_ARROW:
			move = Model::kLineDown;
			break;
		case B_HOME:
			move = byWord ? Model::kTextStart : Model::kLineStart;
			break;
		case B_END:
			move = byWord ? Model::kTextEnd : Model::kLineEnd;
			break;
		case B_PAGE_UP:
			move = Model::kPageUp;
			break;
		case B_PAGE_DOWN:
			move = Model::kPageDown;
			break;
		default:
			return false;
	}
	// The key counts as handled although the caret stays put in a view without selection.
	if (!fSelectable)
		return true;
	fModel.MoveCaret(move, extend, linesPerPage);
	fUndo.EndTyping();
	ScrollToSelection();
	Invalidate();
	return true;
}

void
BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	// A key filter may have rewritten the message's "byte" entries; those are what was typed.
	std::string typed;
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int8 byte;
	// Gathers all "byte" entries, as one key may give a UTF-8 character of several bytes. Without
	// any, the arguments are used, and a numBytes of 0 or less means a zero-terminated string.
	for (int32 i = 0; message != nullptr && message->what == B_KEY_DOWN
		 && message->FindInt8("byte", i, &byte) == B_OK;
		 i++)
		typed.push_back((char)byte);
	if (typed.empty() && bytes != nullptr)
		typed.assign(bytes, numBytes > 0 ? numBytes : strlen(bytes));
	if (typed.empty())
		return;

	int32 modifiers = current_modifiers(Window());
	char key = typed[0];

	// Arrow, Home, End and page keys have codes below 0x20 and go on to the navigation handler
	// even with Command. The cast matters because bytes above 0x7f may be negative as char.
	if ((modifiers & B_COMMAND_KEY) != 0 && (uint8)key >= 0x20) {
		if (!_HandleCommandKey(key))
			BView::KeyDown(typed.data(), (int32)typed.size());
		return;
	}
	if (_HandleNavigationKey(key, modifiers))
		return;

	switch (key) {
		case B_BACKSPACE:
		case B_DELETE: {
			if (!fEditable)
				return;
			int32 start, end;
			GetSelection(&start, &end);
			// Without a selection, the range grows by one cluster before or after the caret, so a
			// character of several bytes goes as a whole.
			if (start == end) {
				if (key == B_BACKSPACE)
					start = fModel.PreviousCluster(end);
				else
					end = fModel.NextCluster(start);
			}
			if (start != end)
				_Edit(B_UNDO_TYPING, start, end, nullptr, 0);
			else
				ScrollToSelection();
			return;
		}
		// In a read-only view Tab reaches BView::KeyDown, which moves the focus; in an editable
		// one it is typed into the text.
		case B_TAB:
		case B_ENTER:
			if (fEditable)
				_ReplaceSelection(B_UNDO_TYPING, typed.data(), (int32)typed.size());
			else
				BView::KeyDown(typed.data(), (int32)typed.size());
			return;
	}

	if ((uint8)key < 0x20 || !fEditable) {
		BView::KeyDown(typed.data(), (int32)typed.size());
		return;
	}
	_ReplaceSelection(B_UNDO_TYPING, typed.data(), (int32)typed.size());
}

void
BTextView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	// The frame around a scrolled text shows where the keyboard is.
	if (BScrollView* scrollView = dynamic_cast<BScrollView*>(Parent()))
		scrollView->SetBorderHighlighted(focus);
	Invalidate();
}

void
BTextView::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	// The caret shows only in the active window.
	if (IsFocus())
		Invalidate();
}

void
BTextView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	if (fWordWrap) {
		// Wrapped text follows the view's width, keeping its margins, as on the platform.
		float right = std::max(fTextRect.left, width - fTextRightInset);
		// A change of height alone leaves the right edge as it was and needs no new line layout.
		if (right != fTextRect.right) {
			fTextRect.right = right;
			_Relayout();
			Invalidate();
		}
	}
	_UpdateScrollBars();
	// A wider view may now show the whole of what was scrolled out of sight.
	if (!fWordWrap && Bounds().left > _MaxScrollX())
		ScrollTo(BPoint(_MaxScrollX(), Bounds().top));
}

void
BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_CUT:
			Cut();
			break;
		case B_COPY:
			Copy();
			break;
		case B_PASTE:
			Paste();
			break;
		case B_SELECT_ALL:
			SelectAll();
			break;
		case B_UNDO:
			Undo();
			break;
		case B_REDO: {
			bool isRedo = false;
			// Undo works in both directions, so it is called here only while the record holds a
			// redo; otherwise B_REDO would undo.
			if (UndoState(&isRedo) != B_UNDO_UNAVAILABLE && isRedo)
				Undo();
			break;
		}
		default:
			BView::MessageReceived(message);
	}
}

void
BTextView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = Bounds().Width();
	// Never less than the current height. The rect's top counts twice, as the margin above and
	// below the text.
	if (height != nullptr)
		*height = std::max(Bounds().Height(), TextHeight(0, CountLines() - 1) + fTextRect.top * 2);
}

void
BTextView::ScrollTo(BPoint where)
{
	BView::ScrollTo(where);
}

void
BTextView::ScrollToOffset(int32 offset)
{
	BRect bounds = Bounds();
	BPoint point = PointAt(offset);
	BPoint target = bounds.LeftTop();
	// Taking off the rect's top shows the margin too, so going to the first line scrolls back to
	// 0. Downwards, a line at 102 of height 14 in a view 100 pixels high with a top margin of 4
	// gives 102 + 14 - 99 - 1 + 4 = 20.
	if (point.y < bounds.top)
		target.y = point.y - fTextRect.top;
	else if (point.y + fLineHeight > bounds.bottom + 1)
		target.y = point.y + fLineHeight - bounds.Height() - 1 + fTextRect.top;
	if (!fWordWrap) {
		// A caret outside the view is brought to the middle, which leaves text visible on both
		// sides of it.
		if (point.x < bounds.left || point.x > bounds.right)
			target.x = point.x - bounds.Width() / 2;
		// Never past the end of the text: a long line's last character, and the caret after
		// it, stay at the right edge, also once text is deleted there.
		target.x = std::min(target.x, _MaxScrollX());
	}
	target.x = std::max(0.0f, target.x);
	target.y = std::max(0.0f, target.y);
	if (target != bounds.LeftTop())
		ScrollTo(target);
}

// How far an unwrapped text scrolls sideways: its widest line, the caret after it and the text
// rect's margin on both sides just fill the view.
float
BTextView::_MaxScrollX() const
{
	// With a widest line of 500 and a left margin of 4 the content is 509 wide, so a view of 200
	// pixels, whose Width() is 199, scrolls up to 309.
	float content = fModel.MaxLineWidth() + 1 + fTextRect.left * 2;
	return std::max(0.0f, ceilf(content - (Bounds().Width() + 1)));
}

void
BTextView::ScrollToSelection()
{
	ScrollToOffset(fModel.Caret());
}

void
BTextView::_UpdateScrollBars()
{
	BRect bounds = Bounds();
	float textHeight = TextHeight(0, CountLines() - 1) + fTextRect.top * 2;
	if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
		// Bounds give the last pixel rather than the count, hence the - 1: text 300 high in a view
		// of 100 pixels has a range of 300 - 99 - 1 = 200.
		float range = std::max(0.0f, textHeight - bounds.Height() - 1);
		bar->SetRange(0, range);
		bar->SetProportion(
			textHeight > 0 ? std::min(1.0f, (bounds.Height() + 1) / textHeight) : 1.0f);
		// A page step leaves one line of the previous page in view, but is at least one line.
		bar->SetSteps(fLineHeight, std::max(fLineHeight, bounds.Height() + 1 - fLineHeight));
	}
	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
		float textWidth =
			fWordWrap ? fTextRect.Width() : fModel.MaxLineWidth() + 1 + fTextRect.left * 2;
		float range = fWordWrap ? std::max(0.0f, textWidth - bounds.Width() - 1) : _MaxScrollX();
		bar->SetRange(0, range);
		bar->SetProportion(textWidth > 0 ? std::min(1.0f, (bounds.Width() + 1) / textWidth) : 1.0f);
		bar->SetSteps(10, std::max(10.0f, bounds.Width() / 2));
	}
}
