/*
 * Shows one line of text, placed by its alignment and drawn over a fill in the parent's colour.
 * Changes to the text or alignment trigger a redraw but never resize the view.
 */
#include "StringView.h"

#include <cmath>

BStringView::BStringView(
	BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags | B_WILL_DRAW),
	fText(text != nullptr ? text : ""),
	fAlignment(B_ALIGN_LEFT)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

BStringView::~BStringView()
{
}

void
BStringView::AttachedToWindow()
{
	// The parent's colour is known only once attached, so the panel colour from the constructor
	// serves until then.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

void
BStringView::Draw(BRect)
{
	BRect bounds = Bounds();
	rgb_color high = HighColor();
	SetLowColor(ViewColor());
	FillRect(bounds, B_SOLID_LOW);
	SetHighColor(high);

	font_height height;
	GetFontHeight(&height);
	float width = StringWidth(fText.c_str());
	float x = bounds.left;
	if (fAlignment == B_ALIGN_RIGHT)
		x = bounds.right - width;
	else if (fAlignment == B_ALIGN_CENTER)
		x = floorf(bounds.left + (bounds.Width() + 1 - width) / 2);
	// The baseline is raised by the rounded descent, so that letters reaching below it stay inside
	// the view.
	DrawString(fText.c_str(), BPoint(x, bounds.bottom - ceilf(height.descent)));
}

void
BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	if (width != nullptr)
		*width = ceilf(StringWidth(fText.c_str()));
	if (height != nullptr)
		*height = ceilf(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
}

void
BStringView::SetText(const char* text)
{
	// A null text counts as empty, and setting the same text again causes no redraw.
	std::string newText = text != nullptr ? text : "";
	if (newText == fText)
		return;
	fText = newText;
	Invalidate();
}

void
BStringView::SetAlignment(alignment align)
{
	if (align == fAlignment)
		return;
	fAlignment = align;
	Invalidate();
}
