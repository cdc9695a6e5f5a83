#ifndef _WINDOW_H
#define _WINDOW_H

// A window: a looper with its own thread and a tree of views. Views are touched only with the
// window locked; the window's thread draws invalidated views into the window's picture when its
// queue runs empty and hands the finished picture to the display, which never waits for this
// window's lock.
//
// Input arrives as messages in the window's queue: B_MOUSE_DOWN / B_MOUSE_UP / B_MOUSE_MOVED
// ("where" in window coordinates as posted; a view sees it in its own coordinates, "buttons",
// "modifiers", "clicks"), B_KEY_DOWN / B_KEY_UP ("bytes", one int8 "byte" per byte, "key",
// "raw_char", "modifiers"), B_WINDOW_MOVED, B_WINDOW_RESIZED, B_WINDOW_ACTIVATED; the close
// control sends B_QUIT_REQUESTED. The window hands mouse messages to the view under the pointer
// (the view that got B_MOUSE_DOWN keeps the pointer until the buttons are up) and key messages
// to the focus view, running that view's filters first; the view's KeyDown gets the "byte"
// entries as the filters left them (the "bytes" string when there are none). After the filters,
// Enter goes to the default button when there is one, Command-key shortcuts are looked up, and the
// rest reaches the view's KeyDown.

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class BButton;
class BMessage;
class BMessageRunner;
class BView;
class BAccessibleTree;

namespace BPrivate {
class DisplayWindow;
class Surface;
class WindowLink;
}

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	// Hooks.
	void DispatchMessage(BMessage* message, BHandler* target) override;
	void MessageReceived(BMessage* message) override;
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
	virtual void WindowActivated(bool active);
	virtual void Zoom(BPoint origin, float width, float height);
	virtual void ScreenChanged(BRect screenFrame, color_space depth);
	bool QuitRequested() override;
	// With the window locked: hides it, detaches and deletes its views and ends its loop.
	void Quit() override;

	// The first Show() starts the window's thread. Show and Hide nest.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	virtual void Minimize(bool minimize);
	bool IsMinimized() const;
	void Activate(bool active = true);
	bool IsActive() const;
	void Zoom();

	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	// The deepest visible view under a point in window coordinates.
	BView* FindView(BPoint point) const;
	BView* CurrentFocus() const;
	BView* LastMouseMovedView() const;

	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;

	// Draws what is invalid now, from any thread holding the lock.
	void UpdateIfNeeded();
	bool NeedsUpdate() const;
	void DisableUpdates();
	void EnableUpdates();

	void
	BeginViewTransaction()
	{
	}

	void
	EndViewTransaction()
	{
	}

	void
	Flush() const
	{
	}

	void
	Sync() const
	{
	}

	// Geometry: Frame() is the content area in screen coordinates, Bounds() the same area
	// with its left top at 0, 0.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint point);
	void MoveTo(float x, float y);
	void ResizeBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void CenterOnScreen();
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight);
	void SetZoomLimits(float maxWidth, float maxHeight);

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	void SetTitle(const char* title);
	const char* Title() const;
	window_type Type() const;
	status_t SetType(window_type type);
	window_look Look() const;
	status_t SetLook(window_look look);
	window_feel Feel() const;
	status_t SetFeel(window_feel feel);
	uint32 Flags() const;
	status_t SetFlags(uint32 flags);
	bool IsModal() const;
	bool IsFloating() const;
	uint32 Workspaces() const;
	void SetWorkspaces(uint32 workspaces);

	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	// Command-key shortcuts: the message goes to target (the window when NULL). The window
	// owns the message.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers);

	// Writes the window's current picture as a PNG file; the kit's tests look at what a person
	// would see through it.
	status_t WriteImage(const char* path);
	// The colour of one pixel of the window's picture (window coordinates); for tests.
	rgb_color PixelAt(BPoint point);

	// Scripting: "Active", "Flags", "Frame", "Hidden", "Minimize", "Title", "Workspaces" (get
	// answers "result", set takes "data"; every reply carries "error"), and "View" by index among
	// the window's views or by name anywhere in it.
	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override;
	status_t GetSupportedSuites(BMessage* data) override;

	// Kit use: the window on the desktop.
	BPrivate::DisplayWindow*
	_DisplayWindow() const
	{
		return fDisplay.get();
	}

