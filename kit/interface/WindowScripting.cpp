// Scripting: the window's properties as a table, and "View" for the views inside it, by index
// among the window's own views or by name anywhere in its view tree.

#include "PropertyScripting.h"

#include <Message.h>
#include <PropertyInfo.h>
#include <View.h>
#include <Window.h>
#include <cstring>

namespace {

// The null name ends the table. "View" lists no commands, so it matches whatever the command is,
// and it has no accessor below because ResolveSpecifier passes such messages on to the view.
const property_info kWindowProperties[] = {
	{ "Active", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Whether the window is the active one (bool).", 0, { B_BOOL_TYPE } },
	{ "Flags", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"The window's flags (int32).", 0, { B_INT32_TYPE } },
	{ "Frame", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"The content area in screen coordinates (BRect).", 0, { B_RECT_TYPE } },
	{ "Hidden", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Whether the window is hidden (bool).", 0, { B_BOOL_TYPE } },
	{ "Minimize", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Whether the window is minimized (bool).", 0, { B_BOOL_TYPE } },
	{ "Title", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"The window's title (string).", 0, { B_STRING_TYPE } },
	{ "Workspaces", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"The workspaces the window is on (int32 mask).", 0, { B_INT32_TYPE } },
	{ "View", {}, { B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER },
		"A view of the window: by index among its own views, by name anywhere inside it; the "
		"rest of the message goes to that view.",
		0, {} },
	{ nullptr, {}, {}, nullptr, 0, {} },
};

// What a get puts in "result", and what a set takes from "data", for each property of the table.
const BPrivate::PropertyAccessor<BWindow> kAccessors[] = {
	{ "Active",
		[](BWindow* window, BMessage* reply) { reply->AddBool("result", window->IsActive()); },
		[](BWindow* window, BMessage* request) -> status_t {
			bool active;
			// As in the other setters, "data" that is missing or of another type is refused before
			// the window is touched.
			if (request->FindBool("data", &active) != B_OK)
				return B_BAD_VALUE;
			window->Activate(active);
			return B_OK;
		} },
	{ "Flags",
		[](BWindow* window, BMessage* reply) {
			reply->AddInt32("result", static_cast<int32>(window->Flags()));
		},
		[](BWindow* window, BMessage* request) -> status_t {
			int32 flags;
			if (request->FindInt32("data", &flags) != B_OK)
				return B_BAD_VALUE;
			// The one setter that hands back the window's own verdict; the others report B_OK once
			// the value has been read.
			return window->SetFlags(static_cast<uint32>(flags));
		} },
	{ "Frame", [](BWindow* window, BMessage* reply) { reply->AddRect("result", window->Frame()); },
		[](BWindow* window, BMessage* request) -> status_t {
			BRect frame;
			// A rectangle whose right or bottom lies before its left or top is refused whole, so
			// the window is not moved either.
			if (request->FindRect("data", &frame) != B_OK || !frame.IsValid())
				return B_BAD_VALUE;
			window->MoveTo(frame.LeftTop());
			// Width and height are coordinate distances, as ResizeTo takes them: a frame of (100,
			// 50, 499, 349) moves the window to (100, 50) and resizes it to 399 by 299.
			window->ResizeTo(frame.Width(), frame.Height());
			return B_OK;
		} },
	{ "Hidden",
		[](BWindow* window, BMessage* reply) { reply->AddBool("result", window->IsHidden()); },
		[](BWindow* window, BMessage* request) -> status_t {
			bool hide;
			if (request->FindBool("data", &hide) != B_OK)
				return B_BAD_VALUE;
			// Hide and Show calls nest, so they are made only when the state differs; setting
			// "Hidden" to true twice must not need two Show calls to undo.
			if (hide && !window->IsHidden())
				window->Hide();
			else if (!hide && window->IsHidden())
				window->Show();
			return B_OK;
		} },
	{ "Minimize",
		[](BWindow* window, BMessage* reply) { reply->AddBool("result", window->IsMinimized()); },
		[](BWindow* window, BMessage* request) -> status_t {
			bool minimize;
			if (request->FindBool("data", &minimize) != B_OK)
				return B_BAD_VALUE;
			window->Minimize(minimize);
			return B_OK;
		} },
	{ "Title",
		[](BWindow* window, BMessage* reply) { reply->AddString("result", window->Title()); },
		[](BWindow* window, BMessage* request) -> status_t {
			const char* title = nullptr;
			if (request->FindString("data", &title) != B_OK || title == nullptr)
				return B_BAD_VALUE;
			window->SetTitle(title);
			return B_OK;
		} },
	{ "Workspaces",
		[](BWindow* window, BMessage* reply) {
			reply->AddInt32("result", static_cast<int32>(window->Workspaces()));
		},
		[](BWindow* window, BMessage* request) -> status_t {
			int32 workspaces;
			if (request->FindInt32("data", &workspaces) != B_OK)
				return B_BAD_VALUE;
			// The cast keeps the bits, so a mask with its top bit set, which travels as a negative
			// int32, still names the same workspaces.
			window->SetWorkspaces(static_cast<uint32>(workspaces));
			return B_OK;
		} },
};

} // namespace

// Decides who handles a scripting message: the window itself for its plain properties, one of its
// views for "View", and the base class for what the table does not know. A null result means the
// sender has already been answered and nothing more is to be done.
BHandler*
BWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BPropertyInfo properties(kWindowProperties);
	// The match is an index into kWindowProperties, which is why the entry's name can be read from
	// it below.
	int32 match = properties.FindMatch(message, index, specifier, what, property);
	if (match < 0)
		return BLooper::ResolveSpecifier(message, index, specifier, what, property);
	if (std::strcmp(kWindowProperties[match].name, "View") != 0)
		return this;

	// Stays null when the specifier lacks its name or index, so that case ends in the same error
	// reply as a view that does not exist.
	BView* view = nullptr;
	const char* name = nullptr;
	int32 position = -1;
	if (what == B_NAME_SPECIFIER) {
		if (specifier->FindString("name", &name) == B_OK)
			view = FindView(name);
	} else if (specifier->FindInt32("index", &position) == B_OK) {
		// Counts from the end: with three children, 0 becomes 2 (the last) and 2 becomes 0, while
		// 3 becomes -1, which is no child.
		if (what == B_REVERSE_INDEX_SPECIFIER)
			position = CountChildren() - 1 - position;
		view = ChildAt(position);
	}
	if (view == nullptr) {
		BPrivate::reply_not_understood(
			message, what == B_NAME_SPECIFIER ? B_NAME_NOT_FOUND : B_BAD_INDEX, "No such view");
		return nullptr;
	}
	// The specifier that named the view is used up; the view must go on with the next one, or it
	// would try to resolve "View" itself. On failure it is left in place.
	message->PopSpecifier();
	return view;
}

status_t
BWindow::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	// The window adds its suite name and property table first, then the base class adds its own to
	// the same message. The first failure ends the chain and is returned, with what was added
	// before it still in the message.
	status_t status = data->AddString("suites", "suite/vnd.Be-window");
	if (status == B_OK)
		status = BPropertyInfo(kWindowProperties).AddTo(data);
	if (status != B_OK)
		return status;
	return BLooper::GetSupportedSuites(data);
}

bool
BWindow::_HandleScripting(BMessage* message)
{
	// Both tables go along: the first tells which properties and commands are valid, the second
	// holds the code that gets or sets each one.
	return BPrivate::handle_property_scripting(this, message, kWindowProperties, kAccessors);
}
