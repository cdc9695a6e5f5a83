#ifndef _DESKTOP_PICTURE_H
#define _DESKTOP_PICTURE_H

// For the kit's tests only (the kit_testing target): pixels as a person would see them. Grab()
// reads back what the desktop window itself painted, from the platform's screen (under the
// offscreen platform, the window's backing store), not the kit's own copy of the picture, so a
// repaint that never reached the desktop shows up as the old pixels. Read() loads an image file
// (a window's WriteImage, a screenshot).

#include <GraphicsDefs.h>
#include <SupportDefs.h>
#include <vector>

class BWindow;

namespace BPrivate {

class DesktopPicture {
public:
	DesktopPicture();

	// Waits until the display has painted what it was given before, then grabs the window's
	// content area in window coordinates.
	status_t Grab(BWindow* window);
	status_t Read(const char* path);

	int32
	Width() const
	{
		return fWidth;
	}

	int32
	Height() const
	{
		return fHeight;
	}

	// The screen's pixels per window pixel (2 with QT_SCALE_FACTOR=2).
	float
	Scale() const
	{
		return fScale;
	}

	// How often the window's desktop window has painted so far (0 for none); a benchmark waits
	// for it to change.
	static uint32 PaintCount(BWindow* window);

	// The colour at a point in window coordinates (device pixels for a file); alpha 0 outside.
	rgb_color At(float x, float y) const;
	// The same in the picture's own pixels.
	rgb_color PixelAt(int32 x, int32 y) const;

private:
	int32 fWidth;
	int32 fHeight;
	float fScale;
	std::vector<uint32> fPixels;
};

} // namespace BPrivate

#endif // _DESKTOP_PICTURE_H
