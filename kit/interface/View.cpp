/*
 * Implements the tree of views in a window: their geometry, focus, scrolling and drawing.
 * Positions are converted by _WindowOffset, which adds up frames and scroll offsets along the
 * parents, and _VisibleInWindow cuts an area to what the ancestors show. Invalidate only reports
 * an area to the window; _Draw later paints the dirty part, setting fPainter so that calls made
 * within Draw share its painter. Drawing calls made at other times get a temporary painter from
 * _BeginPaint. Colours, font, pen and mode live in fState, which PushState and PopState save and
 * restore.
 */
#include "View.h"

#include <Bitmap.h>
#include <Control.h>
#include <Display.h>
#include <MenuField.h>
#include <Message.h>
#include <MessageQueue.h>
#include <Region.h>
#include <ScrollBar.h>
#include <Window.h>
#include <algorithm>
#include <cmath>
#include <cstring>

// A set bit stands for the high colour and a clear bit for the low one; _Color recognises the two
// solid patterns by their contents.
const pattern B_SOLID_HIGH = { { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } };
const pattern B_MIXED_COLORS = { { 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55 } };
const pattern B_SOLID_LOW = { { 0, 0, 0, 0, 0, 0, 0, 0 } };

namespace {

// Archives of views name the class; instantiate_object finds it here.
struct RegisterView {
	RegisterView() { BPrivate::register_instantiation_func("BView", BView::Instantiate); }
} sRegisterView;

const rgb_color kBlack = { 0, 0, 0, 255 };
const rgb_color kWhite = { 255, 255, 255, 255 };

// Drawing modes without a case of their own are painted as plain copy.
BPrivate::PaintMode
paint_mode(drawing_mode mode)
{
	switch (mode) {
		case B_OP_OVER:
			return BPrivate::kPaintOver;
		case B_OP_ALPHA:
		case B_OP_BLEND:
			return BPrivate::kPaintAlpha;
		case B_OP_INVERT:
			return BPrivate::kPaintInvert;
		default:
			return BPrivate::kPaintCopy;
	}
}

bool
is_transparent(rgb_color color)
{
	return color == B_TRANSPARENT_COLOR;
}

// Compares the bytes, since the drawing calls take patterns by value and an address would say
// nothing.
bool
same_pattern(const pattern& a, const pattern& b)
{
	return std::memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

// Widens a rect by half the pen, rounded up, plus one pixel, so the touched area covers all that
// is painted. A pen of 1 grows it by ceil(0.5) + 1 = 2: 10 to 20 becomes 8 to 22. Fills pass 0,
// which counts as 1.
BRect
pixel_bounds(BRect rect, float penSize)
{
	float grow = std::ceil(std::max(penSize, 1.0f) / 2) + 1;
	return BRect(std::floor(rect.left - grow), std::floor(rect.top - grow),
		std::ceil(rect.right + grow), std::ceil(rect.bottom + grow));
}

// Needs at least one point, because the area starts from points[0]; the callers check the count
// first.
BRect
polygon_bounds(const BPoint* points, int32 count)
{
	BRect area(points[0], points[0]);
	for (int32 i = 1; i < count; i++)
		area = area | BRect(points[i], points[i]);
	return area;
}

// Works on a copy, so the caller's points stay as they are.
std::vector<BPoint>
offset_points(const BPoint* points, int32 count, BPoint offset)
{
	std::vector<BPoint> moved(points, points + count);
	for (BPoint& point : moved)
		point += offset;
	return moved;
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) :
	BHandler(name)
{
	_InitData(frame, name, resizingMode, flags);
}

BView::BView(BMessage* archive) :
	BHandler(archive)
{
	BRect frame(0, 0, 0, 0);
	int32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
	int32 flags = 0;
	if (archive != nullptr) {
		archive->FindRect("_frame", &frame);
		// If the mode is missing, the default is set again, whatever the failed lookup left in the
		// variable.
		if (archive->FindInt32("_resize_mode", &resizingMode) != B_OK)
			resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
		archive->FindInt32("_flags", &flags);
	}
	// Must run before the fields below are read, as it resets the colours, the font and the hide
	// count.
	_InitData(frame, Name(), resizingMode, flags);
	if (archive == nullptr)
		return;

	const void* data;
	ssize_t size;
	// The size is checked so that memcpy reads no more bytes than the archive holds for the
	// colour.
	if (archive->FindData("_color", B_RGB_COLOR_TYPE, &data, &size) == B_OK
		&& size == sizeof(rgb_color))
		std::memcpy(&fViewColor, data, sizeof(rgb_color));
	if (archive->FindData("_hi_color", B_RGB_COLOR_TYPE, &data, &size) == B_OK
		&& size == sizeof(rgb_color))
		std::memcpy(&fState.high, data, sizeof(rgb_color));
	if (archive->FindData("_low_color", B_RGB_COLOR_TYPE, &data, &size) == B_OK
		&& size == sizeof(rgb_color))
		std::memcpy(&fState.low, data, sizeof(rgb_color));
	float fontSize;
	if (archive->FindFloat("_fsize", &fontSize) == B_OK)
		fState.font.SetSize(fontSize);
	int16 face;
	if (archive->FindInt16("_fface", &face) == B_OK)
		fState.font.SetFace(static_cast<uint16>(face));
	bool hidden;
	// However many Hide calls the archived view had, a single Show makes the restored one visible.
	if (archive->FindBool("_hidden", &hidden) == B_OK && hidden)
		fHideCount = 1;

	BMessage child;
	// Rebuilds the children in their stored order, up to the first missing index. AddChild makes
	// this view their owner; an object that turns out not to be a view is deleted here.
	for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; i++) {
		BArchivable* object = instantiate_object(&child);
		BView* view = dynamic_cast<BView*>(object);
		if (view != nullptr)
			AddChild(view);
		else
			delete object;
	}
}

BView::~BView()
{
	// A scroll bar may outlive the view it scrolls; it must not keep pointing here.
	if (fHorizontalScrollBar != nullptr)
		fHorizontalScrollBar->SetTarget(static_cast<BView*>(nullptr));
	if (fVerticalScrollBar != nullptr)
		fVerticalScrollBar->SetTarget(static_cast<BView*>(nullptr));
	// Leaving the parent also detaches the whole subtree from the window, so the children below
	// are removed without any window calls.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	// A view owns its children. Removing each one first clears its fParent, so its destructor does
	// not call back here, and shortens the list, which ends the loop.
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		RemoveChild(child);
		delete child;
	}
}

