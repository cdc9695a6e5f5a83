// Reading a window's own picture, for windows whose views are shown somewhere else than in a
// desktop window of their own (the Deskbar's replicants, shown as tray icons).

#include "WindowPrivate.h"

#include <Display.h>
#include <Region.h>
#include <View.h>
#include <Window.h>

void
BWindow::_ReadPicture(BRect rect, std::vector<uint32>* pixels)
{
	if (pixels == nullptr)
		return;
	pixels->clear();
	BRect area = rect & Bounds();
	if (!area.IsValid())
		return;
	// Drawn afresh as if shown: views of a hidden window invalidate nothing. Nothing is queued,
	// so reading the picture from MessageQueueEmptied does not wake the loop again.
	int32 showLevel = fShowLevel;
	fShowLevel = 0;
	fDirty->Include(BPrivate::integral(area));
	_Redraw();
	fShowLevel = showLevel;
	for (int32 y = static_cast<int32>(area.top); y <= static_cast<int32>(area.bottom); y++) {
		for (int32 x = static_cast<int32>(area.left); x <= static_cast<int32>(area.right); x++)
			pixels->push_back(fSurface->PixelAt(x, y));
	}
}
