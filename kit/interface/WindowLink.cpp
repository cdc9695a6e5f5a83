#include "WindowLink.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <Window.h>
#include <atomic>

namespace {

// The modifier keys as the last input from the desktop had them.
std::atomic<uint32> sModifiers { 0 };

} // namespace

uint32
modifiers()
{
	return sModifiers;
}

namespace BPrivate {

WindowLink::WindowLink(BWindow* window) :
	fWindow(window)
{
}

void
WindowLink::Forget()
{
	std::lock_guard<std::mutex> guard(fLock);
	fWindow = nullptr;
}

void
WindowLink::Post(BMessage* message)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fWindow != nullptr)
		fWindow->PostMessage(message);
}

void
WindowLink::DisplayMouse(MouseKind kind, BPoint where, BPoint screenWhere, uint32 buttons,
	uint32 modifiers, int32 clicks)
{
	uint32 what = B_MOUSE_MOVED;
	if (kind == kMouseDown)
		what = B_MOUSE_DOWN;
	else if (kind == kMouseUp)
		what = B_MOUSE_UP;
	sModifiers = modifiers;
	BMessage message(what);
	message.AddInt64("when", system_time());
	message.AddPoint("where", where);
	message.AddPoint("screen_where", screenWhere);
	message.AddInt32("buttons", static_cast<int32>(buttons));
	message.AddInt32("modifiers", static_cast<int32>(modifiers));
	if (kind == kMouseDown)
		message.AddInt32("clicks", clicks);
	if (kind == kMouseExited)
		message.AddBool("be:exited", true);
	Post(&message);
}

void
WindowLink::DisplayWheel(float deltaX, float deltaY, uint32 modifiers)
{
	BMessage message(B_MOUSE_WHEEL_CHANGED);
	message.AddInt64("when", system_time());
	message.AddFloat("be:wheel_delta_x", deltaX);
	message.AddFloat("be:wheel_delta_y", deltaY);
	message.AddInt32("modifiers", static_cast<int32>(modifiers));
	Post(&message);
}

void
WindowLink::DisplayKey(
	bool down, const std::string& bytes, int32 key, int32 rawChar, uint32 modifiers, int32 repeat)
{
	sModifiers = modifiers;
	BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
	message.AddInt64("when", system_time());
	message.AddString("bytes", bytes.c_str());
	for (char byte : bytes)
		message.AddInt8("byte", static_cast<int8>(byte));
	message.AddInt32("key", key);
	message.AddInt32("raw_char", rawChar);
	message.AddInt32("modifiers", static_cast<int32>(modifiers));
	if (repeat > 0)
		message.AddInt32("be:key_repeat", repeat);
	Post(&message);
}

void
WindowLink::DisplayMoved(BPoint screenLeftTop)
{
	BMessage message(B_WINDOW_MOVED);
	message.AddInt64("when", system_time());
	message.AddPoint("where", screenLeftTop);
	Post(&message);
}

void
WindowLink::DisplayResized(int32 width, int32 height)
{
	BMessage message(B_WINDOW_RESIZED);
	message.AddInt64("when", system_time());
	message.AddInt32("width", width - 1);
	message.AddInt32("height", height - 1);
	Post(&message);
}

void
WindowLink::DisplayCloseRequested()
{
	BMessage message(B_QUIT_REQUESTED);
	Post(&message);
}

void
WindowLink::DisplayActivated(bool active)
{
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddInt64("when", system_time());
	message.AddBool("active", active);
	Post(&message);
}

void
WindowLink::DisplayMinimized(bool minimized)
{
	BMessage message(B_MINIMIZE);
	message.AddInt64("when", system_time());
	message.AddBool("minimize", minimized);
	message.AddBool("be:from_display", true);
	Post(&message);
}

} // namespace BPrivate