BArchivable*
BView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BView"))
		return nullptr;
	return new BView(archive);
}

// Writes the fields that the archive constructor reads. With deep set, children are archived
// recursively; one that fails is left out and the call still returns B_OK.
status_t
BView::Archive(BMessage* archive, bool deep) const
{
	status_t status = BHandler::Archive(archive, deep);
	if (status != B_OK)
		return status;
	archive->AddRect("_frame", Frame());
	archive->AddInt32("_resize_mode", static_cast<int32>(fResizingMode));
	archive->AddInt32("_flags", static_cast<int32>(fFlags));
	archive->AddData("_color", B_RGB_COLOR_TYPE, &fViewColor, sizeof(rgb_color));
	archive->AddData("_hi_color", B_RGB_COLOR_TYPE, &fState.high, sizeof(rgb_color));
	archive->AddData("_low_color", B_RGB_COLOR_TYPE, &fState.low, sizeof(rgb_color));
	archive->AddFloat("_fsize", fState.font.Size());
	archive->AddInt16("_fface", static_cast<int16>(fState.font.Face()));
	if (fHideCount > 0)
		archive->AddBool("_hidden", true);
	if (deep) {
		for (BView* child : fChildren) {
			BMessage childArchive;
			if (child->Archive(&childArchive, true) == B_OK)
				archive->AddMessage("_views", &childArchive);
		}
	}
	return B_OK;
}

void
BView::_InitData(BRect frame, const char*, uint32 resizingMode, uint32 flags)
{
	fWindow = nullptr;
	fParent = nullptr;
	// Frames are kept on whole pixels from the start, as MoveTo and ResizeTo also round.
	fFrame = BRect(std::round(frame.left), std::round(frame.top), std::round(frame.right),
		std::round(frame.bottom));
	fScroll = BPoint(0, 0);
	fResizingMode = resizingMode;
	fFlags = flags;
	fHideCount = 0;
	fViewColor = kWhite;
	fState.high = kBlack;
	fState.low = kWhite;
	fState.mode = B_OP_COPY;
	fState.penSize = 1.0f;
	fState.penLocation = BPoint(0, 0);
	fState.origin = BPoint(0, 0);
	fState.font = *be_plain_font;
	fEventMask = 0;
	fHorizontalScrollBar = nullptr;
	fVerticalScrollBar = nullptr;
	fPainter = nullptr;
}

// #pragma mark - hooks


void
BView::AttachedToWindow()
{
}

void
BView::AllAttached()
{
}

void
BView::DetachedFromWindow()
{
}

void
BView::AllDetached()
{
}

void
BView::Draw(BRect)
{
}

void
BView::DrawAfterChildren(BRect)
{
}

void
BView::MouseDown(BPoint)
{
}

void
BView::MouseUp(BPoint)
{
}

void
BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

void
BView::KeyDown(const char* bytes, int32 numBytes)
{
	// A lone Tab is the one key handled here; others are ignored, as is Tab in a view without a
	// window.
	if (fWindow == nullptr || numBytes != 1 || bytes[0] != B_TAB)
		return;
	int32 modifiers = 0;
	if (BMessage* message = fWindow->CurrentMessage())
		message->FindInt32("modifiers", &modifiers);
	// Tab with Command or Option is the window's before any view sees it; Option-Tab jumps between
	// groups of controls.
	if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0)
		return;
	// Shift reverses the direction of travel.
	fWindow->_Navigate((modifiers & B_SHIFT_KEY) == 0, (modifiers & B_OPTION_KEY) != 0);
}

void
BView::KeyUp(const char*, int32)
{
}

void
BView::FrameMoved(BPoint)
{
}

void
BView::FrameResized(float, float)
{
}

void
BView::WindowActivated(bool)
{
}

void
BView::Pulse()
{
}

void
BView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED && _ScrollWithWheel(message))
		return;
	if ((message->what == B_GET_PROPERTY || message->what == B_SET_PROPERTY)
		&& _HandleScripting(message))
		return;
	BHandler::MessageReceived(message);
}

// The wheel scrolls the bars of the view under the pointer; a view without bars passes the
// message up to its parent.
bool
BView::_ScrollWithWheel(BMessage* message)
{
	if (fHorizontalScrollBar == nullptr && fVerticalScrollBar == nullptr)
		return false;
	float deltaX = 0, deltaY = 0;
	message->FindFloat("be:wheel_delta_x", &deltaX);
	message->FindFloat("be:wheel_delta_y", &deltaY);
	// A plain wheel over a view that scrolls only sideways moves it sideways.
	if (fVerticalScrollBar == nullptr && deltaX == 0)
		std::swap(deltaX, deltaY);
	// Either bar may be null, which the called method accepts. The message counts as used even
	// when both deltas are 0, so it does not go on to the parent.
	ScrollWithMouseWheelDelta(fHorizontalScrollBar, deltaX);
	ScrollWithMouseWheelDelta(fVerticalScrollBar, deltaY);
	return true;
}

void
BView::TargetedByScrollView(BScrollView*)
{
}

void
BView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	// Both directions depend on who has the focus now: asking for it twice does nothing, and
	// giving it up has an effect only if this view holds it.
	BView* current = fWindow->CurrentFocus();
	if (focus) {
		if (current == this)
			return;
		// The view left behind is told first, while it still has the focus, so it can commit
		// its edit and take down its caret or ring before the new view draws its own.
		if (current != nullptr)
			current->MakeFocus(false);
		fWindow->_SetFocus(this);
	} else if (current == this)
		fWindow->_SetFocus(nullptr);
}

bool
BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void
BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void
BView::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// #pragma mark - the tree


void
BView::AddChild(BView* child, BView* before)
{
	// A child that already has a parent is refused without a message; it has to be removed there
	// first.
	if (child == nullptr || child->fParent != nullptr || child == this)
		return;
	// If before is null or not one of the children, the new child goes to the end. The order
	// matters beyond iteration: later children are painted over earlier ones and get the mouse
	// first.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(before != nullptr ? position : fChildren.end(), child);
	child->fParent = this;
	if (fWindow != nullptr) {
		// The whole subtree is attached before the first AllAttached call, so that hook can count
		// on its descendants having their window.
		child->_Attach(fWindow);
		child->_CallAllAttached();
		child->Invalidate();
	}
}