protected:
	void MessageQueueEmptied() override;

	// Kit use, for a window the desktop never shows (the Deskbar's): draws what is invalid in
	// rect (window coordinates) even while hidden, and copies that part of the picture as
	// 0xffRRGGBB pixels, row by row. With the window locked.
	void _ReadPicture(BRect rect, std::vector<uint32>* pixels);

private:
	friend class BView;
	friend class BPrivate::WindowLink;

	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		BMessage* message;
		BHandler* target;
	};

	void _LoopStarting() override;
	void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspaces);
	void _SetFocus(BView* view);
	void _FocusFirstIfNone();
	void _ViewDetached(BView* view);
	void _Invalidate(BRect windowRect);
	void _AskDisplayToMinimize(bool minimize);
	void _Touched(BRect windowRect);
	void _Redraw();
	void _Present();
	void _RequestUpdate();
	void _ApplyResize(float width, float height);
	void _ApplyLook();
	void _HandleMouse(BMessage* message, BView* addressed);
	// Takes the pointer's place and buttons from a mouse message not handed out (GetMouse).
	void _TakeMouseState(BMessage* message);
	void _HandleKey(BMessage* message, BView* addressed);
	void _DeliverToView(BMessage* message, BView* view);
	static std::string _KeyBytes(BMessage* message);
	bool _RunViewFilters(BMessage* message, BView* view, BHandler** target);
	bool _HandleShortcut(BMessage* message, BView* target);
	void _Navigate(bool forward, bool jump);
	void _StartPulse();
	void _StopPulse();
	BView* _DefaultButtonView() const;
	bool _IsOwnView(BHandler* handler) const;
	bool _HandleScripting(BMessage* message);
	// A screen reader's view of the window (WindowAccessible.cpp).
	void _BuildAccessible(BAccessibleTree* tree);
	void _PublishAccessible();
	void _AccessibleRequest(BMessage* message);

	std::string fTitle;
	BRect fFrame;
	window_look fLook;
	window_feel fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	BView* fTopView;
	BView* fFocus;
	BView* fMouseView;
	BView* fLastMouseMovedView;
	BButton* fDefaultButton;
	int32 fShowLevel;
	bool fEverShown;
	bool fMinimized;
	// Minimized states asked of the desktop whose report has not come back yet, oldest first:
	// a late report of one request must not undo the next.
	std::deque<bool> fMinimizeEchoes;
	// What the desktop was last told or last reported: a report of that same state is no change.
	bool fDisplayMinimized;
	bool fActive;
	int32 fUpdatesDisabled;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	float fMaxZoomWidth, fMaxZoomHeight;
	BPoint fMousePosition;
	uint32 fMouseButtons;
	// When the pointer state above was last taken from input (its "when", or the time it was
	// handled when it has none).
	bigtime_t fMouseWhen;
	bigtime_t fPulseRate;
	std::vector<Shortcut> fShortcuts;

	// Window coordinates still to draw, and drawn but not yet shown.
	std::unique_ptr<class BRegion> fDirty;
	std::unique_ptr<class BRegion> fTouched;
	bool fUpdateQueued;
	// The handler the message being dispatched went to.
	BHandler* fDispatchTarget;

	std::unique_ptr<BPrivate::Surface> fSurface;
	std::unique_ptr<BPrivate::DisplayWindow> fDisplay;
	std::shared_ptr<BPrivate::WindowLink> fLink;
	std::unique_ptr<BMessageRunner> fPulse;
	// Something a screen reader is told of changed since the window last described itself.
	bool fAccessibleStale = true;
};

#endif // _WINDOW_H
