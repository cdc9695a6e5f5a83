#ifndef VESK_LAYOUT_H
#define VESK_LAYOUT_H

// Placing a window's controls from its font rather than from fixed rectangles: the sizes come
// from StringWidth and GetFontHeight (through the controls' own preferred sizes), so a window
// fits its text at any font size. A window builds its controls with empty frames, then places
// them in rows down a column, and takes the column's size as its own and as its minimum.

#include <Font.h>
#include <Rect.h>
#include <initializer_list>
#include <vector>

class BButton;
class BView;

class VeskLayout {
public:
	// The measures of this view's font, or of a font.
	explicit VeskLayout(const BView* view);
	explicit VeskLayout(const BFont& font);

	float
	LineHeight() const
	{
		return fLineHeight;
	}

	// Between two controls, and from the window's edge.
	float
	Spacing() const
	{
		return fSpacing;
	}

	float
	Inset() const
	{
		return fInset;
	}

	float TextWidth(const char* text) const;
	// A label column wide enough for the widest of them and a gap.
	float LabelColumn(std::initializer_list<const char*> labels) const;

	static float PreferredWidth(BView* view);
	static float PreferredHeight(BView* view);

	// Buttons side by side, each as wide as the widest's preferred width, their right edge at
	// right and their top at top; returns the row's width.
	float PlaceButtons(const std::vector<BButton*>& buttons, float right, float top) const;
	// The width such a row needs.
	float ButtonsWidth(const std::vector<BButton*>& buttons) const;
	float ButtonsHeight(const std::vector<BButton*>& buttons) const;

private:
	void _Init();

	BFont fFont;
	float fLineHeight;
	float fSpacing;
	float fInset;
};

// Rows down a column from top, between left and right: each Next gives a row of that height
// and moves past it and a gap.
class VeskColumn {
public:
	VeskColumn(float left, float right, float top, float spacing);

	BRect Next(float height);
	// Places the view in the next row at its preferred height.
	void Add(BView* view, float indent = 0);
	void Skip(float height);

	// The bottom of the last row.
	float
	Bottom() const
	{
		return fBottom;
	}

private:
	float fLeft;
	float fRight;
	float fTop;
	float fBottom;
	float fSpacing;
};

#endif // VESK_LAYOUT_H
