#include <Message.h>
#include <View.h>
#include <Window.h>
#include <cstring>

// Scripting: the window's own properties, and "View" for the views inside it (the top view
// takes the same specifier and picks its child).
BHandler*
BWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != nullptr) {
		if (std::strcmp(property, "View") == 0)
			return fTopView;
		if (what == B_DIRECT_SPECIFIER && _IsWindowProperty(property))
			return this;
	}
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

bool
BWindow::_IsWindowProperty(const char* property)
{
	static const char* const kProperties[] = { "Minimize", "Hidden", "Frame", "Title", "Active",
		"Workspaces", "Flags" };
	for (const char* known : kProperties) {
		if (std::strcmp(property, known) == 0)
			return true;
	}
	return false;
}

bool
BWindow::_HandleScripting(BMessage* message)
{
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property = nullptr;
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| property == nullptr || form != B_DIRECT_SPECIFIER || !_IsWindowProperty(property))
		return false;

	BMessage reply(B_REPLY);
	status_t error = B_OK;
	bool get = message->what == B_GET_PROPERTY;
	if (std::strcmp(property, "Minimize") == 0) {
		bool minimize;
		if (get)
			reply.AddBool("result", IsMinimized());
		else if (message->FindBool("data", &minimize) == B_OK)
			Minimize(minimize);
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Hidden") == 0) {
		bool hide;
		if (get)
			reply.AddBool("result", IsHidden());
		else if (message->FindBool("data", &hide) == B_OK) {
			if (hide && !IsHidden())
				Hide();
			else if (!hide && IsHidden())
				Show();
		} else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Frame") == 0) {
		BRect frame;
		if (get)
			reply.AddRect("result", Frame());
		else if (message->FindRect("data", &frame) == B_OK && frame.IsValid()) {
			MoveTo(frame.LeftTop());
			ResizeTo(frame.Width(), frame.Height());
		} else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Title") == 0) {
		const char* title = nullptr;
		if (get)
			reply.AddString("result", Title());
		else if (message->FindString("data", &title) == B_OK && title != nullptr)
			SetTitle(title);
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Active") == 0) {
		bool active;
		if (get)
			reply.AddBool("result", IsActive());
		else if (message->FindBool("data", &active) == B_OK)
			Activate(active);
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Workspaces") == 0) {
		int32 workspaces;
		if (get)
			reply.AddInt32("result", static_cast<int32>(Workspaces()));
		else if (message->FindInt32("data", &workspaces) == B_OK)
			SetWorkspaces(static_cast<uint32>(workspaces));
		else
			error = B_BAD_VALUE;
	} else if (std::strcmp(property, "Flags") == 0) {
		int32 flags;
		if (get)
			reply.AddInt32("result", static_cast<int32>(Flags()));
		else if (message->FindInt32("data", &flags) == B_OK)
			SetFlags(static_cast<uint32>(flags));
		else
			error = B_BAD_VALUE;
	}
	if (error != B_OK)
		reply.what = B_MESSAGE_NOT_UNDERSTOOD;
	reply.AddInt32("error", error);
	message->SendReply(&reply);
	return true;
}
