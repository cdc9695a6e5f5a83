#ifndef _COLOR_CONTROL_H
#define _COLOR_CONTROL_H

// A colour picker: a grid of the system's 256 colours, then a red, a green and a blue ramp and a
// swatch of the colour picked. A click on a cell takes its colour; a click on a ramp sets that
// component. The value is the colour packed as red << 24 | green << 16 | blue << 8; every change
// made by the user sends the control's message at once, also while the pointer drags.

#include <Control.h>

enum color_control_layout {
	B_CELLS_4x64 = 4,
	B_CELLS_8x32 = 8,
	B_CELLS_16x16 = 16,
	B_CELLS_32x8 = 32,
	B_CELLS_64x4 = 64
};

class BColorControl : public BControl {
public:
	// The layout counts the grid's columns; offscreen drawing is not needed here and ignored.
	BColorControl(BPoint leftTop, color_control_layout layout, float cellSize, const char* name,
		BMessage* message = nullptr, bool useOffscreen = false);
	virtual ~BColorControl();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	// The arrows move to the next cell of the grid, picking its colour.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void GetPreferredSize(float* width, float* height);

	virtual void SetValue(int32 value);

	void
	SetValue(uint32 value)
	{
		SetValue(static_cast<int32>(value));
	}

	void SetValue(rgb_color color);
	// The value as a colour, always opaque.
	rgb_color ValueAsColor();

	virtual void SetCellSize(float size);
	float CellSize() const;
	virtual void SetLayout(color_control_layout layout);
	color_control_layout Layout() const;

private:
	enum Part { kNone = -1, kCells = 0, kRed, kGreen, kBlue };

	int32 _Columns() const;
	int32 _Rows() const;
	BRect _CellsRect() const;
	BRect _CellRect(int32 index) const;
	BRect _RampRect(Part ramp) const;
	BRect _SwatchRect() const;
	Part _PartAt(BPoint where) const;
	static rgb_color _CellColor(int32 index);
	// The first cell of the value's colour; -1 when none has it.
	static int32 _CellOf(int32 value);
	void _Pick(Part part, BPoint where);
	void _DrawRamp(Part ramp);

	color_control_layout fLayout;
	float fCellSize;
	Part fTracking;
};

#endif // _COLOR_CONTROL_H
