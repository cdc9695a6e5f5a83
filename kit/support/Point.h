#ifndef _POINT_H
#define _POINT_H

// A point in a view's or the screen's coordinate space; a plain value carried by messages.

#include <SupportDefs.h>
#include <cstdio>

class BRect;

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint() :
		x(0),
		y(0)
	{
	}

	constexpr BPoint(float px, float py) :
		x(px),
		y(py)
	{
	}

	void
	Set(float px, float py)
	{
		x = px;
		y = py;
	}

	// Moves the point to the nearest place inside rect.
	void ConstrainTo(BRect rect);

	void
	PrintToStream() const
	{
		std::printf("BPoint(x:%.0f, y:%.0f)\n", x, y);
	}

	BPoint
	operator-() const
	{
		return BPoint(-x, -y);
	}

	BPoint
	operator+(const BPoint& other) const
	{
		return BPoint(x + other.x, y + other.y);
	}

	BPoint
	operator-(const BPoint& other) const
	{
		return BPoint(x - other.x, y - other.y);
	}

	BPoint&
	operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}

	BPoint&
	operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}

	bool
	operator==(const BPoint& other) const
	{
		return x == other.x && y == other.y;
	}

	bool
	operator!=(const BPoint& other) const
	{
		return !(*this == other);
	}
};

extern const BPoint B_ORIGIN;

#endif // _POINT_H
