/*
 * Gives the event views their shared button row and fits them to the window on attachment. The
 * constructor places the buttons within the frame it is given; the follow modes then keep them at
 * the bottom left when AttachedToWindow resizes the view.
 */
#include "VeskViewBase.h"

#include "VeskMRWindow.h"

#include <Button.h>
#include <Message.h>
#include <Window.h>

namespace {

const float kInset = 4;
const float kRowHeight = 36;
const float kButtonWidth = 72;

} // namespace

VeskViewBase::VeskViewBase(VeskEvent*, BRect frame) :
	BView(frame, "mainview", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE),
	fWindow(nullptr)
{
	BRect inset = Bounds().InsetByCopy(kInset, kInset);
	BRect row(
		inset.left, inset.bottom - 4 - kRowHeight, inset.left + kButtonWidth - 1, inset.bottom - 4);
	fClose = new BButton(
		row, "Close", "Close", new BMessage(MSG_MR_CLOSE), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	row.OffsetBy(kButtonWidth, 0);
	fNext = new BButton(
		row, "Next", "Read Next", new BMessage(MSG_MR_NEXT), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	// Stays disabled until the window's _Update finds more than one event queued.
	fNext->SetEnabled(false);
	AddChild(fClose);
	AddChild(fNext);
	fClose->ResizeToPreferred();
	fNext->ResizeToPreferred();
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
	// Targets are set here because Window() is nullptr until the view is attached.
	_TargetWindow(fClose);
	_TargetWindow(fNext);
}

void
VeskViewBase::_TargetWindow(BButton* button)
{
	if (button != nullptr && Window() != nullptr)
		button->SetTarget(Window());
}
