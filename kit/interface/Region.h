/*
 * Declares a pixel area that can be copied freely, since its whole state is one vector of rects.
 */
#ifndef _REGION_H
#define _REGION_H

// A set of pixels as disjoint rects with integral, inclusive edges.

#include <Rect.h>
#include <vector>

class BRegion {
public:
	BRegion();
	BRegion(BRect rect);
	BRegion(const BRegion& region) = default;
	BRegion& operator=(const BRegion& region) = default;

	void Set(BRect rect);
	void MakeEmpty();

	void Include(BRect rect);
	void Include(const BRegion* region);
	void Exclude(BRect rect);
	void Exclude(const BRegion* region);
	void IntersectWith(BRect rect);
	void IntersectWith(const BRegion* region);
	void OffsetBy(float dx, float dy);

	BRect Frame() const;
	int32 CountRects() const;
	BRect RectAt(int32 index) const;
	bool Contains(BPoint point) const;
	bool Intersects(BRect rect) const;

	bool
	IsEmpty() const
	{
		return fRects.empty();
	}

	// The pointer covers CountRects() entries and holds only until the region is next changed.
	const BRect*
	Rects() const
	{
		return fRects.data();
	}

	void PrintToStream() const;

private:
	// Pieces are not merged, so two regions covering the same pixels may hold different rects in a
	// different order.
	std::vector<BRect> fRects;
};

#endif // _REGION_H
