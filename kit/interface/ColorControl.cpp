/*
 * Lays out, draws and tracks a colour picker whose colour lives only in BControl's packed value.
 * The rectangles are worked out afresh from fLayout and fCellSize, and drawing, hit testing and
 * picking share them, so a change to one moves all three. Mouse and arrow keys both arrive at a
 * colour, pass it to SetValue() and invoke only if the value changed. fTracking holds the part a
 * press began on until the button is released.
 */
#include "ColorControl.h"

#include <Window.h>
#include <algorithm>
#include <cmath>

namespace {

const float kGap = 6;
const float kRampLength = 128;

// A red of 128 or more makes the packed value negative, so it is shifted as unsigned. The value
// 0xff800000 gives 255 at shift 24, 128 at 16 and 0 at 8.
uint8
component(int32 value, int shift)
{
	return static_cast<uint8>((static_cast<uint32>(value) >> shift) & 0xff);
}

} // namespace

BColorControl::BColorControl(BPoint leftTop, color_control_layout layout, float cellSize,
	const char* name, BMessage* message, bool) :
	BControl(BRect(leftTop, leftTop), name, nullptr, message, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE),
	fLayout(layout),
	fCellSize(std::max(1.0f, roundf(cellSize))),
	fTracking(kNone)
{
	// Needs fLayout and fCellSize already set, as the preferred size is computed from them.
	ResizeToPreferred();
}

BColorControl::~BColorControl()
{
}

void
BColorControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
}

// #pragma mark - geometry


int32
BColorControl::_Columns() const
{
	return static_cast<int32>(fLayout);
}

int32
BColorControl::_Rows() const
{
	// Each layout value divides 256 evenly, so no row is partly filled: 32 columns give 8 rows.
	return 256 / _Columns();
}

BRect
BColorControl::_CellsRect() const
{
	// A BRect includes both its edges. With 16 columns of 8 pixels the right edge is 129, which
	// covers 130 pixels: 128 of cells and one of frame on each side.
	return BRect(0, 0, _Columns() * fCellSize + 1, _Rows() * fCellSize + 1);
}

BRect
BColorControl::_CellRect(int32 index) const
{
	// In a 16-column grid with 8-pixel cells, index 17 is column 1, row 1, and spans 9 to 16 both
	// ways.
	float left = 1 + (index % _Columns()) * fCellSize;
	float top = 1 + (index / _Columns()) * fCellSize;
	return BRect(left, top, left + fCellSize - 1, top + fCellSize - 1);
}

// The three ramps share the grid's height, one under the other.
BRect
BColorControl::_RampRect(Part ramp) const
{
	BRect cells = _CellsRect();
	// Two gaps of 2 pixels come off before the division. A grid 130 pixels high gives ramps of 126
	// / 3 = 42, with tops at 0, 44 and 88. The tops rely on kRed, kGreen and kBlue being
	// consecutive.
	float height = floorf((cells.Height() + 1 - 2 * 2) / 3);
	float top = cells.top + (ramp - kRed) * (height + 2);
	float left = cells.right + kGap;
	return BRect(left, top, left + kRampLength + 1, top + height - 1);
}

BRect
BColorControl::_SwatchRect() const
{
	BRect cells = _CellsRect();
	float left = _RampRect(kRed).right + kGap;
	// As wide as the grid is high, which makes the swatch square.
	return BRect(left, cells.top, left + cells.Height(), cells.bottom);
}

void
BColorControl::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = _SwatchRect().right;
	if (height != nullptr)
		*height = _CellsRect().bottom;
}

BColorControl::Part
BColorControl::_PartAt(BPoint where) const
{
	// The grid's frame is left out, so a press on it starts nothing. A ramp's frame does count,
	// and _Pick() clamps it to the nearest end.
	if (_CellsRect().InsetByCopy(1, 1).Contains(where))
		return kCells;
	for (Part ramp : { kRed, kGreen, kBlue }) {
		if (_RampRect(ramp).Contains(where))
			return ramp;
	}
	return kNone;
}

