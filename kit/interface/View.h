#ifndef _VIEW_H
#define _VIEW_H

// A rectangle of a window that draws itself and takes input. Views form a tree under the
// window's top view; each has its own coordinate system (Bounds()) and sits at Frame() in its
// parent's. Every call below is made with the window locked (from the window's own thread that
// is always the case inside hooks).
//
// Drawing: when a part of a view is invalidated, the window's thread calls Draw(updateRect)
// with the drawing already clipped to that part, after filling it with the view colour (unless
// that is B_TRANSPARENT_COLOR). Drawing calls made outside Draw (from MouseDown, say) draw at
// once, clipped to the view; the window shows the result when its queue is empty.

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <string>
#include <vector>

class BAccessibleTree;
class BBitmap;
class BMessage;
class BRegion;
class BScrollBar;
class BScrollView;
class BWindow;

namespace BPrivate {
class Painter;
}

struct pattern {
	uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_MIXED_COLORS;
extern const pattern B_SOLID_LOW;

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Rebuilds a view from Archive(): frame, name, resizing mode, flags, colours, and with
	// "_views" its archived BView children.
	BView(BMessage* archive);
	virtual ~BView();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* archive, bool deep = true) const;

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// The default moves the focus on Tab (backwards with Shift) and ignores other keys.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void Pulse();
	virtual void MessageReceived(BMessage* message);
	virtual void TargetedByScrollView(BScrollView* scrollView);
	// Describes the view for a screen reader (Accessible.h): the window has added its node at
	// self, with its frame and focus; the kit's classes fill in role, name, states and the rows
	// or items they draw. Returns the node the view's children go under, or -1 when they are part
	// of this description. Called with the window locked, only while a reader listens. Nodes
	// added move the tree's storage: take NodeAt(self) again after adding.
	virtual int32 DescribeAccessible(BAccessibleTree* tree, int32 self);

	// Scripting: "View" by index among the children or by name anywhere below picks a view;
	// "Frame" and "Hidden" are properties (get answers "result", set takes "data", every reply
	// carries "error").
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	// Focus: MakeFocus(true) takes the keyboard from the window's current focus view, calling
	// its MakeFocus(false). A view that draws a focus mark overrides it, calls this one and
	// invalidates itself.
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;

	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// The tree.
	virtual void AddChild(BView* child, BView* before = NULL);
	virtual bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const;
	BWindow* Window() const;
	// Depth first, this view included; NULL when none has the name.
	BView* FindView(const char* name) const;

	// Geometry.
	BRect Bounds() const;
	BRect Frame() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void ResizeBy(float dx, float dy);
	void ResizeTo(float width, float height);
	virtual void ScrollTo(BPoint where);

	void
	ScrollTo(float x, float y)
	{
		ScrollTo(BPoint(x, y));
	}

	void ScrollBy(float dx, float dy);
	BScrollBar* ScrollBar(orientation posture) const;

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	void ConvertToParent(BRect* rect) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	void ConvertFromParent(BRect* rect) const;
	BRect ConvertFromParent(BRect rect) const;

	virtual void SetResizingMode(uint32 mode);
	uint32 ResizingMode() const;
	virtual void SetFlags(uint32 flags);
	uint32 Flags() const;

	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsHidden(const BView* lookingFrom) const;

	// The pointer as the window last saw it, in this view's coordinates. It is not a live
	// query: a view follows a drag through MouseMoved and MouseUp, which the view that got
	// the MouseDown receives until the buttons are released.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	status_t SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask();

	// Colours and drawing state.
	virtual void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const;
	virtual void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const;
	virtual void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const;
	virtual void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	virtual void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y);
	void MovePenBy(float x, float y);
	BPoint PenLocation() const;
	void SetOrigin(BPoint origin);
	void SetOrigin(float x, float y);
	BPoint Origin() const;
	// Saves the colours, drawing mode, pen, font and origin; PopState brings them back.
	void PushState();
	void PopState();

	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	// Drawing, in this view's coordinates with inclusive rect edges.
	void StrokeLine(BPoint toPoint, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
	void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
	void FillRegion(BRegion* region, pattern p = B_SOLID_HIGH);
	void InvertRect(BRect rect);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokePolygon(
		const BPoint* points, int32 count, bool closed = true, pattern p = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, pattern p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
	void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);

	// Text with its baseline at the pen (or the point); the pen moves to the string's end.
	void DrawString(const char* string, escapement_delta* delta = NULL);
	void DrawString(const char* string, BPoint location, escapement_delta* delta = NULL);
	void DrawString(const char* string, int32 length, escapement_delta* delta = NULL);
	void DrawString(
		const char* string, int32 length, BPoint location, escapement_delta* delta = NULL);

	// The bitmap's source rect scaled into the destination rect; without a destination it is
	// drawn at its own size with its left top at the point (or the pen).
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect destination);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);

	void Invalidate(BRect rect);
	void Invalidate();
	// Drawing reaches the window's picture at once; these only keep the platform's calls.
	void Flush() const;
	void Sync() const;

	// The text the desktop shows when the pointer rests on the view; where the desktop shows it
	// (a tray icon's replicant, for now). Empty for none.
	void SetToolTip(const char* text);
	const char* ToolTipText() const;

protected:
	// Moves the bar by a wheel's notches: three small steps each, a large step with Shift.
	void ScrollWithMouseWheelDelta(BScrollBar* scrollBar, float delta);

private:
	friend class BWindow;
	friend class BScrollBar;

	struct State {
		rgb_color high;
		rgb_color low;
		drawing_mode mode;
		float penSize;
		BPoint penLocation;
		BPoint origin;
		BFont font;
	};

	void _InitData(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	void _Attach(BWindow* window);
	void _Detach();
	void _CallAllAttached();
	void _CallAllDetached();
	void _ParentResized(float dx, float dy);
	void _SetFrame(BRect frame);
	BPoint _WindowOffset() const;
	BRect _ToWindow(BRect rect) const;
	BPoint _ToWindow(BPoint point) const;
	// The part of the window this view may paint: its frame within every ancestor.
	BRect _VisibleInWindow() const;
	void _InvalidateInParent(BRect frameInParent);
	bool _OwnsPixels(BRect visible) const;
	void _ScrollContents(float dx, float dy);
	rgb_color _Color(const pattern& p) const;
	BPrivate::Painter* _BeginPaint(BRect* touched);
	void _EndPaint(BPrivate::Painter* painter, BRect touched);
	template <typename Operation> void _Paint(BRect touched, Operation operation);
	void _Draw(BPrivate::Painter& painter, const BRegion& dirty, BRect clip);
	void _CollectNavigable(std::vector<BView*>& views, uint32 flag);
	BView* _ViewAt(BPoint whereInWindow);
	bool _HandleScripting(BMessage* message);
	bool _ScrollWithWheel(BMessage* message);

	BWindow* fWindow;
	BView* fParent;
	std::vector<BView*> fChildren;
	BRect fFrame;
	BPoint fScroll;
	uint32 fResizingMode;
	uint32 fFlags;
	int32 fHideCount;
	rgb_color fViewColor;
	State fState;
	std::string fToolTip;
	std::vector<State> fStateStack;
	uint32 fEventMask;
	BScrollBar* fHorizontalScrollBar;
	BScrollBar* fVerticalScrollBar;
	// Set while the window's thread draws this view: drawing goes through it, clipped already.
	BPrivate::Painter* fPainter;
};

#endif // _VIEW_H