// Hands the child back to the caller and does not delete it. False means it was not a child of
// this view.
bool
BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	if (fWindow != nullptr) {
		BRect frame = child->Frame();
		// The AllDetached hooks run while the subtree still has its window; _Detach then takes it
		// away.
		child->_CallAllDetached();
		child->_Detach();
		// The parent shows again where the child was.
		BRect area = _ToWindow(frame) & _VisibleInWindow();
		if (area.IsValid())
			fWindow->_Invalidate(area);
	}
	// Done after detaching, since the hooks and coordinate conversions above still rely on the
	// parent link.
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = nullptr;
	return true;
}

bool
BView::RemoveSelf()
{
	if (fParent != nullptr)
		return fParent->RemoveChild(this);
	if (fWindow != nullptr)
		return fWindow->RemoveChild(this);
	return false;
}

int32
BView::CountChildren() const
{
	return static_cast<int32>(fChildren.size());
}

BView*
BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[index];
}

BView*
BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	// Searches the parent's list, so the cost grows with the number of siblings; null is returned
	// for the last one.
	auto& siblings = fParent->fChildren;
	auto position = std::find(siblings.begin(), siblings.end(), this);
	if (position == siblings.end() || position + 1 == siblings.end())
		return nullptr;
	return *(position + 1);
}

BView*
BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto position = std::find(siblings.begin(), siblings.end(), this);
	if (position == siblings.end() || position == siblings.begin())
		return nullptr;
	return *(position - 1);
}

BView*
BView::Parent() const
{
	// The window's top view is no one's parent as far as client code is concerned.
	if (fParent != nullptr && fWindow != nullptr && fParent == fWindow->fTopView)
		return nullptr;
	return fParent;
}

BWindow*
BView::Window() const
{
	return fWindow;
}

