#ifndef _WINDOW_LINK_H
#define _WINDOW_LINK_H

#include <Display.h>
#include <mutex>
#include <string>

class BMessage;
class BWindow;

namespace BPrivate {

// What the display knows of a window: a way to queue messages for it. The window forgets
// itself here before it goes, so the display never reaches a deleted window.
class WindowLink : public DisplayListener {
public:
	explicit WindowLink(BWindow* window);

	void Forget();
	// Queues a copy for the window, unless it is gone.
	void Post(BMessage* message);

	void DisplayMouse(MouseKind kind, BPoint where, BPoint screenWhere, uint32 buttons,
		uint32 modifiers, int32 clicks) override;
	void DisplayWheel(
		float deltaX, float deltaY, BPoint where, BPoint screenWhere, uint32 modifiers) override;
	void DisplayKey(bool down, const std::string& bytes, int32 key, int32 rawChar, uint32 modifiers,
		int32 repeat) override;
	void DisplayMoved(BPoint screenLeftTop) override;
	void DisplayResized(int32 width, int32 height) override;
	void DisplayCloseRequested() override;
	void DisplayActivated(bool active) override;
	void DisplayMinimized(bool minimized) override;
	void DisplayAccessibleRequest(const AccessibleRequest& request) override;
	void DisplayAccessibilityWanted() override;

private:
	bool _MergeMove(const BMessage& move);

	std::mutex fLock;
	BWindow* fWindow;
};

} // namespace BPrivate

#endif // _WINDOW_LINK_H
