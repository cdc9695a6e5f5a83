/*
 * Gives the event views their common measurements, bottom button row and fit to the window. The
 * constructor takes its frame as the minimum size and places Close and Read Next. A derived view
 * may then raise the minimum width for long values and place the row again with its own buttons.
 * On attaching, the window's limits have to be set before the base class copies the window's size
 * into the view.
 */
#include "VeskViewBase.h"

#include "VeskMRWindow.h"

#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <TextControl.h>
#include <VeskLayout.h>
#include <Window.h>
#include <algorithm>
#include <cmath>

namespace {

const float kInset = 4;

} // namespace

VeskViewBase::Metrics
VeskViewBase::EventMetrics()
{
	VeskLayout layout(*be_plain_font);
	// These controls are never attached to a window; they exist only to be measured in the current
	// plain font.
	BTextControl field(BRect(0, 0, 100, 10), "field", "Field:", "", nullptr);
	BButton button(BRect(0, 0, 10, 10), "button", "Close", nullptr);
	Metrics metrics;
	metrics.inset = kInset;
	metrics.spacing = layout.Spacing();
	metrics.line = layout.LineHeight();
	metrics.field = VeskLayout::PreferredHeight(&field);
	// Three pixels above the field and three below: a field of 24 gives a box of 30.
	metrics.box = metrics.field + 6;
	metrics.button = VeskLayout::PreferredHeight(&button);
	return metrics;
}

float
VeskViewBase::ButtonRowWidth(std::initializer_list<const char*> labels)
{
	float width = 0;
	for (const char* label : labels) {
		BButton button(BRect(0, 0, 10, 10), "button", label, nullptr);
		width += VeskLayout::PreferredWidth(&button);
	}
	// Gaps lie only between buttons. At least one label is needed, as the unsigned size() - 1
	// would wrap for an empty list.
	return width + (labels.size() - 1) * EventMetrics().spacing;
}

VeskViewBase::VeskViewBase(VeskEvent*, BRect frame) :
	BView(frame, "mainview", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE),
	fWindow(nullptr),
	fMinimum(frame.Width(), frame.Height())
{
	Metrics metrics = EventMetrics();
	BRect inset = Bounds().InsetByCopy(kInset, kInset);
	// With a frame 240 high and a button of 30 the row runs from 203 to 232.
	BRect row(inset.left, inset.bottom - 4 - metrics.button + 1, inset.left + 10, inset.bottom - 4);
	fClose = new BButton(
		row, "Close", "Close", new BMessage(MSG_MR_CLOSE), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	fNext = new BButton(
		row, "Next", "Read Next", new BMessage(MSG_MR_NEXT), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	fNext->SetEnabled(false);
	AddChild(fClose);
	AddChild(fNext);
	_PlaceButtons({ fClose, fNext });
}

void
VeskViewBase::_PlaceButtons(std::initializer_list<BButton*> buttons)
{
	float spacing = EventMetrics().spacing;
	float x = kInset;
	float top = fClose->Frame().top;
	for (BButton* button : buttons) {
		button->ResizeToPreferred();
		button->MoveTo(x, top);
		// A BRect's width is one less than its pixels, hence the 1: after a button 60 pixels wide
		// at x = 4, with a spacing of 8, the next starts at 72.
		x += button->Bounds().Width() + 1 + spacing;
		// Last of the view's children, in the row's order: Tab comes to the row after the
		// event's text and goes along it from left to right.
		if (button->Parent() == this) {
			RemoveChild(button);
			AddChild(button);
		}
	}
}

float
VeskViewBase::_ValueWidth(BTextControl* field)
{
	// The label's column, then the value inside the field's frame and margins.
	return field->Divider() + ceilf(field->StringWidth(field->Text())) + 8;
}

void
VeskViewBase::_WidenFor(BTextControl* field, float needed)
{
	// A field 200 pixels wide that needs 230 lacks 30, so a view of 280 gets a minimum of 310. The
	// minimum is only ever raised, and nothing is resized here.
	float missing = needed - (field->Bounds().Width() + 1);
	if (missing > 0)
		fMinimum.x = std::max(fMinimum.x, Bounds().Width() + missing);
}

void
VeskViewBase::_LimitWindow(BWindow* window)
{
	float minWidth, maxWidth, minHeight, maxHeight;
	window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	// Replaces the minimum left by an earlier view and keeps the maximum.
	window->SetSizeLimits(fMinimum.x, maxWidth, fMinimum.y, maxHeight);
}

VeskViewBase::~VeskViewBase()
{
}

void
VeskViewBase::AttachedToWindow()
{
	BView::AttachedToWindow();
	fWindow = Window();
	MoveTo(0, 0);
	BRect bounds = fWindow->Bounds();
	ResizeTo(bounds.Width(), bounds.Height());
	_TargetWindow(fClose);
	_TargetWindow(fNext);
}

void
VeskViewBase::_TargetWindow(BButton* button)
{
	if (button != nullptr && Window() != nullptr)
		button->SetTarget(Window());
}
