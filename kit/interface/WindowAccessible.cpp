// The window's side of a screen reader: it describes its views when something changed and a
// reader listens, and does what the reader asks the way the pointer and the keyboard would, by
// handing made-up input to the same link the desktop's input comes through.

#include "Window.h"
#include "WindowLink.h"
#include "WindowPrivate.h"

#include <Accessible.h>
#include <Alert.h>
#include <Display.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

namespace {

uint64
id_of(const void* object)
{
	return reinterpret_cast<uintptr_t>(object);
}

void
describe_view(BView* view, int32 parent, BAccessibleTree* tree)
{
	if (view->IsHidden())
		return;
	BWindow* window = view->Window();
	BAccessibleNode node;
	node.id = id_of(view);
	node.view = node.id;
	node.frame = window->ConvertFromScreen(view->ConvertToScreen(view->Bounds()));
	if ((view->Flags() & B_NAVIGABLE) != 0)
		node.states |= B_ACCESSIBLE_FOCUSABLE;
	if (view->IsFocus())
		node.states |= B_ACCESSIBLE_FOCUSED;
	if (!node.frame.Intersects(window->Bounds()))
		node.states |= B_ACCESSIBLE_OFFSCREEN;
	int32 self = tree->Add(parent, node);
	int32 under = view->DescribeAccessible(tree, self);
	if (under < 0)
		return;
	for (int32 i = 0; i < view->CountChildren(); i++)
		describe_view(view->ChildAt(i), under, tree);
}

BView*
find_view(BView* view, uint64 id)
{
	if (id_of(view) == id)
		return view;
	for (int32 i = 0; i < view->CountChildren(); i++) {
		if (BView* found = find_view(view->ChildAt(i), id))
			return found;
	}
	return nullptr;
}

// Where a click on the node lands: the middle of what of it shows in its view.
BPoint
click_point(BView* view, const BAccessibleNode& node)
{
	BWindow* window = view->Window();
	BRect visible = window->ConvertFromScreen(view->ConvertToScreen(view->Bounds()));
	BRect frame = node.frame & visible & window->Bounds();
	if (!frame.IsValid())
		frame = node.frame;
	return BPoint(
		std::floor((frame.left + frame.right) / 2), std::floor((frame.top + frame.bottom) / 2));
}

BTextView*
text_of(BView* view)
{
	if (BTextControl* field = dynamic_cast<BTextControl*>(view))
		return field->TextView();
	return dynamic_cast<BTextView*>(view);
}

} // namespace

void
BWindow::_BuildAccessible(BAccessibleTree* tree)
{
	BAccessibleNode root;
	root.id = id_of(this);
	root.role = dynamic_cast<BAlert*>(this) != nullptr ? B_ACCESSIBLE_ALERT : B_ACCESSIBLE_WINDOW;
	root.name = fTitle;
	root.frame = Bounds();
	if (fActive)
		root.states |= B_ACCESSIBLE_ACTIVE;
	tree->Add(-1, root);
	if (fFocus != nullptr)
		tree->focus = id_of(fFocus);
	for (int32 i = 0; i < fTopView->CountChildren(); i++)
		describe_view(fTopView->ChildAt(i), 0, tree);
	if (tree->focus == 0 || tree->IndexOf(tree->focus) < 0) {
		// Nothing in the window has the keyboard (an alert waiting for Enter): the window itself
		// is where a reader is, and what it reads.
		tree->focus = root.id;
		if (fActive)
			tree->NodeAt(0).states |= B_ACCESSIBLE_FOCUSED;
	}
	if (root.role == B_ACCESSIBLE_ALERT) {
		// An alert is read by its text.
		for (int32 i = 1; i < tree->CountNodes(); i++) {
			if (tree->NodeAt(i).hasText) {
				tree->NodeAt(0).description = tree->NodeAt(i).text;
				break;
			}
		}
	}
}

void
BWindow::_PublishAccessible()
{
	if (!fAccessibleStale || IsHidden() || !BPrivate::display_accessibility_active())
		return;
	fAccessibleStale = false;
	auto tree = std::make_shared<BAccessibleTree>();
	_BuildAccessible(tree.get());
	fDisplay->SetAccessibleTree(std::move(tree));
}

void
BWindow::_AccessibleRequest(BMessage* message)
{
	if (message->GetBool("wanted")) {
		fAccessibleStale = true;
		_PublishAccessible();
		return;
	}
	uint64 id = 0;
	message->FindUInt64("id", &id);
	BAccessibleTree tree;
	_BuildAccessible(&tree);
	int32 index = tree.IndexOf(id);
	if (index <= 0)
		return;
	const BAccessibleNode& node = tree.NodeAt(index);
	BView* view = find_view(fTopView, node.view);
	if (view == nullptr)
		return;

	int32 start = message->GetInt32("start", 0);
	int32 end = message->GetInt32("end", 0);
	const char* text = message->GetString("text", "");
	BTextView* textView = text_of(view);
	auto type = [this](const char* bytes) {
		fLink->DisplayKey(true, bytes, 0, 0, 0, 0);
		fLink->DisplayKey(false, bytes, 0, 0, 0, 0);
	};
	auto backspace = [&type]() {
		const char bytes[] = { B_BACKSPACE, 0 };
		type(bytes);
	};

	switch (message->GetInt32("op", -1)) {
		case BPrivate::AccessibleRequest::kAction: {
			uint32 action = 0;
			message->FindUInt32("action", &action);
			if ((action & node.actions) == 0)
				return;
			if (action == B_ACCESSIBLE_FOCUS) {
				(textView != nullptr ? textView : view)->MakeFocus(true);
				return;
			}
			BPoint where = click_point(view, node);
			BPoint screen = ConvertToScreen(where);
			int32 clicks = action == B_ACCESSIBLE_ACTIVATE ? 2 : 1;
			fLink->DisplayMouse(BPrivate::DisplayListener::kMouseMoved, where, screen, 0, 0, 0);
			for (int32 click = 1; click <= clicks; click++) {
				fLink->DisplayMouse(BPrivate::DisplayListener::kMouseDown, where, screen,
					B_PRIMARY_MOUSE_BUTTON, 0, click);
				fLink->DisplayMouse(
					BPrivate::DisplayListener::kMouseUp, where, screen, 0, 0, click);
			}
			return;
		}

		case BPrivate::AccessibleRequest::kSetCaret:
			if (textView != nullptr)
				textView->Select(start, start);
			return;

		case BPrivate::AccessibleRequest::kSetSelection:
			if (textView != nullptr)
				textView->Select(start, end);
			return;

		case BPrivate::AccessibleRequest::kInsertText:
			end = start;
			[[fallthrough]];
		case BPrivate::AccessibleRequest::kDeleteText:
		case BPrivate::AccessibleRequest::kReplaceText:
			// Typed where the reader says, as a keyboard would: the view's filters, its
			// limits and its undo see the change as any other.
			if (textView == nullptr || !textView->IsEditable())
				return;
			textView->MakeFocus(true);
			textView->Select(start, end);
			if (text[0] != '\0'
				&& message->GetInt32("op", -1) != BPrivate::AccessibleRequest::kDeleteText)
				type(text);
			else if (start < end)
				backspace();
			return;

		case BPrivate::AccessibleRequest::kSetValue:
			if (BScrollBar* bar = dynamic_cast<BScrollBar*>(view)) {
				double value = 0;
				message->FindDouble("value", &value);
				bar->SetValue(static_cast<float>(value));
			}
			return;

		default:
			return;
	}
}
