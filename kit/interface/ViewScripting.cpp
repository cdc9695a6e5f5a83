// Scripting a view: its properties as a table, and "View" for the views inside it, by index among
// its children or by name anywhere below it.

#include "PropertyScripting.h"

#include <Message.h>
#include <PropertyInfo.h>
#include <View.h>
#include <cstring>

namespace {

// FindMatch answers with a row number in this table, which ResolveSpecifier uses to look the name
// up again. The row with the null name ends the table.
const property_info kViewProperties[] = {
	{ "Frame", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"The view's frame in its parent's coordinates (BRect).", 0, { B_RECT_TYPE } },
	{ "Hidden", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Whether the view is hidden (bool).", 0, { B_BOOL_TYPE } },
	{ "View", {}, { B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER },
		"A view inside this one: by index among its children, by name anywhere below it; the "
		"rest of the message goes to that view.",
		0, {} },
	{ nullptr, {}, {}, nullptr, 0, {} },
};

// "View" has no accessor because it is never read or set here: ResolveSpecifier uses it up by
// passing the message to another view.
const BPrivate::PropertyAccessor<BView> kAccessors[] = {
	{ "Frame", [](BView* view, BMessage* reply) { reply->AddRect("result", view->Frame()); },
		[](BView* view, BMessage* request) -> status_t {
			BRect frame;
			// Both checks come before the first change, so a missing or inverted rect leaves the
			// view where it was.
			if (request->FindRect("data", &frame) != B_OK || !frame.IsValid())
				return B_BAD_VALUE;
			view->MoveTo(frame.LeftTop());
			// Width() is right minus left, so a frame from 10 to 109 passes 99 although it covers
			// 100 pixels with its inclusive edges.
			view->ResizeTo(frame.Width(), frame.Height());
			return B_OK;
		} },
	{ "Hidden", [](BView* view, BMessage* reply) { reply->AddBool("result", view->IsHidden()); },
		[](BView* view, BMessage* request) -> status_t {
			bool hide;
			if (request->FindBool("data", &hide) != B_OK)
				return B_BAD_VALUE;
			// Hide and Show nest; the property is the view's own state, set once.
			if (hide && !view->IsHidden(view->Parent()))
				view->Hide();
			else if (!hide && view->IsHidden(view->Parent()))
				view->Show();
			return B_OK;
		} },
};

} // namespace

// Returns this view for its own properties, a view inside it for "View", and whatever BHandler
// decides for names not in the table.
BHandler*
BView::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	int32 match =
		BPropertyInfo(kViewProperties).FindMatch(message, index, specifier, what, property);
	if (match < 0)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	if (std::strcmp(kViewProperties[match].name, "View") != 0)
		return this;

	BView* child = nullptr;
	const char* name = nullptr;
	int32 position = -1;
	if (what == B_NAME_SPECIFIER) {
		if (specifier->FindString("name", &name) == B_OK && name != nullptr) {
			// The search starts at the children because FindView also tests the view it is called
			// on; this view's own name must not select itself. The first match in child order
			// wins.
			for (int32 i = 0; child == nullptr && i < CountChildren(); i++)
				child = ChildAt(i)->FindView(name);
		}
	} else if (specifier->FindInt32("index", &position) == B_OK) {
		// Counts from the end, starting at zero: with 5 children, 0 becomes 4 and 4 becomes 0.
		if (what == B_REVERSE_INDEX_SPECIFIER)
			position = CountChildren() - 1 - position;
		child = ChildAt(position);
	}
	if (child == nullptr) {
		BPrivate::reply_not_understood(
			message, what == B_NAME_SPECIFIER ? B_NAME_NOT_FOUND : B_BAD_INDEX, "No such view");
		// The sender has already been answered with the error, so there is no handler to pass on.
		return nullptr;
	}
	// The "View" specifier is used up here; left in place, the child would resolve it again among
	// its own children.
	message->PopSpecifier();
	return child;
}

status_t
BView::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-view");
	if (status == B_OK)
		status = BPropertyInfo(kViewProperties).AddTo(data);
	if (status != B_OK)
		return status;
	// The base class adds its suites after the view's, so one reply describes both.
	return BHandler::GetSupportedSuites(data);
}

bool
BView::_HandleScripting(BMessage* message)
{
	// Serves the messages for which ResolveSpecifier returned this view.
	return BPrivate::handle_property_scripting(this, message, kViewProperties, kAccessors);
}
