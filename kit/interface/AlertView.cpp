/*
 * Paints the background of an alert: a tinted stripe at the left and, over its edge, an icon built
 * from simple shapes and one bold character. The static measures depend on the type alone, so
 * BAlert can lay out its text and buttons with the same numbers that Draw uses. An empty alert has
 * neither stripe nor icon.
 */
#include "AlertView.h"

#include <Alert.h>
#include <Font.h>
#include <cmath>

namespace BPrivate {

static const float kStripeWidth = 30;
static const float kIconSize = 32;

AlertView::AlertView(BRect frame, int32 type) :
	BView(frame, "TopView", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE),
	fType(type)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

float
AlertView::StripeWidth(int32 type)
{
	return type == B_EMPTY_ALERT ? 0 : kStripeWidth;
}

float
AlertView::TextLeft(int32 type)
{
	// With an icon the text starts at 30 + 32 - 2 = 60, clear of the icon's right edge at 35.
	return type == B_EMPTY_ALERT ? 10 : kStripeWidth + kIconSize - 2;
}

void
AlertView::Draw(BRect)
{
	if (fType == B_EMPTY_ALERT)
		return;
	BRect bounds = Bounds();
	SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
	FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripeWidth - 1, bounds.bottom));
	// The rectangle runs from 4 to 35 across and 6 to 37 down, 32 pixels each way with both edges
	// counted. The stripe ends at 29, so the icon overhangs it.
	_DrawIcon(BRect(18 - kIconSize / 2 + 2, 6, 18 + kIconSize / 2 + 1, 6 + kIconSize - 1));
}

void
AlertView::_DrawIcon(BRect rect)
{
	const rgb_color black = { 0, 0, 0, 255 };
	const rgb_color white = { 255, 255, 255, 255 };
	BFont font(be_bold_font);
	font.SetSize(20);
	SetFont(&font);
	font_height height;
	font.GetHeight(&height);
	BPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	const char* glyph = "i";
	rgb_color glyphColor = white;

	switch (fType) {
		case B_INFO_ALERT:
			SetHighColor(60, 100, 200);
			FillEllipse(rect);
			break;
		case B_IDEA_ALERT:
			SetHighColor(255, 220, 40);
			FillEllipse(rect.InsetByCopy(2, 0));
			glyph = "?";
			glyphColor = black;
			break;
		case B_WARNING_ALERT: {
			BPoint points[3] = { BPoint(centre.x, rect.top), rect.RightBottom(),
				rect.LeftBottom() };
			SetHighColor(250, 200, 0);
			FillPolygon(points, 3);
			SetHighColor(black);
			StrokePolygon(points, 3);
			glyph = "!";
			glyphColor = black;
			// The triangle is widest at its base, so the mark sits below the middle.
			centre.y += 4;
			break;
		}
		case B_STOP_ALERT: {
			// An octagon, as a stop sign.
			float cut = floorf(rect.Width() * 0.29f);
			BPoint points[8] = { BPoint(rect.left + cut, rect.top),
				BPoint(rect.right - cut, rect.top), BPoint(rect.right, rect.top + cut),
				BPoint(rect.right, rect.bottom - cut), BPoint(rect.right - cut, rect.bottom),
				BPoint(rect.left + cut, rect.bottom), BPoint(rect.left, rect.bottom - cut),
				BPoint(rect.left, rect.top + cut) };
			SetHighColor(200, 30, 30);
			FillPolygon(points, 8);
			glyph = "X";
			break;
		}
		default:
			return;
	}
	SetHighColor(glyphColor);
	// Over mode leaves the shape visible around the character; copy mode is put back for later
	// drawing.
	SetDrawingMode(B_OP_OVER);
	float width = StringWidth(glyph);
	DrawString(glyph,
		BPoint(floorf(centre.x - width / 2 + 1),
			floorf(centre.y + (height.ascent - height.descent) / 2)));
	SetDrawingMode(B_OP_COPY);
	SetFont(be_plain_font);
}

} // namespace BPrivate