BView*
BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// The view itself is tested before its children, and each child's subtree is searched before
	// the next child, so the first match in that order wins if names repeat.
	if (Name() != nullptr && std::strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

// Works from the parent down: AttachedToWindow of a view runs before that of the children it
// already has.
void
BView::_Attach(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	// Messages a view does not handle pass to its parent view, and from a view without a parent to
	// the window. The view has to be added to the window as a handler first.
	SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
	AttachedToWindow();
	for (BView* child : fChildren)
		child->_Attach(window);
	if ((fFlags & B_PULSE_NEEDED) != 0)
		window->_StartPulse();
}

void
BView::_CallAllAttached()
{
	for (BView* child : fChildren)
		child->_CallAllAttached();
	AllAttached();
}

// Goes from the children up, the reverse of _Attach. DetachedFromWindow still sees the window; the
// pointer is cleared last because the two calls before it need it.
void
BView::_Detach()
{
	for (BView* child : fChildren)
		child->_Detach();
	DetachedFromWindow();
	fWindow->_ViewDetached(this);
	fWindow->RemoveHandler(this);
	fWindow = nullptr;
}

void
BView::_CallAllDetached()
{
	for (BView* child : fChildren)
		child->_CallAllDetached();
	AllDetached();
}

// #pragma mark - geometry


BRect
BView::Bounds() const
{
	// Scrolling moves the origin and not the frame: a view 100 wide and 50 high scrolled to y = 30
	// has bounds from (0, 30) to (100, 80).
	return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

BRect
BView::Frame() const
{
	return fFrame;
}

void
BView::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void
BView::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

// Both the old and the new place are repainted, so what lay beneath shows again. Moves that round
// to the current position are dropped, and FrameMoved needs a window and B_FRAME_EVENTS.
void
BView::MoveTo(float x, float y)
{
	x = std::round(x);
	y = std::round(y);
	if (x == fFrame.left && y == fFrame.top)
		return;
	BRect old = fFrame;
	fFrame.OffsetTo(x, y);
	_InvalidateInParent(old);
	_InvalidateInParent(fFrame);
	if (fWindow != nullptr && (fFlags & B_FRAME_EVENTS) != 0)
		FrameMoved(fFrame.LeftTop());
}

void
BView::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void
BView::ResizeTo(float width, float height)
{
	// Sizes are rounded and kept from going below 0.
	width = std::max(0.0f, std::round(width));
	height = std::max(0.0f, std::round(height));
	float dx = width - fFrame.Width();
	float dy = height - fFrame.Height();
	if (dx == 0 && dy == 0)
		return;
	BRect old = fFrame;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	// The children are placed before FrameResized is called, so the hook finds them in their new
	// frames and may still correct them.
	for (BView* child : fChildren)
		child->_ParentResized(dx, dy);
	_InvalidateInParent(old);
	_InvalidateInParent(fFrame);
	if (fWindow != nullptr && (fFlags & B_FRAME_EVENTS) != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

// Applies the resizing mode: each edge keeps its distance to the parent edge its rule names.
void
BView::_ParentResized(float dx, float dy)
{
	auto follow = [](uint32 rule, float delta) -> float {
		switch (rule) {
			case _VIEW_RIGHT_:
			case _VIEW_BOTTOM_:
				return delta;
			// Half the change goes to an edge. With both edges centred the view keeps its size and
			// moves by half: a parent 20 wider shifts it by 10.
			case _VIEW_CENTER_:
				return std::round(delta / 2);
			default:
				return 0;
		}
	};
	// The mode packs one rule into four bits for each edge: top, left, bottom and right from high
	// to low. With left following left and right following right, a parent 20 wider leaves the
	// left edge and moves the right one by 20.
	uint32 topRule = (fResizingMode >> 12) & 0xf;
	uint32 leftRule = (fResizingMode >> 8) & 0xf;
	uint32 bottomRule = (fResizingMode >> 4) & 0xf;
	uint32 rightRule = fResizingMode & 0xf;
	// An axis without rules stays at its distance from the parent's left or top.
	if (leftRule == 0 && rightRule == 0)
		leftRule = rightRule = _VIEW_LEFT_;
	if (topRule == 0 && bottomRule == 0)
		topRule = bottomRule = _VIEW_TOP_;

	BRect frame = fFrame;
	frame.left += follow(leftRule, dx);
	frame.right += follow(rightRule, dx);
	frame.top += follow(topRule, dy);
	frame.bottom += follow(bottomRule, dy);
	// A parent that shrinks a lot can push an edge past its opposite; the frame then collapses to
	// width or height 0.
	if (frame.right < frame.left)
		frame.right = frame.left;
	if (frame.bottom < frame.top)
		frame.bottom = frame.top;
	_SetFrame(frame);
}

// Moves and resizes at once, as a parent's resize does; the caller repaints.
void
BView::_SetFrame(BRect frame)
{
	// The differences must be taken before fFrame is overwritten. They decide which hooks run and
	// what the children receive.
	bool moved = frame.LeftTop() != fFrame.LeftTop();
	float dx = frame.Width() - fFrame.Width();
	float dy = frame.Height() - fFrame.Height();
	fFrame = frame;
	if (dx != 0 || dy != 0) {
		for (BView* child : fChildren)
			child->_ParentResized(dx, dy);
	}
	if (fWindow == nullptr || (fFlags & B_FRAME_EVENTS) == 0)
		return;
	if (moved)
		FrameMoved(fFrame.LeftTop());
	if (dx != 0 || dy != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void
BView::ScrollTo(BPoint where)
{
	where.x = std::round(where.x);
	where.y = std::round(where.y);
	if (where == fScroll)
		return;
	// The way the contents move, opposite to the scroll: going from y = 0 to 30 gives -30, so the
	// picture moves up.
	BPoint moved = fScroll - where;
	fScroll = where;
	_ScrollContents(moved.x, moved.y);
	// Scrolled by other means (a text view following its caret), the view moves its bars along.
	// A bar set to where the view already is does not scroll it again.
	if (fHorizontalScrollBar != nullptr)
		fHorizontalScrollBar->SetValue(where.x);
	if (fVerticalScrollBar != nullptr)
		fVerticalScrollBar->SetValue(where.y);
}

void
BView::ScrollWithMouseWheelDelta(BScrollBar* scrollBar, float delta)
{
	if (scrollBar == nullptr || delta == 0)
		return;
	float smallStep, largeStep;
	scrollBar->GetSteps(&smallStep, &largeStep);
	int32 modifiers = 0;
	if (fWindow != nullptr && fWindow->CurrentMessage() != nullptr)
		fWindow->CurrentMessage()->FindInt32("modifiers", &modifiers);
	// A notch moves three lines; with Shift, a page.
	delta *= (modifiers & B_SHIFT_KEY) != 0 ? largeStep : 3 * smallStep;
	scrollBar->SetValue(scrollBar->Value() + delta);
}

void
BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScroll.x + dx, fScroll.y + dy));
}

BScrollBar*
BView::ScrollBar(orientation posture) const
{
	return posture == B_HORIZONTAL ? fHorizontalScrollBar : fVerticalScrollBar;
}

// Where this view's coordinate origin lies in the window.
BPoint
BView::_WindowOffset() const
{
	// The view's corner shows the point fScroll, so the origin lies that much before it. A frame
	// at (10, 20) scrolled to (0, 30), in an unscrolled parent at (5, 5), puts the origin at (15,
	// -5).
	BPoint offset(fFrame.left - fScroll.x, fFrame.top - fScroll.y);
	for (const BView* parent = fParent; parent != nullptr; parent = parent->fParent)
		offset +=
			BPoint(parent->fFrame.left - parent->fScroll.x, parent->fFrame.top - parent->fScroll.y);
	return offset;
}

BRect
BView::_ToWindow(BRect rect) const
{
	BPoint offset = _WindowOffset();
	rect.OffsetBy(offset);
	return rect;
}

BPoint
BView::_ToWindow(BPoint point) const
{
	return point + _WindowOffset();
}

// Cuts the bounds to those of every ancestor. For a view scrolled out of sight the result is an
// invalid rect, which callers have to test for.
BRect
BView::_VisibleInWindow() const
{
	BRect visible = _ToWindow(Bounds());
	for (const BView* parent = fParent; parent != nullptr; parent = parent->fParent)
		visible = visible & parent->_ToWindow(parent->Bounds());
	return visible;
}

void
BView::ConvertToScreen(BPoint* point) const
{
	*point = _ToWindow(*point);
	if (fWindow != nullptr)
		fWindow->ConvertToScreen(point);
}

BPoint
BView::ConvertToScreen(BPoint point) const
{
	ConvertToScreen(&point);
	return point;
}

// Only the corner is converted and the size kept, which is enough because views are shifted but
// not scaled.
void
BView::ConvertToScreen(BRect* rect) const
{
	BPoint leftTop = ConvertToScreen(rect->LeftTop());
	rect->OffsetTo(leftTop);
}

BRect
BView::ConvertToScreen(BRect rect) const
{
	ConvertToScreen(&rect);
	return rect;
}

void
BView::ConvertFromScreen(BPoint* point) const
{
	// Undoes ConvertToScreen in reverse order: first from the screen to the window, then to this
	// view. Without a window the point is taken to be in window coordinates.
	if (fWindow != nullptr)
		fWindow->ConvertFromScreen(point);
	*point -= _WindowOffset();
}

BPoint
BView::ConvertFromScreen(BPoint point) const
{
	ConvertFromScreen(&point);
	return point;
}

void
BView::ConvertFromScreen(BRect* rect) const
{
	BPoint leftTop = ConvertFromScreen(rect->LeftTop());
	rect->OffsetTo(leftTop);
}

BRect
BView::ConvertFromScreen(BRect rect) const
{
	ConvertFromScreen(&rect);
	return rect;
}

// The frame is in the parent's coordinates and its corner shows fScroll. With the frame's left at
// 10 and a scroll of 4, x = 4 becomes 10.
void
BView::ConvertToParent(BPoint* point) const
{
	point->x += fFrame.left - fScroll.x;
	point->y += fFrame.top - fScroll.y;
}

BPoint
BView::ConvertToParent(BPoint point) const
{
	ConvertToParent(&point);
	return point;
}

void
BView::ConvertToParent(BRect* rect) const
{
	rect->OffsetBy(fFrame.left - fScroll.x, fFrame.top - fScroll.y);
}

BRect
BView::ConvertToParent(BRect rect) const
{
	ConvertToParent(&rect);
	return rect;
}

void
BView::ConvertFromParent(BPoint* point) const
{
	point->x -= fFrame.left - fScroll.x;
	point->y -= fFrame.top - fScroll.y;
}

BPoint
BView::ConvertFromParent(BPoint point) const
{
	ConvertFromParent(&point);
	return point;
}

void
BView::ConvertFromParent(BRect* rect) const
{
	// The offset is that of ConvertToParent with its sign turned.
	rect->OffsetBy(fScroll.x - fFrame.left, fScroll.y - fFrame.top);
}

BRect
BView::ConvertFromParent(BRect rect) const
{
	ConvertFromParent(&rect);
	return rect;
}

void
BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

uint32
BView::ResizingMode() const
{
	return fResizingMode;
}

void
BView::SetFlags(uint32 flags)
{
	// Compared with the old flags before they are replaced, so the pulse is started when the flag
	// is newly set and not on every call.
	bool pulse = (flags & B_PULSE_NEEDED) != 0 && (fFlags & B_PULSE_NEEDED) == 0;
	fFlags = flags;
	if (pulse && fWindow != nullptr)
		fWindow->_StartPulse();
}

uint32
BView::Flags() const
{
	return fFlags;
}

void
BView::Show()
{
	// A Show without a matching Hide is ignored, which keeps the count from going below 0.
	if (fHideCount == 0)
		return;
	if (--fHideCount == 0)
		_InvalidateInParent(fFrame);
}

void
BView::Hide()
{
	// Calls nest: after two Hides it takes two Shows to bring the view back, and only the first
	// Hide repaints and moves the focus.
	if (fHideCount++ > 0)
		return;
	_InvalidateInParent(fFrame);
	if (fWindow != nullptr) {
		BView* focus = fWindow->CurrentFocus();
		// Walks up from the focused view; if this view is on the way, the focus lies in the part
		// just hidden and is given up, so keys do not go to something out of sight.
		for (BView* view = focus; view != nullptr; view = view->fParent) {
			if (view == this) {
				focus->MakeFocus(false);
				break;
			}
		}
	}
}

bool
BView::IsHidden() const
{
	return IsHidden(nullptr);
}

// With lookingFrom given, neither that view, its ancestors nor the window are asked, so the answer
// is whether the view is hidden as seen from there. The view's own count is always included.
bool
BView::IsHidden(const BView* lookingFrom) const
{
	if (fHideCount > 0)
		return true;
	if (fWindow != nullptr && fWindow->IsHidden() && lookingFrom == nullptr)
		return true;
	for (const BView* parent = fParent; parent != nullptr && parent != lookingFrom;
		 parent = parent->fParent) {
		if (parent->fHideCount > 0)
			return true;
	}
	return false;
}

void
BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
	// Without a window there is no pointer to report, so the position is (0, 0) with no buttons.
	if (fWindow == nullptr) {
		if (location != nullptr)
			*location = BPoint(0, 0);
		if (buttons != nullptr)
			*buttons = 0;
		return;
	}
	if (checkMessageQueue) {
		// A tracking loop keeps the window's loop from drawing; let what it changed show.
		fWindow->UpdateIfNeeded();
		// The next move or the release waiting in the queue is taken instead of being handed
		// out later: the loop sees the pointer step by step and the button go up.
		BMessageQueue* queue = fWindow->MessageQueue();
		BMessage* found = nullptr;
		queue->Lock();
		// Takes the earliest move or release. FindMessage returns null behind the last message,
		// which ends the loop, and the queue stays locked so the search and the removal see the
		// same contents.
		for (int32 i = 0; BMessage* message = queue->FindMessage(i); i++) {
			if (message->what == B_MOUSE_MOVED || message->what == B_MOUSE_UP) {
				found = message;
				break;
			}
		}
		if (found != nullptr)
			queue->RemoveMessage(found);
		queue->Unlock();
		if (found != nullptr) {
			// The window updates its stored position and buttons from the message. Once off the
			// queue the message belongs to this method, hence the delete.
			fWindow->_TakeMouseState(found);
			delete found;
			if (location != nullptr)
				*location = fWindow->fMousePosition - _WindowOffset();
			if (buttons != nullptr)
				*buttons = fWindow->fMouseButtons;
			return;
		}
	}
	// The live pointer, as the display last saw it, unless this window has handled newer
	// pointer input than that (input posted to it directly, not through the display).
	BPoint screenWhere;
	uint32 held = 0;
	bigtime_t when = 0;
	BPrivate::display_pointer(&screenWhere, &held, &when);
	BPoint where = fWindow->fMousePosition;
	// The newer of the two sources wins as a whole: position and buttons come both from the
	// display or both from the window.
	if (when > fWindow->fMouseWhen) {
		where = fWindow->ConvertFromScreen(screenWhere);
	} else
		held = fWindow->fMouseButtons;
	if (location != nullptr)
		*location = where - _WindowOffset();
	if (buttons != nullptr)
		*buttons = held;
}

status_t
BView::SetMouseEventMask(uint32 mask, uint32)
{
	fEventMask = mask;
	// With a button down, this view becomes the window's fMouseView, so the call has its full
	// effect from within MouseDown, where BTextView and ToggleControl make it.
	if (fWindow != nullptr && (mask & B_POINTER_EVENTS) != 0 && fWindow->fMouseButtons != 0)
		fWindow->fMouseView = this;
	return B_OK;
}

status_t
BView::SetEventMask(uint32 mask, uint32 options)
{
	return SetMouseEventMask(mask, options);
}

uint32
BView::EventMask()
{
	return fEventMask;
}

// #pragma mark - state


void
BView::SetViewColor(rgb_color color)
{
	// Returning early on an equal colour spares a repaint. The view colour is the background _Draw
	// fills in, so a real change invalidates the view.
	if (color == fViewColor)
		return;
	fViewColor = color;
	Invalidate();
}

void
BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(rgb_color { red, green, blue, alpha });
}

rgb_color
BView::ViewColor() const
{
	return fViewColor;
}

// Affects drawing from now on; what is already painted stays, so nothing is invalidated.
void
BView::SetHighColor(rgb_color color)
{
	fState.high = color;
}

void
BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(rgb_color { red, green, blue, alpha });
}

