/*
 * Draws a labelled frame around the views placed inside it. Draw clears the whole view, strokes
 * the border and then sets the label over the top edge, so that order matters. Label and border
 * setters only store the value and invalidate; the look is worked out afresh from the bounds and
 * the font on the next Draw.
 */
#include "Box.h"

#include <Font.h>
#include <cmath>

// Drawing and frame events are switched on whatever flags the caller passes, since Draw and
// FrameResized depend on them.
BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border) :
	BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
	fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetFont(be_bold_font);
}

BBox::~BBox()
{
}

void
BBox::AttachedToWindow()
{
	// Takes the parent's colour, so the cleared background and the gap behind the label blend into
	// it.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

void
BBox::Draw(BRect)
{
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	FillRect(bounds, B_SOLID_LOW);

	font_height height;
	GetFontHeight(&height);
	float labelHeight = ceilf(height.ascent + height.descent);
	BRect frame = bounds;
	// The top edge runs through the middle of the label: a label 15 high puts it at 7.
	if (!fLabel.empty())
		frame.top = floorf(bounds.top + labelHeight / 2);

	rgb_color panel = ViewColor();
	switch (fBorder) {
		case B_FANCY_BORDER:
			// Etched: a shadow line with a highlight line just inside it.
			SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
			// Stops one pixel short at the right and bottom, where the outer highlight lines go.
			StrokeRect(BRect(frame.left, frame.top, frame.right - 1, frame.bottom - 1));
			SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
			StrokeLine(
				BPoint(frame.left + 1, frame.top + 1), BPoint(frame.right - 2, frame.top + 1));
			StrokeLine(
				BPoint(frame.left + 1, frame.top + 1), BPoint(frame.left + 1, frame.bottom - 2));
			StrokeLine(frame.RightTop(), frame.RightBottom());
			StrokeLine(frame.LeftBottom(), frame.RightBottom());
			break;
		case B_PLAIN_BORDER:
			SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
			StrokeRect(frame);
			break;
		case B_NO_BORDER:
			break;
	}

	if (!fLabel.empty()) {
		float width = StringWidth(fLabel.c_str());
		BRect gap(
			bounds.left + 6, bounds.top, bounds.left + 6 + width + 5, bounds.top + labelHeight);
		// Wipes the border behind the label. For text 40 wide the gap runs from 6 to 51 and the
		// text starts at 9.
		FillRect(gap, B_SOLID_LOW);
		SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
		DrawString(fLabel.c_str(), BPoint(gap.left + 3, bounds.top + ceilf(height.ascent)));
	}
}

void
BBox::FrameResized(float width, float height)
{
	// The border is drawn from the bounds, so a new size redraws all of it.
	Invalidate();
	BView::FrameResized(width, height);
}

void
BBox::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	if (width != nullptr)
		*width = fLabel.empty() ? 6 : ceilf(StringWidth(fLabel.c_str())) + 16;
	if (height != nullptr)
		*height = fLabel.empty() ? 6 : ceilf(fontHeight.ascent + fontHeight.descent) + 6;
}

void
BBox::SetLabel(const char* label)
{
	// Null clears the label, and Label() then returns null.
	fLabel = label != nullptr ? label : "";
	Invalidate();
}

void
BBox::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}
