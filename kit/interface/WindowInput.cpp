// Input routing: mouse messages to the view under the pointer (or the one holding it), keys to
// the focus view after its filters, Tab navigation.

#include <List.h>
#include <Message.h>
#include <MessageFilter.h>
#include <View.h>
#include <Window.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

void
set_point(BMessage* message, const char* name, BPoint point)
{
	if (message->ReplacePoint(name, point) != B_OK)
		message->AddPoint(name, point);
}

} // namespace

void
BWindow::_HandleMouse(BMessage* message, BView* addressed)
{
	BPoint where;
	bool hasWhere = message->FindPoint("where", &where) == B_OK;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);

	BView* view = addressed;
	if (addressed != nullptr) {
		// Posted to a view: "where" is already in its coordinates.
		if (hasWhere)
			fMousePosition = addressed->_ToWindow(where);
	} else {
		if (hasWhere)
			fMousePosition = where;
		switch (message->what) {
			case B_MOUSE_DOWN:
				view = FindView(fMousePosition);
				fMouseView = view;
				break;
			case B_MOUSE_UP:
				view = fMouseView != nullptr ? fMouseView : FindView(fMousePosition);
				fMouseView = nullptr;
				break;
			case B_MOUSE_MOVED:
				if (fMouseView != nullptr && buttons != 0)
					view = fMouseView;
				else {
					fMouseView = nullptr;
					view = message->HasBool("be:exited") ? nullptr : FindView(fMousePosition);
				}
				break;
			default:
				view = FindView(fMousePosition);
				break;
		}
	}
	if (message->what != B_MOUSE_WHEEL_CHANGED) {
		fMouseButtons = static_cast<uint32>(buttons);
		fMouseWhen = message->GetInt64("when", system_time());
	}

	BView* previous = fLastMouseMovedView;
	if (message->what == B_MOUSE_MOVED && addressed == nullptr) {
		BView* last = previous;
		if (last != nullptr && last != view && last != fMouseView) {
			last->MouseMoved(fMousePosition - last->_WindowOffset(), B_EXITED_VIEW, nullptr);
			// The hook may have removed views; look again.
			if (view != nullptr && view->fWindow != this)
				view = nullptr;
		}
		fLastMouseMovedView = view;
	}
	if (view == nullptr)
		return;

	BPoint local = fMousePosition - view->_WindowOffset();
	if (hasWhere || addressed == nullptr) {
		set_point(message, "where", local);
		set_point(message, "be:view_where", local);
	}
	if (message->what == B_MOUSE_MOVED) {
		// A view holding the pointer hears whether it is over it; others hear it arrive.
		uint32 transit = B_INSIDE_VIEW;
		if (!view->Bounds().Contains(local))
			transit = B_OUTSIDE_VIEW;
		else if (addressed == nullptr && view != previous && view != fMouseView)
			transit = B_ENTERED_VIEW;
		if (message->ReplaceInt32("be:transit", static_cast<int32>(transit)) != B_OK)
			message->AddInt32("be:transit", static_cast<int32>(transit));
	}

	if (addressed != nullptr) {
		_DeliverToView(message, view);
		return;
	}
	BHandler* target = view;
	if (!_RunViewFilters(message, view, &target))
		return;
	if (target != view) {
		if (_IsOwnView(target))
			_DeliverToView(message, static_cast<BView*>(target));
		else if (target != nullptr)
			target->MessageReceived(message);
		return;
	}
	_DeliverToView(message, view);
}

void
BWindow::_TakeMouseState(BMessage* message)
{
	BPoint where;
	if (!message->HasBool("be:exited") && message->FindPoint("where", &where) == B_OK)
		fMousePosition = where;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	fMouseButtons = static_cast<uint32>(buttons);
	fMouseWhen = message->GetInt64("when", system_time());
	if (message->what == B_MOUSE_UP)
		fMouseView = nullptr;
}

