/*
 * Manages one tab: its label, its contents view and the drawing of its handle. Selecting the tab
 * adds the view to the owner if needed and shows it, and deselecting hides it but leaves it
 * attached. The tab remembers whether it did the hiding, so that its Hide() and Show() calls stay
 * paired. Drawing goes through the owner view that is passed in.
 */
#include "Tab.h"

#include <Font.h>
#include <View.h>
#include <cmath>

BTab::BTab(BView* contents) :
	fView(nullptr),
	fHasLabel(false),
	fSelected(false),
	fEnabled(true),
	fFocus(false),
	fHidView(false)
{
	SetView(contents);
}

BTab::~BTab()
{
	// A view that was never attached belongs to the tab; once it has a parent, the view tree
	// deletes it.
	if (fView != nullptr && fView->Parent() == nullptr && fView->Window() == nullptr)
		delete fView;
}

const char*
BTab::Label() const
{
	// The view's name stands in until SetLabel() is called. After that the label counts even when
	// it is empty, as it is for a null argument.
	if (!fHasLabel && fView != nullptr && fView->Name() != nullptr)
		return fView->Name();
	return fLabel.c_str();
}

void
BTab::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	fHasLabel = true;
}

void
BTab::Select(BView* owner)
{
	fSelected = true;
	if (fView == nullptr)
		return;
	if (owner != nullptr && fView->Parent() != owner && fView->Window() == nullptr)
		owner->AddChild(fView);
	// Hide() calls nest in a view, so a Show() is sent only to match a Hide() made by this tab.
	if (fHidView) {
		fHidView = false;
		fView->Show();
	}
}

void
BTab::Deselect()
{
	fSelected = false;
	// Calling this twice must not hide the view twice, or one Select() could not bring it back.
	if (fView != nullptr && !fHidView) {
		fHidView = true;
		fView->Hide();
	}
}

void
BTab::SetEnabled(bool enabled)
{
	fEnabled = enabled;
}

void
BTab::MakeFocus(bool focus)
{
	fFocus = focus;
}

void
BTab::SetView(BView* contents)
{
	if (contents == fView)
		return;
	if (fView != nullptr) {
		if (fView->Window() == nullptr && fView->Parent() == nullptr)
			delete fView;
		else
			fView->RemoveSelf();
	}
	fView = contents;
	// The flag described the old view and has to be cleared before the new one is hidden.
	fHidView = false;
	if (fView != nullptr && !fSelected) {
		fHidView = true;
		fView->Hide();
	}
}

void
BTab::DrawFocusMark(BView* owner, BRect frame)
{
	float width = owner->StringWidth(Label());
	float middle = floorf((frame.left + frame.right) / 2);
	float left = floorf(middle - width / 2);
	font_height height;
	owner->GetFontHeight(&height);
	// The same sum as in DrawLabel(), so the line sits two pixels below the text if both get the
	// same frame. With a frame from 0 to 20, ascent 10 and descent 3, the baseline is 14 and the
	// mark is at 16.
	float baseline = floorf((frame.top + frame.bottom + height.ascent - height.descent) / 2) + 1;
	owner->SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	owner->StrokeLine(BPoint(left, baseline + 2), BPoint(left + width, baseline + 2));
}

void
BTab::DrawLabel(BView* owner, BRect frame)
{
	const char* label = Label();
	float width = owner->StringWidth(label);
	font_height height;
	owner->GetFontHeight(&height);
	float x = floorf((frame.left + frame.right - width) / 2);
	float baseline = floorf((frame.top + frame.bottom + height.ascent - height.descent) / 2) + 1;
	rgb_color panel = owner->ViewColor();
	owner->SetHighColor(
		fEnabled ? ui_color(B_PANEL_TEXT_COLOR) : tint_color(panel, B_DISABLED_LABEL_TINT));
	// Matches the fill from DrawTab() so that smoothed letter edges blend in, provided the
	// selected tab is the one drawn in front.
	owner->SetLowColor(fSelected ? panel : tint_color(panel, B_DARKEN_1_TINT));
	owner->DrawString(label, BPoint(x, baseline));
}

void
BTab::DrawTab(BView* owner, BRect frame, tab_position position, bool full)
{
	rgb_color panel = owner->ViewColor();
	bool front = position == B_TAB_FRONT;
	// Tabs behind stand a little lower and darker than the one in front.
	BRect shape = frame;
	if (!front)
		shape.top += 2;
	owner->SetHighColor(front ? panel : tint_color(panel, B_DARKEN_1_TINT));
	owner->FillRect(BRect(shape.left + 1, shape.top + 1, shape.right - 1, shape.bottom));
	owner->SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	owner->StrokeLine(BPoint(shape.left, shape.bottom), BPoint(shape.left, shape.top + 2));
	owner->StrokeLine(BPoint(shape.left + 2, shape.top), BPoint(shape.right - 2, shape.top));
	// A line with equal ends sets a single pixel; it joins the shortened side and top edges into a
	// bevelled corner.
	owner->StrokeLine(BPoint(shape.left + 1, shape.top + 1), BPoint(shape.left + 1, shape.top + 1));
	owner->SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
	owner->StrokeLine(BPoint(shape.right, shape.top + 2), BPoint(shape.right, shape.bottom));
	owner->StrokeLine(
		BPoint(shape.right - 1, shape.top + 1), BPoint(shape.right - 1, shape.top + 1));
	if (full)
		DrawLabel(owner, shape);
}