rgb_color
BView::HighColor() const
{
	return fState.high;
}

void
BView::SetLowColor(rgb_color color)
{
	fState.low = color;
}

void
BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(rgb_color { red, green, blue, alpha });
}

rgb_color
BView::LowColor() const
{
	return fState.low;
}

void
BView::SetDrawingMode(drawing_mode mode)
{
	fState.mode = mode;
}

drawing_mode
BView::DrawingMode() const
{
	return fState.mode;
}

void
BView::SetPenSize(float size)
{
	fState.penSize = std::max(0.0f, size);
}

float
BView::PenSize() const
{
	return fState.penSize;
}

void
BView::MovePenTo(BPoint point)
{
	fState.penLocation = point;
}

void
BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void
BView::MovePenBy(float x, float y)
{
	fState.penLocation += BPoint(x, y);
}

BPoint
BView::PenLocation() const
{
	return fState.penLocation;
}

void
BView::SetOrigin(BPoint origin)
{
	fState.origin = origin;
}

void
BView::SetOrigin(float x, float y)
{
	SetOrigin(BPoint(x, y));
}

BPoint
BView::Origin() const
{
	return fState.origin;
}

// Saves the whole drawing state at once: colours, mode, pen, origin and font. The view colour and
// the scroll position are not part of it.
void
BView::PushState()
{
	fStateStack.push_back(fState);
}

