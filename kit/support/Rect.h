/*
 * Keeps a rectangle as four independent float edges and derives size, validity and overlap from
 * them. Setters and arithmetic neither reorder nor check the edges, so a rect can become invalid
 * on the way. The Self variants change the rect and return it for chaining, the Copy variants work
 * on a copy, and both rest on InsetBy, OffsetBy and OffsetTo. BPoint::ConstrainTo is defined here
 * because it needs the complete BRect, which Point.h only forward-declares.
 */
#ifndef _RECT_H
#define _RECT_H

// A rectangle given by its edges. Edges are inclusive, as in the platform's pixel model: a rect
// from 0 to 9 is ten pixels wide although Width() says 9.

#include <Point.h>
#include <SupportDefs.h>
#include <algorithm>
#include <cstdio>

class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// The default rect is invalid (right < left), so "nothing yet" is distinguishable.
	constexpr BRect() :
		left(0),
		top(0),
		right(-1),
		bottom(-1)
	{
	}

	constexpr BRect(float l, float t, float r, float b) :
		left(l),
		top(t),
		right(r),
		bottom(b)
	{
	}

	constexpr BRect(BPoint leftTop, BPoint rightBottom) :
		left(leftTop.x),
		top(leftTop.y),
		right(rightBottom.x),
		bottom(rightBottom.y)
	{
	}

	// width and height are measured as Width() and Height() do: left 0 with width 9 gives right 9,
	// which covers ten pixels.
	constexpr BRect(BPoint leftTop, float width, float height) :
		left(leftTop.x),
		top(leftTop.y),
		right(leftTop.x + width),
		bottom(leftTop.y + height)
	{
	}

	void
	Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	BPoint
	LeftTop() const
	{
		return BPoint(left, top);
	}

	BPoint
	RightBottom() const
	{
		return BPoint(right, bottom);
	}

	BPoint
	LeftBottom() const
	{
		return BPoint(left, bottom);
	}

	BPoint
	RightTop() const
	{
		return BPoint(right, top);
	}

	// Moves one corner while the opposite one stays, so the size changes; OffsetTo moves the whole
	// rect instead.
	void
	SetLeftTop(BPoint point)
	{
		left = point.x;
		top = point.y;
	}

	void
	SetRightBottom(BPoint point)
	{
		right = point.x;
		bottom = point.y;
	}

	void
	SetLeftBottom(BPoint point)
	{
		left = point.x;
		bottom = point.y;
	}

	void
	SetRightTop(BPoint point)
	{
		right = point.x;
		top = point.y;
	}

	float
	Width() const
	{
		return right - left;
	}

	float
	Height() const
	{
		return bottom - top;
	}

	// The cast drops the fraction: edges 0 and 9.8 give 9. The pixel count is one more than this.
	int32
	IntegerWidth() const
	{
		return static_cast<int32>(right - left);
	}

	int32
	IntegerHeight() const
	{
		return static_cast<int32>(bottom - top);
	}

	BPoint
	Size() const
	{
		return BPoint(Width(), Height());
	}

	// Equal edges are valid: a rect from 5 to 5 has Width() 0 but covers one pixel.
	bool
	IsValid() const
	{
		return left <= right && top <= bottom;
	}

	// Both sides move, so the width shrinks by twice dx: 0 to 9 inset by 2 becomes 2 to 7. Inset
	// by 5 it becomes 5 to 4, which is invalid. Negative values grow the rect.
	void
	InsetBy(float dx, float dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
	}

	void
	InsetBy(BPoint delta)
	{
		InsetBy(delta.x, delta.y);
	}

	void
	OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}

	void
	OffsetBy(BPoint delta)
	{
		OffsetBy(delta.x, delta.y);
	}

	void
	OffsetTo(float x, float y)
	{
		// The far edges go first because they need the old left and top. Moving 10 to 19 to x 3
		// adds -7 to right, giving 3 to 12 with the width still 9.
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
	}

	void
	OffsetTo(BPoint point)
	{
		OffsetTo(point.x, point.y);
	}

	BRect&
	InsetBySelf(float dx, float dy)
	{
		InsetBy(dx, dy);
		return *this;
	}

	BRect&
	OffsetBySelf(float dx, float dy)
	{
		OffsetBy(dx, dy);
		return *this;
	}

	BRect&
	OffsetToSelf(float x, float y)
	{
		OffsetTo(x, y);
		return *this;
	}

	BRect
	InsetByCopy(float dx, float dy) const
	{
		BRect copy(*this);
		copy.InsetBy(dx, dy);
		return copy;
	}

	BRect
	OffsetByCopy(float dx, float dy) const
	{
		BRect copy(*this);
		copy.OffsetBy(dx, dy);
		return copy;
	}

	BRect
	OffsetToCopy(float x, float y) const
	{
		BRect copy(*this);
		copy.OffsetTo(x, y);
		return copy;
	}

	BRect
	OffsetToCopy(BPoint point) const
	{
		return OffsetToCopy(point.x, point.y);
	}

	bool
	Contains(BPoint point) const
	{
		// Points on the right and bottom edges count as inside, in keeping with inclusive edges.
		return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
	}

	bool
	Contains(BRect rect) const
	{
		return rect.left >= left && rect.right <= right && rect.top >= top && rect.bottom <= bottom;
	}

	bool
	Intersects(BRect rect) const
	{
		if (!IsValid() || !rect.IsValid())
			return false;
		// Sharing an edge is enough: 0 to 9 meets 9 to 20, but not 10 to 20.
		return !(rect.left > right || rect.right < left || rect.top > bottom || rect.bottom < top);
	}

	// Intersection; invalid when the two do not overlap.
	BRect
	operator&(BRect other) const
	{
		// For 0 to 9 and 20 to 29 this gives left 20 and right 9, which IsValid() reports as no
		// overlap.
		return BRect(std::max(left, other.left), std::max(top, other.top),
			std::min(right, other.right), std::min(bottom, other.bottom));
	}

	// Smallest rect holding both.
	BRect
	operator|(BRect other) const
	{
		// The edges are combined without a validity check, so start a running union from a real
		// rect: the default one would pull in its 0 and -1 edges.
		return BRect(std::min(left, other.left), std::min(top, other.top),
			std::max(right, other.right), std::max(bottom, other.bottom));
	}

	bool
	operator==(BRect other) const
	{
		return left == other.left && top == other.top && right == other.right
			&& bottom == other.bottom;
	}

	bool
	operator!=(BRect other) const
	{
		return !(*this == other);
	}

	void
	PrintToStream() const
	{
		std::printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
	}
};

inline void
BPoint::ConstrainTo(BRect rect)
{
	// Clamps to the far edge first, then the near one: in 0 to 9, 15 becomes 9 and -3 becomes 0.
	// If the rect is invalid, left and top win.
	x = std::max(std::min(x, rect.right), rect.left);
	y = std::max(std::min(y, rect.bottom), rect.top);
}

#endif // _RECT_H
