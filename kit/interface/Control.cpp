#include "Control.h"

#include <Message.h>
#include <OS.h>
#include <Window.h>
#include <cmath>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags),
	BInvoker(message, nullptr),
	fLabel(label != nullptr ? label : ""),
	fValue(B_CONTROL_OFF),
	fEnabled(true),
	fTracking(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
}

BControl::~BControl()
{
}

void
BControl::AttachedToWindow()
{
	// A control sits on its parent's panel and, unless told otherwise, reports to its window.
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(ViewColor());
	}
	if (!Messenger().IsValid())
		SetTarget(Window());
	BView::AttachedToWindow();
}

void
BControl::MakeFocus(bool focus)
{
	// Also when the focus seems unchanged: a control hears that it lost the focus after the
	// window moved it, and must still take its focus mark away.
	BView::MakeFocus(focus);
	Invalidate();
}

void
BControl::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	// The focus mark shows only in the active window.
	if (IsFocus())
		Invalidate();
}

void
BControl::KeyDown(const char* bytes, int32 numBytes)
{
	BView::KeyDown(bytes, numBytes);
}

void
BControl::MessageReceived(BMessage* message)
{
	BView::MessageReceived(message);
}

void
BControl::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	if (text == fLabel)
		return;
	fLabel = text;
	Invalidate();
}

const char*
BControl::Label() const
{
	return fLabel.c_str();
}

void
BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void
BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled control is skipped by keyboard navigation and gives up the focus.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

status_t
BControl::Invoke(BMessage* message)
{
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;
	// Sent here rather than through BInvoker::Invoke so "source" is the control itself, not its
	// invoker part, which lives at another address.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", static_cast<BControl*>(this));
	copy.AddInt32("be:value", fValue);
	return Messenger().SendMessage(&copy, HandlerForReply(), Timeout());
}

rgb_color
BControl::LabelColor(rgb_color high) const
{
	if (!fEnabled)
		return tint_color(ViewColor(), B_DISABLED_LABEL_TINT);
	return high;
}

void
BControl::DrawFocusMark(BRect labelRect)
{
	if (!IsFocus() || !fEnabled || (Window() != nullptr && !Window()->IsActive()))
		return;
	SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	StrokeLine(BPoint(labelRect.left, labelRect.bottom), BPoint(labelRect.right, labelRect.bottom));
}

float
BControl::CenteredBaseline(BRect rect) const
{
	font_height height;
	GetFontHeight(&height);
	float textHeight = ceilf(height.ascent + height.descent);
	return floorf(rect.top + (rect.Height() + 1 - textHeight) / 2 + height.ascent);
}
