/*
 * Keeps an area of pixels as a list of rects that do not overlap, and does set arithmetic on it.
 * Rects passed in are first rounded outward to whole pixels; adding and removing then both rest on
 * subtract(), which splits a rect around a hole. The operations on another region work rect by
 * rect or pair by pair. Queries scan the list, so their cost grows with the number of pieces.
 */
#include "Region.h"

#include <cmath>
#include <cstdio>

namespace {

// Regions hold whole pixels: edges are rounded so adjacent rects meet without gaps.
BRect
integral(BRect rect)
{
	// Rounds outward, so a partly covered pixel counts as covered: 0.5 to 9.2 becomes 0 to 10.
	return BRect(
		std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right), std::ceil(rect.bottom));
}

// rect minus cut, as up to four disjoint rects.
void
subtract(BRect rect, BRect cut, std::vector<BRect>& out)
{
	// Edges are inclusive, so neighbours start one pixel off the cut. Taking (3,3,5,5) from
	// (0,0,9,9) gives (0,0,9,2), (0,6,9,9), (0,3,2,5) and (6,3,9,5): 91 of 100 pixels.
	if (!rect.Intersects(cut)) {
		out.push_back(rect);
		return;
	}
	if (cut.top > rect.top)
		out.push_back(BRect(rect.left, rect.top, rect.right, cut.top - 1));
	if (cut.bottom < rect.bottom)
		out.push_back(BRect(rect.left, cut.bottom + 1, rect.right, rect.bottom));
	// The side pieces span only the rows shared with the cut; the full-width strips already hold
	// the others.
	float top = std::max(rect.top, cut.top);
	float bottom = std::min(rect.bottom, cut.bottom);
	if (cut.left > rect.left)
		out.push_back(BRect(rect.left, top, cut.left - 1, bottom));
	if (cut.right < rect.right)
		out.push_back(BRect(cut.right + 1, top, rect.right, bottom));
}

} // namespace

BRegion::BRegion()
{
}

BRegion::BRegion(BRect rect)
{
	Set(rect);
}

void
BRegion::Set(BRect rect)
{
	fRects.clear();
	Include(rect);
}

void
BRegion::MakeEmpty()
{
	fRects.clear();
}

void
BRegion::Include(BRect rect)
{
	rect = integral(rect);
	if (!rect.IsValid())
		return;
	// Keep the rects disjoint: add only the parts not covered yet.
	std::vector<BRect> pieces { rect };
	// With (0,0,9,9) held, adding (5,5,14,14) stores only (5,10,14,14) and (10,5,14,9).
	for (const BRect& existing : fRects) {
		if (!existing.Intersects(rect))
			continue;
		std::vector<BRect> remaining;
		for (const BRect& piece : pieces)
			subtract(piece, existing, remaining);
		pieces.swap(remaining);
		if (pieces.empty())
			return;
	}
	fRects.insert(fRects.end(), pieces.begin(), pieces.end());
}

void
BRegion::Include(const BRegion* region)
{
	// Adding a region to itself changes nothing, and the loop would otherwise append to the vector
	// it walks.
	if (region == nullptr || region == this)
		return;
	for (const BRect& rect : region->fRects)
		Include(rect);
}

void
BRegion::Exclude(BRect rect)
{
	rect = integral(rect);
	if (!rect.IsValid())
		return;
	std::vector<BRect> result;
	for (const BRect& existing : fRects)
		subtract(existing, rect, result);
	fRects.swap(result);
}

void
BRegion::Exclude(const BRegion* region)
{
	if (region == nullptr)
		return;
	// Handled apart because Exclude(rect) replaces fRects, the very list the loop below would be
	// reading.
	if (region == this) {
		MakeEmpty();
		return;
	}
	for (const BRect& rect : region->fRects)
		Exclude(rect);
}

void
BRegion::IntersectWith(BRect rect)
{
	// No validity test is needed: an invalid rect has no valid overlap, so the region ends up
	// empty.
	rect = integral(rect);
	std::vector<BRect> result;
	for (const BRect& existing : fRects) {
		BRect part = existing & rect;
		if (part.IsValid())
			result.push_back(part);
	}
	fRects.swap(result);
}

void
BRegion::IntersectWith(const BRegion* region)
{
	if (region == nullptr || region == this)
		return;
	// Both lists are disjoint, so the pairwise overlaps are disjoint too.
	std::vector<BRect> result;
	for (const BRect& mine : fRects) {
		for (const BRect& theirs : region->fRects) {
			BRect part = mine & theirs;
			if (part.IsValid())
				result.push_back(part);
		}
	}
	fRects.swap(result);
}

void
BRegion::OffsetBy(float dx, float dy)
{
	for (BRect& rect : fRects)
		rect.OffsetBy(dx, dy);
}

BRect
BRegion::Frame() const
{
	BRect frame;
	// The first rect replaces the invalid default; joining with it would stretch the frame towards
	// the origin. An empty region returns the invalid rect.
	for (const BRect& rect : fRects)
		frame = frame.IsValid() ? (frame | rect) : rect;
	return frame;
}

int32
BRegion::CountRects() const
{
	return static_cast<int32>(fRects.size());
}

BRect
BRegion::RectAt(int32 index) const
{
	if (index < 0 || index >= CountRects())
		return BRect();
	return fRects[index];
}

bool
BRegion::Contains(BPoint point) const
{
	for (const BRect& rect : fRects) {
		// A pixel reaches up to the next coordinate: with right at 9, x = 9.5 is inside and x = 10
		// is not.
		if (point.x >= rect.left && point.x < rect.right + 1 && point.y >= rect.top
			&& point.y < rect.bottom + 1)
			return true;
	}
	return false;
}

bool
BRegion::Intersects(BRect rect) const
{
	rect = integral(rect);
	for (const BRect& existing : fRects) {
		if (existing.Intersects(rect))
			return true;
	}
	return false;
}

void
BRegion::PrintToStream() const
{
	BRect frame = Frame();
	std::printf("BRegion(%d rects, frame l:%.0f t:%.0f r:%.0f b:%.0f)\n", CountRects(), frame.left,
		frame.top, frame.right, frame.bottom);
}