void
BView::PopState()
{
	// A PopState without a matching PushState leaves the state as it is.
	if (fStateStack.empty())
		return;
	fState = fStateStack.back();
	fStateStack.pop_back();
}

// Copies the whole font, or just the parts named in the mask, leaving the others as they were. A
// null font changes nothing.
void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	if (mask == B_FONT_ALL) {
		fState.font = *font;
		return;
	}
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		fState.font.SetFamilyAndFace(family, font->Face());
	}
	if ((mask & B_FONT_SIZE) != 0)
		fState.font.SetSize(font->Size());
	if ((mask & B_FONT_SHEAR) != 0)
		fState.font.SetShear(font->Shear());
	if ((mask & B_FONT_ROTATION) != 0)
		fState.font.SetRotation(font->Rotation());
	if ((mask & B_FONT_SPACING) != 0)
		fState.font.SetSpacing(font->Spacing());
	if ((mask & B_FONT_ENCODING) != 0)
		fState.font.SetEncoding(font->Encoding());
	if ((mask & B_FONT_FACE) != 0)
		fState.font.SetFace(font->Face());
	if ((mask & B_FONT_FLAGS) != 0)
		fState.font.SetFlags(font->Flags());
}

void
BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState.font;
}

void
BView::SetFontSize(float size)
{
	BFont font;
	font.SetSize(size);
	// The mask takes just the size from the temporary font, so the family, face and other settings
	// stay.
	SetFont(&font, B_FONT_SIZE);
}

void
BView::GetFontHeight(font_height* height) const
{
	fState.font.GetHeight(height);
}

float
BView::StringWidth(const char* string) const
{
	return fState.font.StringWidth(string);
}

float
BView::StringWidth(const char* string, int32 length) const
{
	return fState.font.StringWidth(string, length);
}

// #pragma mark - drawing


rgb_color
BView::_Color(const pattern& p) const
{
	if (same_pattern(p, B_SOLID_LOW))
		return fState.low;
	if (same_pattern(p, B_SOLID_HIGH))
		return fState.high;
	// Other patterns are drawn as their mix of the two colours.
	int bits = 0;
	// Counts the set bits of the 64. B_MIXED_COLORS has 4 in each of its 8 rows, 32 in all, so
	// black on white mixes to (0 * 32 + 255 * 32) / 64 = 127.
	for (uint8 row : p.data)
		bits += __builtin_popcount(row);
	auto mix = [bits](
				   uint8 high, uint8 low) { return uint8((high * bits + low * (64 - bits)) / 64); };
	return rgb_color { mix(fState.high.red, fState.low.red),
		mix(fState.high.green, fState.low.green), mix(fState.high.blue, fState.low.blue),
		mix(fState.high.alpha, fState.low.alpha) };
}

// Drawing outside Draw goes straight to the window's picture, clipped to this view.
BPrivate::Painter*
BView::_BeginPaint(BRect* touched)
{
	// During Draw the painter set by _Draw is used, with the clip it already has.
	if (fPainter != nullptr)
		return fPainter;
	// A null result tells _Paint to skip the operation: there is no picture, or the view or the
	// touched part cannot be seen.
	if (fWindow == nullptr || fWindow->fSurface == nullptr || IsHidden(nullptr))
		return nullptr;
	BRect visible = _VisibleInWindow();
	*touched = *touched & visible;
	if (!touched->IsValid())
		return nullptr;
	BPrivate::Painter* painter = new BPrivate::Painter(fWindow->fSurface.get());
	BRegion clip(visible);
	// Visible children are cut out of the clip, so a parent drawing outside its turn does not
	// paint over them.
	for (BView* child : fChildren) {
		if (child->fHideCount == 0)
			clip.Exclude(child->_ToWindow(child->Bounds()));
	}
	painter->SetClip(clip.Rects(), clip.CountRects());
	return painter;
}

void
BView::_EndPaint(BPrivate::Painter* painter, BRect touched)
{
	// The shared painter belongs to _Draw and must not be deleted. A temporary one is freed here,
	// and the window is told which area has changed.
	if (painter == fPainter)
		return;
	delete painter;
	fWindow->_Touched(touched);
}

// Runs one drawing operation: touched comes in view coordinates and is converted to the window's
// before a painter is sought. The operation is not called if nothing would show.
template <typename Operation>
void
BView::_Paint(BRect touched, Operation operation)
{
	if (fWindow == nullptr)
		return;
	touched = _ToWindow(touched);
	BPrivate::Painter* painter = _BeginPaint(&touched);
	if (painter == nullptr)
		return;
	// The operation adds this offset to its coordinates: the view's place in the window plus the
	// origin from SetOrigin.
	operation(*painter, _WindowOffset() + fState.origin);
	_EndPaint(painter, touched);
}

void
BView::StrokeLine(BPoint toPoint, pattern p)
{
	StrokeLine(fState.penLocation, toPoint, p);
}

