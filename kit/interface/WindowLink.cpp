/*
 * Turns what the display reports about a window (input, moves, resizes, activation, screen reader
 * requests) into BMessages on that window's queue, so its own loop handles them. The Display
 * methods build a message and hand it to Post, which drops it once Forget has cleared the window
 * pointer. Mouse and key events are first offered to an open menu, and a plain pointer move may be
 * folded into one still queued. fLock guards the pointer, while the modifier state is shared by
 * all windows of the process.
 */
#include "WindowLink.h"

#include "MenuTracker.h"
#include "WindowPrivate.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <MessageQueue.h>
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

// Waits on fLock for a Post or merge in progress, so once this returns no call here touches the
// window again.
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
	// The lock stays held during PostMessage, otherwise the window could go between the check and
	// the call.
	if (fWindow != nullptr)
		fWindow->PostMessage(message);
}

void
WindowLink::DisplayMouse(MouseKind kind, BPoint where, BPoint screenWhere, uint32 buttons,
	uint32 modifiers, int32 clicks)
{
	// Stored before the menu gets its chance, so modifiers() is current even for events the window
	// never sees.
	sModifiers = modifiers;
	// An open menu takes the pointer from every window, wherever the desktop delivered it.
	if (kind == kMouseExited) {
		// An exit is not routed to the menu, just withheld from the window while one is open.
		if (MenuTracker::Current())
			return;
	} else {
		int32 menuKind = kind == kMouseDown ? MenuTracker::kDown
			: kind == kMouseUp              ? MenuTracker::kUp
											: MenuTracker::kMoved;
		if (MenuTracker::RouteMouse(menuKind, screenWhere, buttons))
			return;
	}
	// An exit also goes out as B_MOUSE_MOVED; only the "be:exited" field added below tells it from
	// a move.
	uint32 what = B_MOUSE_MOVED;
	if (kind == kMouseDown)
		what = B_MOUSE_DOWN;
	else if (kind == kMouseUp)
		what = B_MOUSE_UP;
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
	// Presses, releases and exits are not merged, so each of them keeps its own place in the
	// queue.
	if (kind == kMouseMoved && _MergeMove(message))
		return;
	Post(&message);
}

bool
WindowLink::_MergeMove(const BMessage& move)
{
	// A window busy with something else would otherwise find a long trail of moves waiting;
	// the newest one replaces a move from the display still waiting last in the queue.
	std::lock_guard<std::mutex> guard(fLock);
	if (fWindow == nullptr)
		return false;
	// The queue stays locked from the lookup to the last replacement, so the loop cannot take the
	// message out while it is being rewritten.
	BMessageQueue* queue = fWindow->MessageQueue();
	queue->Lock();
	// An empty queue gives index -1 and no message, and the move is then posted as usual.
	BMessage* last = queue->FindMessage(queue->CountMessages() - 1);
	// Only the last message counts, so a move is not carried back across a press or a key. The
	// differing defaults, -1 and -2, keep two messages that both lack "buttons" from matching.
	bool merged = last != nullptr && last->what == B_MOUSE_MOVED && last->HasPoint("screen_where")
		&& !last->HasBool("be:exited")
		&& last->GetInt32("buttons", -1) == move.GetInt32("buttons", -2);
	if (merged) {
		BPoint where, screenWhere;
		move.FindPoint("where", &where);
		move.FindPoint("screen_where", &screenWhere);
		// "buttons" needs no replacing, since it was just found equal.
		last->ReplaceInt64("when", move.GetInt64("when", 0));
		last->ReplacePoint("where", where);
		last->ReplacePoint("screen_where", screenWhere);
		last->ReplaceInt32("modifiers", move.GetInt32("modifiers", 0));
	}
	queue->Unlock();
	return merged;
}

void
WindowLink::DisplayWheel(
	float deltaX, float deltaY, BPoint where, BPoint screenWhere, uint32 modifiers)
{
	BMessage message(B_MOUSE_WHEEL_CHANGED);
	message.AddInt64("when", system_time());
	message.AddPoint("where", where);
	message.AddPoint("screen_where", screenWhere);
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
	// And the keyboard: arrows, Enter and Escape work the menu.
	if (down ? MenuTracker::RouteKey(bytes) : MenuTracker::Current() != nullptr)
		return;
	BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
	message.AddInt64("when", system_time());
	message.AddString("bytes", bytes.c_str());
	// A character of three UTF-8 bytes adds three "byte" entries. Unlike the string above, which
	// ends at the first zero byte, these also carry a zero.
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
	// A BRect spans one less than its pixel count: 640 pixels run from 0 to 639, so the message
	// says 639.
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

void
WindowLink::DisplayAccessibleRequest(const AccessibleRequest& request)
{
	BMessage message(kMsgAccessible);
	message.AddInt32("op", request.op);
	message.AddUInt64("id", request.id);
	message.AddUInt32("action", request.action);
	message.AddInt32("start", request.start);
	message.AddInt32("end", request.end);
	message.AddString("text", request.text.c_str());
	message.AddDouble("value", request.value);
	Post(&message);
}

void
WindowLink::DisplayAccessibilityWanted()
{
	// Shares its code with the requests above; the "wanted" field tells them apart.
	BMessage message(kMsgAccessible);
	message.AddBool("wanted", true);
	Post(&message);
}

} // namespace BPrivate
