// Scrolling a view moves the pixels it already shows and leaves only the strip it uncovers to be
// drawn, so a long list scrolls at the cost of one row, not of a whole view.

#include "View.h"

#include <Display.h>
#include <Region.h>
#include <Window.h>
#include <cmath>

// Whether the view's pixels in the window are its own alone: nothing drawn after it (a later
// sibling of it or of an ancestor, or an ancestor drawing over its children) covers them, and
// the view is opaque, so its parent shows through nowhere.
bool
BView::_OwnsPixels(BRect visible) const
{
	if (fViewColor == B_TRANSPARENT_COLOR || fPainter != nullptr)
		return false;
	for (const BView* view = this; view->fParent != nullptr; view = view->fParent) {
		const BView* parent = view->fParent;
		if ((parent->fFlags & (B_DRAW_ON_CHILDREN | B_WILL_DRAW))
			== (B_DRAW_ON_CHILDREN | B_WILL_DRAW))
			return false;
		bool after = false;
		for (const BView* sibling : parent->fChildren) {
			if (sibling == view) {
				after = true;
				continue;
			}
			if (after && sibling->fHideCount == 0
				&& sibling->_ToWindow(sibling->Bounds()).Intersects(visible))
				return false;
		}
	}
	return true;
}

// dx, dy: how far the content moved in the window.
void
BView::_ScrollContents(float dx, float dy)
{
	if (fWindow == nullptr || IsHidden(nullptr))
		return;
	BRect visible = _VisibleInWindow();
	if (!visible.IsValid())
		return;
	BRect kept = visible & visible.OffsetByCopy(dx, dy);
	if (fWindow->fSurface == nullptr || fWindow->fUpdatesDisabled > 0 || !kept.IsValid()
		|| !_OwnsPixels(visible)) {
		Invalidate();
		return;
	}
	{
		BPrivate::Painter painter(fWindow->fSurface.get());
		painter.CopyRect(kept.OffsetByCopy(-dx, -dy), kept.LeftTop());
	}

	// What was still waiting to be drawn moved with the pixels; what scrolled in is new.
	BRegion& dirty = *fWindow->fDirty;
	BRegion waiting(dirty);
	waiting.IntersectWith(visible);
	dirty.Exclude(visible);
	waiting.OffsetBy(dx, dy);
	waiting.IntersectWith(kept);
	dirty.Include(&waiting);
	BRegion uncovered(visible);
	uncovered.Exclude(kept);
	for (int32 i = 0; i < uncovered.CountRects(); i++)
		fWindow->_Invalidate(uncovered.RectAt(i));
	fWindow->_Touched(kept);
}