void
BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
	// The pen moves before any early return, so a chain of lines continues from the right point
	// even while nothing is drawn.
	fState.penLocation = end;
	rgb_color color = _Color(p);
	// In over mode the transparent colour leaves the pixels untouched, so there is nothing to
	// paint.
	if (fState.mode == B_OP_OVER && is_transparent(color))
		return;
	BRect area(std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
		std::max(start.y, end.y));
	_Paint(pixel_bounds(area, fState.penSize), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.StrokeLine(
			start + offset, end + offset, color, fState.penSize, paint_mode(fState.mode));
	});
}

void
BView::StrokeRect(BRect rect, pattern p)
{
	rgb_color color = _Color(p);
	if (!rect.IsValid() || (fState.mode == B_OP_OVER && is_transparent(color)))
		return;
	_Paint(pixel_bounds(rect, fState.penSize), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.StrokeRect(
			rect.OffsetByCopy(offset.x, offset.y), color, fState.penSize, paint_mode(fState.mode));
	});
}

void
BView::FillRect(BRect rect, pattern p)
{
	rgb_color color = _Color(p);
	if (!rect.IsValid() || (fState.mode == B_OP_OVER && is_transparent(color)))
		return;
	_Paint(pixel_bounds(rect, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.FillRect(rect.OffsetByCopy(offset.x, offset.y), color, paint_mode(fState.mode));
	});
}

void
BView::FillRegion(BRegion* region, pattern p)
{
	if (region == nullptr)
		return;
	for (int32 i = 0; i < region->CountRects(); i++)
		FillRect(region->RectAt(i), p);
}

void
BView::InvertRect(BRect rect)
{
	if (!rect.IsValid())
		return;
	_Paint(pixel_bounds(rect, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.InvertRect(rect.OffsetByCopy(offset.x, offset.y));
	});
}

void
BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	rgb_color color = _Color(p);
	if (!rect.IsValid())
		return;
	_Paint(pixel_bounds(rect, fState.penSize), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.StrokeRoundRect(rect.OffsetByCopy(offset.x, offset.y), xRadius, yRadius, color,
			fState.penSize, paint_mode(fState.mode));
	});
}

void
BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	rgb_color color = _Color(p);
	if (!rect.IsValid())
		return;
	_Paint(pixel_bounds(rect, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.FillRoundRect(rect.OffsetByCopy(offset.x, offset.y), xRadius, yRadius, color,
			paint_mode(fState.mode));
	});
}

void
BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
	StrokeEllipse(
		BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void
BView::StrokeEllipse(BRect rect, pattern p)
{
	rgb_color color = _Color(p);
	if (!rect.IsValid())
		return;
	_Paint(pixel_bounds(rect, fState.penSize), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.StrokeEllipse(
			rect.OffsetByCopy(offset.x, offset.y), color, fState.penSize, paint_mode(fState.mode));
	});
}

void
BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
	FillEllipse(
		BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void
BView::FillEllipse(BRect rect, pattern p)
{
	rgb_color color = _Color(p);
	if (!rect.IsValid())
		return;
	_Paint(pixel_bounds(rect, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.FillEllipse(rect.OffsetByCopy(offset.x, offset.y), color, paint_mode(fState.mode));
	});
}

void
BView::StrokePolygon(const BPoint* points, int32 count, bool closed, pattern p)
{
	// A line needs two points; FillPolygon asks for three, as fewer enclose no area.
	if (points == nullptr || count < 2)
		return;
	rgb_color color = _Color(p);
	BRect area = polygon_bounds(points, count);
	_Paint(pixel_bounds(area, fState.penSize), [&](BPrivate::Painter& painter, BPoint offset) {
		std::vector<BPoint> moved = offset_points(points, count, offset);
		painter.StrokePolygon(
			moved.data(), count, closed, color, fState.penSize, paint_mode(fState.mode));
	});
}

void
BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
	if (points == nullptr || count < 3)
		return;
	rgb_color color = _Color(p);
	BRect area = polygon_bounds(points, count);
	_Paint(pixel_bounds(area, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		std::vector<BPoint> moved = offset_points(points, count, offset);
		painter.FillPolygon(moved.data(), count, color, paint_mode(fState.mode));
	});
}

void
BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	BPoint points[3] = { a, b, c };
	StrokePolygon(points, 3, true, p);
}

void
BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	BPoint points[3] = { a, b, c };
	FillPolygon(points, 3, p);
}

void
BView::DrawString(const char* string, escapement_delta* delta)
{
	if (string != nullptr)
		DrawString(string, static_cast<int32>(std::strlen(string)), fState.penLocation, delta);
}

void
BView::DrawString(const char* string, BPoint location, escapement_delta* delta)
{
	if (string != nullptr)
		DrawString(string, static_cast<int32>(std::strlen(string)), location, delta);
}

void
BView::DrawString(const char* string, int32 length, escapement_delta* delta)
{
	DrawString(string, length, fState.penLocation, delta);
}

void
BView::DrawString(const char* string, int32 length, BPoint location, escapement_delta*)
{
	// The location is the left end of the baseline, and the text is drawn in the high colour.
	// Empty or null strings leave the pen where it is.
	if (string == nullptr || length <= 0)
		return;
	// Stops at a zero byte within the given length, so a length larger than the string reads no
	// further than its end.
	length = static_cast<int32>(strnlen(string, length));
	float width = fState.font.StringWidth(string, length);
	// Moves the pen behind the text, so the next DrawString without a location continues there,
	// also when this text is transparent or out of sight.
	fState.penLocation = BPoint(location.x + width, location.y);
	if (fState.mode == B_OP_OVER && is_transparent(fState.high))
		return;
	font_height height;
	fState.font.GetHeight(&height);
	// Reaches from the ascent above the baseline to the descent below it, with 2 pixels to spare
	// on each side for glyphs that overhang their advance width.
	BRect area(location.x - 2, location.y - height.ascent - 2, location.x + width + 2,
		location.y + height.descent + 2);
	BPrivate::FontDescription description;
	fState.font.GetDescription(&description);
	rgb_color color = fState.high;
	_Paint(pixel_bounds(area, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		painter.DrawString(
			string, length, location + offset, description, color, paint_mode(fState.mode));
	});
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK || !source.IsValid()
		|| !destination.IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	// Bitmap rects may start anywhere; pixels are counted from the bitmap's left top.
	source.OffsetBy(-bounds.left, -bounds.top);
	// The product is formed in size_t, so a large bitmap does not overflow int32. GetARGB then
	// fills one 32-bit value per pixel.
	std::vector<uint32> pixels(size_t(width) * height);
	bitmap->GetARGB(pixels.data());
	_Paint(pixel_bounds(destination, 0), [&](BPrivate::Painter& painter, BPoint offset) {
		// The row length is given in bytes, 4 for each pixel.
		painter.DrawPixels(pixels.data(), width, height, width * 4, source,
			destination.OffsetByCopy(offset.x, offset.y), paint_mode(fState.mode));
	});
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void
BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	BRect bounds = bitmap->Bounds();
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void
BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fState.penLocation);
}

