/*
 * Draws a label and a sunken frame, and leaves the text and the keyboard to a child text view
 * placed inside that frame. fDivider splits the width between the two, so whatever changes it or
 * the size has to run _LayoutTextView again. Edits come back from the child through _TextChanged,
 * which stays silent while fSettingText marks a change made by the program. Colours and the
 * navigation flag of the child are set together in SetEnabled, which runs again on attaching.
 */
#include "TextControl.h"

#include <Message.h>
#include <TextInput.h>
#include <Window.h>
#include <algorithm>
#include <cmath>

// The field's sunken frame is two pixels on each side of the text view.
static const float kFieldInset = 2;
static const float kTextMargin = 2;

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
	const char* initialText, BMessage* message, uint32 resizingMode, uint32 flags) :
	// The keyboard goes to the text view, so the control itself is not a navigation stop.
	BControl(frame, name, label, message, resizingMode,
		(flags & ~B_NAVIGABLE) | B_WILL_DRAW | B_FRAME_EVENTS),
	fText(nullptr),
	fModificationMessage(nullptr),
	fDivider(0),
	fLabelAlignment(B_ALIGN_LEFT),
	fSettingText(false),
	fNavigable((flags & B_NAVIGABLE) != 0)
{
	// In a control 200 wide, a label of 60 gives max(100, 66) = 100 and one of 120 gives 126.
	// Without a label the divider stays 0 and the field takes the full width.
	if (label != nullptr && label[0] != '\0') {
		// Half the width lines up the fields of a column of controls; a long label gets room.
		fDivider = std::max(floorf(Bounds().Width() / 2), ceilf(StringWidth(label)) + 6);
	}

	// A frame too low for the font would clip the text.
	float height = _TextHeight() + 2 * (kFieldInset + 1);
	// Height() is one less than the rows covered. Text 15 high needs 15 + 6 = 21 rows, so the
	// height becomes 20.
	if (Bounds().Height() + 1 < height)
		ResizeTo(Bounds().Width(), height - 1);

	fText = new BPrivate::TextInput(_FieldFrame().InsetByCopy(kFieldInset, kFieldInset), "_input_",
		BRect(), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS | (flags & B_NAVIGABLE));
	_LayoutTextView();
	fSettingText = true;
	fText->SetText(initialText);
	fText->Select(0, 0);
	fSettingText = false;
	fText->SetModified(false);
	AddChild(fText);
}

BTextControl::~BTextControl()
{
	// The text view is a child and is deleted with the view tree; only the message is left to
	// free.
	delete fModificationMessage;
}

float
BTextControl::_TextHeight() const
{
	font_height height;
	GetFontHeight(&height);
	return ceilf(height.ascent + height.descent + height.leading);
}

BRect
BTextControl::_FieldFrame() const
{
	BRect bounds = Bounds();
	return BRect(bounds.left + fDivider, bounds.top, bounds.right, bounds.bottom);
}

void
BTextControl::_LayoutTextView()
{
	if (fText == nullptr)
		return;
	BRect field = _FieldFrame().InsetByCopy(kFieldInset, kFieldInset);
	// A divider beyond the right edge would otherwise give the text view a negative width.
	if (field.right < field.left)
		field.right = field.left;
	fText->MoveTo(field.LeftTop());
	fText->ResizeTo(field.Width(), field.Height());
	BRect textRect = fText->Bounds();
	// In a control of 21 rows the text view has 17, so text 15 high runs from row 1 to row 15.
	// Text taller than the view starts at 0.
	float top = floorf((textRect.Height() + 1 - _TextHeight()) / 2);
	textRect.Set(kTextMargin, std::max(0.0f, top),
		std::max(kTextMargin, textRect.right - kTextMargin),
		std::max(0.0f, top) + _TextHeight() - 1);
	fText->SetTextRect(textRect);
}

void
BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// BControl took the parent's panel colour; the field itself stays a document.
	SetEnabled(IsEnabled());
}

