/*
 * Derives a window's measures from a font and places controls with them. VeskLayout turns the
 * font's height into line height, spacing and inset, and sizes button rows by the buttons'
 * preferred sizes; VeskColumn hands out rows from top to bottom.
 */
#include "VeskLayout.h"

#include <Button.h>
#include <View.h>
#include <algorithm>
#include <cmath>

VeskLayout::VeskLayout(const BView* view)
{
	view->GetFont(&fFont);
	_Init();
}

VeskLayout::VeskLayout(const BFont& font) :
	fFont(font)
{
	_Init();
}

void
VeskLayout::_Init()
{
	font_height height;
	fFont.GetHeight(&height);
	fLineHeight = ceilf(height.ascent + height.descent + height.leading);
	// A line height of 15 gives 7.5, rounded up to 8.
	fSpacing = ceilf(fLineHeight / 2);
	fInset = fSpacing;
}

float
VeskLayout::TextWidth(const char* text) const
{
	return ceilf(fFont.StringWidth(text));
}

float
VeskLayout::LabelColumn(std::initializer_list<const char*> labels) const
{
	float widest = 0;
	for (const char* label : labels)
		widest = std::max(widest, TextWidth(label));
	return widest + fSpacing;
}

float
VeskLayout::PreferredWidth(BView* view)
{
	float width = 0, height = 0;
	view->GetPreferredSize(&width, &height);
	return width;
}

float
VeskLayout::PreferredHeight(BView* view)
{
	float width = 0, height = 0;
	view->GetPreferredSize(&width, &height);
	return height;
}

float
VeskLayout::ButtonsWidth(const std::vector<BButton*>& buttons) const
{
	float widest = 0;
	for (BButton* button : buttons)
		widest = std::max(widest, PreferredWidth(button));
	// Three buttons, the widest 80, with a spacing of 8 need 3 * 80 + 2 * 8 = 256. An empty row
	// needs 0.
	return buttons.size() * widest + (buttons.empty() ? 0 : (buttons.size() - 1) * fSpacing);
}

float
VeskLayout::ButtonsHeight(const std::vector<BButton*>& buttons) const
{
	float tallest = 0;
	for (BButton* button : buttons)
		tallest = std::max(tallest, PreferredHeight(button));
	return tallest;
}

float
VeskLayout::PlaceButtons(const std::vector<BButton*>& buttons, float right, float top) const
{
	float widest = 0;
	for (BButton* button : buttons)
		widest = std::max(widest, PreferredWidth(button));
	float height = ButtonsHeight(buttons);
	// With that row and right at 300, the buttons start at 44, 132 and 220.
	float left = right - ButtonsWidth(buttons);
	float x = left;
	for (BButton* button : buttons) {
		button->MoveTo(x, top);
		button->ResizeTo(widest - 1, height - 1);
		x += widest + fSpacing;
	}
	return right - left;
}

VeskColumn::VeskColumn(float left, float right, float top, float spacing) :
	fLeft(left),
	fRight(right),
	fTop(top),
	fBottom(top),
	fSpacing(spacing)
{
}

BRect
VeskColumn::Next(float height)
{
	// From top 10 with spacing 8, a height of 20 gives a row from 10 to 29 and moves the top to
	// 38.
	BRect row(fLeft, fTop, fRight, fTop + height - 1);
	fBottom = row.bottom;
	fTop += height + fSpacing;
	return row;
}

void
VeskColumn::Add(BView* view, float indent)
{
	BRect row = Next(VeskLayout::PreferredHeight(view));
	view->MoveTo(row.left + indent, row.top);
	view->ResizeTo(row.Width() - indent, row.Height());
}

void
VeskColumn::Skip(float height)
{
	// Bottom() is unaffected, so space skipped after the last row does not count.
	fTop += height;
}