rgb_color
BColorControl::_CellColor(int32 index)
{
	rgb_color color = system_colors()->color_list[index];
	// The palette's transparent entry shows as white.
	if (color == B_TRANSPARENT_COLOR)
		return rgb_color { 255, 255, 255, 255 };
	color.alpha = 255;
	return color;
}

// #pragma mark - value


void
BColorControl::SetValue(int32 value)
{
	BControl::SetValue(value);
}

void
BColorControl::SetValue(rgb_color color)
{
	// The low byte stays 0: alpha is dropped, and colours that differ only in alpha give the same
	// value.
	SetValue(static_cast<int32>(
		(uint32(color.red) << 24) | (uint32(color.green) << 16) | (uint32(color.blue) << 8)));
}

rgb_color
BColorControl::ValueAsColor()
{
	int32 value = Value();
	return rgb_color { component(value, 24), component(value, 16), component(value, 8), 255 };
}

void
BColorControl::SetCellSize(float size)
{
	// Whole pixels keep the cells aligned, and the minimum of 1 keeps _Pick() from dividing by
	// zero.
	fCellSize = std::max(1.0f, roundf(size));
	ResizeToPreferred();
	Invalidate();
}

float
BColorControl::CellSize() const
{
	return fCellSize;
}

void
BColorControl::SetLayout(color_control_layout layout)
{
	fLayout = layout;
	ResizeToPreferred();
	Invalidate();
}

color_control_layout
BColorControl::Layout() const
{
	return fLayout;
}

// #pragma mark - input


void
BColorControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	// The part is fixed at the press, so a drag that strays off a ramp goes on setting that ramp.
	fTracking = _PartAt(where);
	if (fTracking == kNone)
		return;
	SetTracking(true);
	// Pointer events then arrive from outside the view too, so a release there still ends the
	// tracking.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	_Pick(fTracking, where);
}

void
BColorControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fTracking == kNone)
		return;
	_Pick(fTracking, where);
}

void
BColorControl::MouseUp(BPoint)
{
	fTracking = kNone;
	SetTracking(false);
}

void
BColorControl::_Pick(Part part, BPoint where)
{
	// Starting from the current colour lets a ramp replace one component and keep the other two.
	rgb_color color = ValueAsColor();
	if (part == kCells) {
		// A drag may leave the grid, so column and row are held to its edge cells. With 8-pixel
		// cells, x = 20 gives floor(19 / 8), column 2.
		int32 column =
			std::clamp(int32(floorf((where.x - 1) / fCellSize)), int32(0), _Columns() - 1);
		int32 row = std::clamp(int32(floorf((where.y - 1) / fCellSize)), int32(0), _Rows() - 1);
		color = _CellColor(row * _Columns() + column);
	} else {
		BRect ramp = _RampRect(part);
		// The ramp has 128 columns inside its frame, so dividing by 127 makes the first one level
		// 0 and the last one 255.
		float along = std::clamp((where.x - ramp.left - 1) / (kRampLength - 1), 0.0f, 1.0f);
		uint8 level = static_cast<uint8>(lroundf(along * 255));
		if (part == kRed)
			color.red = level;
		else if (part == kGreen)
			color.green = level;
		else
			color.blue = level;
	}
	// Moving within one cell or level yields the same value again, and the comparison keeps that
	// from sending repeated messages.
	int32 before = Value();
	SetValue(color);
	if (Value() != before)
		Invoke();
}

// #pragma mark - drawing