void
BTextControl::Draw(BRect)
{
	// Saved because the edges below change the high colour. LabelColor needs the original, and it
	// is put back at the end so that the next Draw starts from it too.
	rgb_color high = HighColor();
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	FillRect(
		BRect(bounds.left, bounds.top, bounds.left + fDivider - 1, bounds.bottom), B_SOLID_LOW);

	rgb_color panel = ViewColor();
	BRect field = _FieldFrame();
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	StrokeLine(field.LeftBottom(), field.LeftTop());
	StrokeLine(field.LeftTop(), field.RightTop());
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	StrokeLine(BPoint(field.left + 1, field.bottom), field.RightBottom());
	StrokeLine(field.RightBottom(), BPoint(field.right, field.top + 1));
	bool focused = fText->IsFocus() && (Window() == nullptr || Window()->IsActive());
	if (focused && IsEnabled())
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	else
		SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_3_TINT : B_DARKEN_2_TINT));
	StrokeRect(field.InsetByCopy(1, 1));

	if (Label() != nullptr && Label()[0] != '\0' && fDivider > 0) {
		font_height height;
		GetFontHeight(&height);
		float width = StringWidth(Label());
		float x = bounds.left;
		if (fLabelAlignment == B_ALIGN_RIGHT)
			x = bounds.left + fDivider - 4 - width;
		else if (fLabelAlignment == B_ALIGN_CENTER)
			x = floorf(bounds.left + (fDivider - width) / 2);
		BRect textRect = fText->TextRect();
		// The text rect is in the text view's coordinates, so the view's own top is added. The
		// label thus moves with the field's text when the layout centres it anew.
		float baseline = fText->Frame().top + textRect.top + ceilf(height.ascent);
		SetHighColor(LabelColor(high));
		DrawString(Label(), BPoint(x, baseline));
	}
	SetHighColor(high);
}

void
BTextControl::MouseDown(BPoint)
{
	if (IsEnabled())
		fText->MakeFocus(true);
}

void
BTextControl::MakeFocus(bool focus)
{
	fText->MakeFocus(focus);
}

void
BTextControl::FrameResized(float width, float height)
{
	_LayoutTextView();
	Invalidate();
	BControl::FrameResized(width, height);
}

void
BTextControl::GetPreferredSize(float* width, float* height)
{
	// Text 80 wide asks for 80 + 8 + 2 = 90 beyond the divider; short or empty text still gets 50.
	if (width != nullptr)
		*width = fDivider
			+ std::max(50.0f, ceilf(StringWidth(Text())) + 2 * (kFieldInset + kTextMargin) + 2);
	if (height != nullptr)
		*height = _TextHeight() + 2 * (kFieldInset + 1) - 1;
}

void
BTextControl::SetEnabled(bool enabled)
{
	BControl::SetEnabled(enabled);
	fText->MakeEditable(enabled);
	rgb_color panel = ViewColor();
	fText->SetViewColor(enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : panel);
	fText->SetLowColor(fText->ViewColor());
	rgb_color textColor =
		enabled ? ui_color(B_DOCUMENT_TEXT_COLOR) : tint_color(panel, B_DISABLED_LABEL_TINT);
	fText->SetFontAndColor(nullptr, 0, &textColor);
	// A disabled field is skipped by Tab.
	if (fNavigable) {
		uint32 flags = fText->Flags();
		fText->SetFlags(enabled ? flags | B_NAVIGABLE : flags & ~B_NAVIGABLE);
	}
	// Runs after BControl::SetEnabled on purpose of order: the text view commits a changed field
	// on losing the focus only if the control is enabled, so disabling it here does not invoke it.
	if (!enabled && fText->IsFocus())
		fText->MakeFocus(false);
	fText->Invalidate();
	Invalidate();
}

void
BTextControl::SetLabel(const char* label)
{
	// The divider stays put, so a longer label gets no more room until SetDivider is called.
	BControl::SetLabel(label);
	Invalidate();
}

void
BTextControl::SetText(const char* text)
{
	fSettingText = true;
	fText->SetText(text);
	fSettingText = false;
	// Also forgets an edit the user had not committed, so leaving the field afterwards does not
	// invoke the control.
	fText->SetModified(false);
	// A field that has the keyboard shows its new text selected, ready to be typed over.
	if (fText->IsFocus())
		fText->SelectAll();
}

const char*
BTextControl::Text() const
{
	return fText->Text();
}

BTextView*
BTextControl::TextView() const
{
	return fText;
}

void
BTextControl::SetDivider(float divider)
{
	fDivider = std::max(0.0f, floorf(divider));
	_LayoutTextView();
	Invalidate();
}

void
BTextControl::SetAlignment(alignment forLabel, alignment forText)
{
	fLabelAlignment = forLabel;
	fText->SetAlignment(forText);
	Invalidate();
}

void
BTextControl::GetAlignment(alignment* forLabel, alignment* forText) const
{
	if (forLabel != nullptr)
		*forLabel = fLabelAlignment;
	if (forText != nullptr)
		*forText = fText->Alignment();
}

void
BTextControl::SetModificationMessage(BMessage* message)
{
	// The control owns the message and frees the one it replaces; null turns the notices off.
	delete fModificationMessage;
	fModificationMessage = message;
}

void
BTextControl::_TextChanged()
{
	if (fSettingText || fModificationMessage == nullptr)
		return;
	Invoke(fModificationMessage);
}
