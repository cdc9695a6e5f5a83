/*
 * Draws and measures a list row holding one line of text. Update() works out the row's size and
 * baseline from the font, and DrawItem() relies on that baseline, so Update() has to run first.
 */
#include "StringItem.h"

#include <Font.h>
#include <InterfaceDefs.h>
#include <View.h>
#include <cmath>

namespace {

const float kTextInset = 4;

} // namespace

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded) :
	BListItem(outlineLevel, expanded),
	fText(text != nullptr ? text : ""),
	fBaselineOffset(0)
{
}

BStringItem::~BStringItem()
{
}

void
BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	rgb_color background = owner->ViewColor();
	// Without a selection or a complete redraw the background is left alone and only the text is
	// drawn over it.
	if (IsSelected() || complete) {
		rgb_color fill =
			IsSelected() ? tint_color(background, B_HIGHLIGHT_BACKGROUND_TINT) : background;
		owner->SetLowColor(fill);
		owner->SetHighColor(fill);
		owner->FillRect(frame);
	}
	owner->SetLowColor(background);
	owner->SetHighColor(IsEnabled() ? ui_color(B_DOCUMENT_TEXT_COLOR)
									: tint_color(background, B_DISABLED_LABEL_TINT));
	owner->DrawString(fText.c_str(), BPoint(frame.left + kTextInset, frame.top + fBaselineOffset));
	owner->SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
}

void
BStringItem::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
}

const char*
BStringItem::Text() const
{
	return fText.c_str();
}

void
BStringItem::Update(BView*, const BFont* font)
{
	font_height height;
	font->GetHeight(&height);
	// The inset is counted on both sides of the text.
	SetWidth(font->StringWidth(fText.c_str()) + 2 * kTextInset);
	// With ascent 9.3, descent 2.6 and leading 1, the baseline is 2 + 10 = 12 and the height 10 +
	// 3 + 1 + 4 = 18.
	fBaselineOffset = 2 + ceilf(height.ascent + height.leading / 2);
	SetHeight(ceilf(height.ascent) + ceilf(height.descent) + ceilf(height.leading) + 4);
}