void
BColorControl::Draw(BRect updateRect)
{
	rgb_color panel = ViewColor();
	BRect cells = _CellsRect();
	int32 value = Value();
	if (updateRect.Intersects(cells)) {
		SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
		StrokeRect(cells);
		for (int32 i = 0; i < 256; i++) {
			BRect cell = _CellRect(i);
			if (!cell.Intersects(updateRect))
				continue;
			rgb_color color = _CellColor(i);
			SetHighColor(IsEnabled() ? color : tint_color(color, B_LIGHTEN_1_TINT));
			FillRect(cell);
		}
		// A cell under 3 pixels has no room for the two nested frames and is left unmarked.
		int32 marked = _CellOf(value);
		// The cell holding the value, if one does, is framed.
		if (marked >= 0 && fCellSize >= 3) {
			BRect cell = _CellRect(marked);
			SetHighColor(0, 0, 0);
			StrokeRect(cell);
			SetHighColor(255, 255, 255);
			StrokeRect(cell.InsetByCopy(1, 1));
		}
	}
	// Unlike the cells, the ramps and the swatch are drawn whatever updateRect covers.
	for (Part ramp : { kRed, kGreen, kBlue })
		_DrawRamp(ramp);

	// The swatch's frame shows the keyboard focus.
	BRect swatch = _SwatchRect();
	bool focused = IsFocus() && IsEnabled() && (Window() == nullptr || Window()->IsActive());
	SetHighColor(
		focused ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : tint_color(panel, B_DARKEN_3_TINT));
	StrokeRect(swatch);
	SetHighColor(ValueAsColor());
	FillRect(swatch.InsetByCopy(1, 1));
}

void
BColorControl::KeyDown(const char* bytes, int32 numBytes)
{
	int32 step = 0;
	if (numBytes == 1) {
		switch (bytes[0]) {
			case B_LEFT_ARROW:
				step = -1;
				break;
			case B_RIGHT_ARROW:
				step = 1;
				break;
			case B_UP_ARROW:
				step = -_Columns();
				break;
			case B_DOWN_ARROW:
				step = _Columns();
				break;
			default:
				break;
		}
	}
	// Keys not handled here, and all keys while disabled, go to the base class.
	if (step == 0 || !IsEnabled()) {
		BControl::KeyDown(bytes, numBytes);
		return;
	}
	// From the cell holding the value (the first when none does) to its neighbour.
	int32 cell = _CellOf(Value());
	// The clamp covers the whole grid, not the row. With 16 columns, right from cell 15 goes on to
	// 16, and down from 250 stops at 255.
	int32 next = cell < 0 ? 0 : std::clamp(cell + step, int32(0), int32(255));
	int32 before = Value();
	SetValue(_CellColor(next));
	if (Value() != before)
		Invoke();
}

int32
BColorControl::_CellOf(int32 value)
{
	for (int32 i = 0; i < 256; i++) {
		rgb_color color = _CellColor(i);
		if (color.red == component(value, 24) && color.green == component(value, 16)
			&& color.blue == component(value, 8))
			return i;
	}
	return -1;
}

void
BColorControl::_DrawRamp(Part ramp)
{
	BRect rect = _RampRect(ramp);
	SetHighColor(tint_color(ViewColor(), B_DARKEN_3_TINT));
	StrokeRect(rect);
	int shift = ramp == kRed ? 24 : ramp == kGreen ? 16 : 8;
	for (int32 i = 0; i < kRampLength; i++) {
		// Stretches columns 0 to 127 over levels 0 to 255, dropping the fraction: column 64 gives
		// 128.
		uint8 level = static_cast<uint8>(i * 255 / (kRampLength - 1));
		rgb_color color = { 0, 0, 0, 255 };
		if (ramp == kRed)
			color.red = level;
		else if (ramp == kGreen)
			color.green = level;
		else
			color.blue = level;
		SetHighColor(IsEnabled() ? color : tint_color(color, B_LIGHTEN_1_TINT));
		float x = rect.left + 1 + i;
		StrokeLine(BPoint(x, rect.top + 1), BPoint(x, rect.bottom - 1));
	}
	// A mark at the component's level: white over the dark end, black over the bright one.
	uint8 level = component(Value(), shift);
	// Reverses the mapping in _Pick(), so the mark appears where the pointer picked. Level 128
	// gives 63.75, rounded to column 64.
	float x = rect.left + 1 + roundf(level * (kRampLength - 1) / 255.0f);
	SetHighColor(level < 128 ? rgb_color { 255, 255, 255, 255 } : rgb_color { 0, 0, 0, 255 });
	StrokeLine(BPoint(x, rect.top + 1), BPoint(x, rect.bottom - 1));
}