void
BWindow::_HandleKey(BMessage* message, BView* addressed)
{
	BView* view = addressed != nullptr ? addressed : fFocus;
	BHandler* target = view != nullptr ? static_cast<BHandler*>(view) : this;
	// Filters of a view the message was posted to have run in the loop already.
	if (addressed == nullptr && view != nullptr && !_RunViewFilters(message, view, &target))
		return;

	if (message->what == B_KEY_DOWN) {
		BView* targetView = _IsOwnView(target) ? static_cast<BView*>(target) : nullptr;
		if (_HandleShortcut(message, targetView))
			return;
		std::string bytes = _KeyBytes(message);
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		if (bytes == "\n" && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0) {
			if (BView* button = _DefaultButtonView())
				target = button;
		}
		// An editable text types its tabs; Tab with Option, as on the platform, or with Command
		// moves on whatever the focus view does with Tab. The platform's desktop takes
		// Command+Tab, but here the desktop keeps Alt+Tab (Option) and leaves Ctrl+Tab
		// (Command) to the window, as other toolkits use it to leave a text.
		if (bytes == "\t" && (modifiers & B_CONTROL_KEY) == 0
			&& (modifiers & (B_COMMAND_KEY | B_OPTION_KEY)) != 0) {
			bool jump = (modifiers & B_OPTION_KEY) != 0 && (modifiers & B_COMMAND_KEY) == 0;
			_Navigate((modifiers & B_SHIFT_KEY) == 0, jump);
			return;
		}
		if (target == this && bytes == "\t" && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) == 0) {
			_Navigate((modifiers & B_SHIFT_KEY) == 0, (modifiers & B_OPTION_KEY) != 0);
			return;
		}
	}

	if (_IsOwnView(target))
		_DeliverToView(message, static_cast<BView*>(target));
	else if (target != nullptr && target != this)
		target->MessageReceived(message);
}

bool
BWindow::_RunViewFilters(BMessage* message, BView* view, BHandler** target)
{
	BList* filters = view->FilterList();
	if (filters == nullptr || filters->IsEmpty())
		return true;
	// A filter may remove itself (or others) while it runs.
	BList copy(*filters);
	for (int32 i = 0; i < copy.CountItems(); i++) {
		BMessageFilter* filter = static_cast<BMessageFilter*>(copy.ItemAt(i));
		if (!filters->HasItem(filter) || !filter->_Matches(message))
			continue;
		if (filter->_Run(message, target) == B_SKIP_MESSAGE || *target == nullptr)
			return false;
	}
	return true;
}

void
BWindow::_DeliverToView(BMessage* message, BView* view)
{
	BPoint where;
	message->FindPoint("where", &where);
	switch (message->what) {
		case B_MOUSE_DOWN:
			view->MouseDown(where);
			break;
		case B_MOUSE_UP:
			view->MouseUp(where);
			break;
		case B_MOUSE_MOVED: {
			int32 transit = B_INSIDE_VIEW;
			message->FindInt32("be:transit", &transit);
			view->MouseMoved(where, static_cast<uint32>(transit), nullptr);
			break;
		}
		case B_KEY_DOWN:
		case B_KEY_UP: {
			std::string bytes = _KeyBytes(message);
			int32 length = static_cast<int32>(bytes.size());
			if (message->what == B_KEY_DOWN)
				view->KeyDown(bytes.c_str(), length);
			else
				view->KeyUp(bytes.c_str(), length);
			break;
		}
		default:
			view->MessageReceived(message);
			break;
	}
}

// What a key typed, after the filters: the "byte" entries when there are any (a filter may have
// changed only those), else the "bytes" string.
std::string
BWindow::_KeyBytes(BMessage* message)
{
	std::string bytes;
	int8 byte;
	for (int32 i = 0; message->FindInt8("byte", i, &byte) == B_OK; i++) {
		if (byte == 0)
			break;
		bytes.push_back(static_cast<char>(byte));
	}
	if (!bytes.empty())
		return bytes;
	const char* string = nullptr;
	if (message->FindString("bytes", &string) == B_OK && string != nullptr)
		bytes = string;
	return bytes;
}

void
BWindow::_Navigate(bool forward, bool jump)
{
	std::vector<BView*> views;
	fTopView->_CollectNavigable(views, jump ? B_NAVIGABLE_JUMP : B_NAVIGABLE);
	if (views.empty())
		return;
	int32 count = static_cast<int32>(views.size());
	// The focus view itself, else its nearest navigable ancestor: a navigable view holding others
	// (a tab view) is not where the focus is when one of its views has it.
	int32 current = -1;
	for (BView* view = fFocus; view != nullptr && current < 0; view = view->fParent) {
		auto found = std::find(views.begin(), views.end(), view);
		if (found != views.end())
			current = static_cast<int32>(found - views.begin());
	}
	int32 next;
	if (current < 0)
		next = forward ? 0 : count - 1;
	else
		next = forward ? (current + 1) % count : (current - 1 + count) % count;
	BView* chosen = views[next];
	if (jump && (chosen->Flags() & B_NAVIGABLE) == 0) {
		// A group takes the focus to its first navigable member.
		std::vector<BView*> members;
		chosen->_CollectNavigable(members, B_NAVIGABLE);
		if (members.empty())
			return;
		chosen = members.front();
	}
	if (chosen != fFocus)
		chosen->MakeFocus(true);
}