// Draws at once like DrawBitmap, so the bitmap may be changed or deleted after the call returns.
void
BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
{
	DrawBitmap(bitmap, source, destination);
}

void
BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destination)
{
	DrawBitmap(bitmap, destination);
}

void
BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
	DrawBitmap(bitmap, where);
}

// Marks an area for repainting and draws nothing itself. Without a window, or while the view is
// hidden, the call has no effect, so setters can use it before the view is attached.
void
BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr || !rect.IsValid() || IsHidden(nullptr))
		return;
	// Cut to the visible part, so an area scrolled out of sight causes no repaint.
	BRect area = _ToWindow(rect) & _VisibleInWindow();
	if (area.IsValid())
		fWindow->_Invalidate(area);
}

void
BView::Invalidate()
{
	Invalidate(Bounds());
}

// frameInParent is in the parent's coordinates; an invalid rect means nothing.
void
BView::_InvalidateInParent(BRect frameInParent)
{
	if (fWindow == nullptr || !frameInParent.IsValid())
		return;
	// Without a parent the frame is already in window coordinates.
	if (fParent == nullptr) {
		fWindow->_Invalidate(frameInParent);
		return;
	}
	// Only the parent's visibility is asked. Hide has already raised this view's own count when it
	// calls here, and testing that would leave the hidden view's picture on the screen.
	if (fParent->IsHidden(nullptr))
		return;
	BRect area = fParent->_ToWindow(frameInParent) & fParent->_VisibleInWindow();
	if (area.IsValid())
		fWindow->_Invalidate(area);
}

void
BView::Flush() const
{
}

void
BView::Sync() const
{
}

// #pragma mark - the window's side


// Draws the dirty part of this view and its children. clip: the part of the window this view
// may cover (its frame within its ancestors).
void
BView::_Draw(BPrivate::Painter& painter, const BRegion& dirty, BRect clip)
{
	// Skipping a hidden or untouched view skips its whole subtree, since children are drawn from
	// here.
	if (fHideCount > 0 || !clip.IsValid() || !dirty.Intersects(clip))
		return;

	// A view owns the pixels its visible children do not cover.
	BRegion own(clip);
	own.IntersectWith(&dirty);
	for (BView* child : fChildren) {
		if (child->fHideCount == 0)
			own.Exclude(child->_ToWindow(child->Bounds()));
	}
	if (!own.IsEmpty()) {
		// The clip keeps both the background and Draw off the children. The rects used below are
		// the frame around the region and may include pixels the view does not own.
		painter.SetClip(own.Rects(), own.CountRects());
		if (!is_transparent(fViewColor))
			painter.FillRect(own.Frame(), fViewColor, BPrivate::kPaintCopy);
		if ((fFlags & B_WILL_DRAW) != 0) {
			BRect update = own.Frame();
			// Turns the window coordinates of the region into those of the view, which Draw
			// expects.
			update.OffsetBy(-_WindowOffset());
			// Set only around the hook, so that drawing calls in Draw use this painter and later
			// ones fall back to a temporary one.
			fPainter = &painter;
			Draw(update);
			fPainter = nullptr;
		}
	}

	// Painted in list order, so later children cover earlier ones. The clip narrows at each level,
	// which keeps a child within all its ancestors.
	for (BView* child : fChildren)
		child->_Draw(painter, dirty, clip & child->_ToWindow(child->Bounds()));

	if ((fFlags & B_DRAW_ON_CHILDREN) != 0 && (fFlags & B_WILL_DRAW) != 0) {
		// Unlike the region used for Draw, this one keeps the children's pixels, so
		// DrawAfterChildren can paint on top of them.
		BRegion all(clip);
		all.IntersectWith(&dirty);
		painter.SetClip(all.Rects(), all.CountRects());
		BRect update = all.Frame();
		update.OffsetBy(-_WindowOffset());
		fPainter = &painter;
		DrawAfterChildren(update);
		fPainter = nullptr;
	}
}

// Appends views in tree order, a parent before its children, which gives the order of navigation.
// A hidden view drops out with its subtree, while a disabled control is left out but its children
// are still visited.
void
BView::_CollectNavigable(std::vector<BView*>& views, uint32 flag)
{
	if (fHideCount > 0)
		return;
	// A disabled control cannot take the keyboard: navigation passes it by.
	const BControl* control = dynamic_cast<const BControl*>(this);
	const BMenuField* field = dynamic_cast<const BMenuField*>(this);
	bool enabled =
		(control == nullptr || control->IsEnabled()) && (field == nullptr || field->IsEnabled());
	if ((fFlags & flag) != 0 && enabled)
		views.push_back(this);
	for (BView* child : fChildren)
		child->_CollectNavigable(views, flag);
}

// Finds the deepest visible view at the point and returns this view if none of its children is
// there. Null means the point is outside or the view is hidden.
BView*
BView::_ViewAt(BPoint whereInWindow)
{
	if (fHideCount > 0 || !_VisibleInWindow().Contains(whereInWindow))
		return nullptr;
	// Later children lie on top of earlier ones.
	for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child) {
		if (BView* found = (*child)->_ViewAt(whereInWindow))
			return found;
	}
	return this;
}

void
BView::SetToolTip(const char* text)
{
	// Null clears the text, since a std::string must not be assigned a null pointer.
	fToolTip = text != nullptr ? text : "";
}

// The pointer refers to the stored string and holds until the next SetToolTip or the end of the
// view.
const char*
BView::ToolTipText() const
{
	return fToolTip.c_str();
}
