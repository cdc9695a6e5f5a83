#ifndef _DESKTOP_INPUT_H
#define _DESKTOP_INPUT_H

// For the kit's tests only (the kit_testing target; no program links it): input made up as the
// desktop would deliver it to a shown window, handed to its desktop window so that it takes the
// whole real path (Qt's event, the display's translation, the window's queue). Each call waits
// until the display has handled it; false when the display did not answer in time or the window
// has no desktop window.

#include <Point.h>
#include <SupportDefs.h>
#include <vector>

class BWindow;

namespace BPrivate {

class DesktopInput {
public:
	enum MouseKind { kMouseDown, kMouseUp, kMouseMoved };

	explicit DesktopInput(BWindow* window);

	// where: window coordinates; buttons as B_PRIMARY_MOUSE_BUTTON ...
	bool Mouse(MouseKind kind, BPoint where, uint32 buttons, uint32 modifiers = 0);
	// A click (down and up) at a point with the primary button.
	bool Click(BPoint where, uint32 modifiers = 0);
	// The pointer leaving the window for another window or the desktop, and coming back to where
	// without a move of its own (as a pointer warped back arrives).
	bool Leave();
	bool Enter(BPoint where);
	// Wheel steps (one notch is 1; positive scrolls down and right) with the pointer at where.
	bool Wheel(BPoint where, float deltaX, float deltaY, uint32 modifiers = 0);
	// UTF-8 or one of the kit's key bytes (B_BACKSPACE, B_ENTER, B_TAB, the arrows ...), pressed
	// and released.
	bool Key(const char* bytes, uint32 modifiers = 0);
	// A key that types B_FUNCTION_KEY, by its code (B_F10_KEY, B_CONTEXT_MENU_KEY ...).
	bool FunctionKey(int32 code, uint32 modifiers = 0);
	// Text committed by an input method (composed characters, a pasted word from a keyboard tool).
	bool InputMethod(const char* text);
	// The close control in the window's title bar.
	bool Close();
	// The user dragging the window's corner to this content size, in pixels.
	bool Resize(int32 width, int32 height);
	// The desktop giving the window the keyboard focus, or taking it away.
	bool Activate(bool active);
	// The desktop window's content size as the desktop has it, in pixels.
	bool Size(int32* width, int32* height);
	// Where the desktop has the window's content, in screen pixels.
	bool Position(BPoint* where);
	// The desktop taking the shown window off the screen and mapping it again, as a window
	// manager maps one, reporting it at each of these positions (screen pixels) on the way
	// before it is on the screen; the last is where the desktop put it.
	bool Map(const std::vector<BPoint>& onTheWay);

private:
	BWindow* fWindow;
};

} // namespace BPrivate

#endif // _DESKTOP_INPUT_H
