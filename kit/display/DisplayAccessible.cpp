// The kit's accessible trees behind Qt's accessibility layer. A window's tree is a snapshot the
// window's thread made (Accessible.h); every interface here reads the newest snapshot by the id
// of its node, so a screen reader's questions never wait for a window's lock, and what it asks
// for is handed back to the window as a request, done there the way the pointer or the keyboard
// would do it.

#include "DisplayAccessible.h"

#include "DisplayPrivate.h"
#include "DisplayWindowData.h"

#include <Accessible.h>
#include <QtCore/QVariant>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>

namespace BPrivate {

namespace {

// Atomic because display_accessibility_active() may be asked from any thread while the display
// side changes it.
std::atomic<bool> sActive { false };

class NodeInterface;

// What the display keeps of one window's tree. Display thread only.
struct WindowState {
	// Weak, so this entry does not keep a closed window's data alive; once the data is gone,
	// Window() gives null and Request() drops what it was handed.
	std::weak_ptr<DisplayWindow::Data> data;
	// Null until the window's first tree arrives. Node 0 is the window's own node, and parents are
	// given as indices into the same tree.
	std::shared_ptr<const BAccessibleTree> tree;
	// Children of each node, by index, and each node's index by id: a reader asks about every
	// row of a long list, each question by id.
	std::vector<std::vector<int32>> children;
	// Replaced together with tree and children in accessible_window_tree(); the three must
	// describe the same snapshot, since an index found here is used on both others.
	std::unordered_map<uint64, int32> indices;
	// The interfaces made so far for the nodes under the window, by id; registered with Qt.
	std::unordered_map<uint64, NodeInterface*> nodes;

	QWindow*
	Window() const
	{
		std::shared_ptr<DisplayWindow::Data> shared = data.lock();
		return shared ? native_window(shared.get()) : nullptr;
	}

	// The root is found by its place and not by its id, because factory() makes the window's
	// interface with id 0 before it can know the tree. The pointer leads into the snapshot, so it
	// must not be kept past the next tree.
	const BAccessibleNode*
	Node(uint64 id, bool root) const
	{
		if (!tree || tree->CountNodes() == 0)
			return nullptr;
		int32 index = root ? 0 : IndexOf(id);
		return index >= 0 ? &tree->NodeAt(index) : nullptr;
	}

	int32
	IndexOf(uint64 id) const
	{
		auto found = indices.find(id);
		return found != indices.end() ? found->second : -1;
	}

	// The one interface for an id, made on the first question and the same object afterwards.
	// Being in `nodes` is what counts as "seen by a reader" when events are chosen.
	QAccessibleInterface* Interface(uint64 id);
	QAccessibleInterface* InterfaceAt(int32 index);
	void Request(const AccessibleRequest& request) const;
};

// Keyed by the raw pointer that interfaces carry. The loops in factory() and ActivationObserver
// use the keys as live objects, so an entry has to leave through accessible_window_gone() before
// its data dies.
std::map<DisplayWindow::Data*, std::unique_ptr<WindowState>> sWindows;

WindowState*
state_of(DisplayWindow::Data* data)
{
	auto found = sWindows.find(data);
	return found != sWindows.end() ? found->second.get() : nullptr;
}

// The switch has no default: a pane, and a value outside the listed roles, both end at the last
// return as Pane. Entries and text views share one Qt role, so what differs between them has to
// come from qt_state().
QAccessible::Role
qt_role(accessible_role role)
{
	switch (role) {
		case B_ACCESSIBLE_WINDOW:
			return QAccessible::Window;
		case B_ACCESSIBLE_ALERT:
			return QAccessible::AlertMessage;
		case B_ACCESSIBLE_PUSH_BUTTON:
			return QAccessible::PushButton;
		case B_ACCESSIBLE_CHECK_BOX:
			return QAccessible::CheckBox;
		case B_ACCESSIBLE_RADIO_BUTTON:
			return QAccessible::RadioButton;
		case B_ACCESSIBLE_ENTRY:
			return QAccessible::EditableText;
		case B_ACCESSIBLE_TEXT:
			return QAccessible::EditableText;
		case B_ACCESSIBLE_LABEL:
			return QAccessible::StaticText;
		case B_ACCESSIBLE_LIST:
			return QAccessible::List;
		case B_ACCESSIBLE_LIST_ITEM:
			return QAccessible::ListItem;
		case B_ACCESSIBLE_TREE:
			return QAccessible::Tree;
		case B_ACCESSIBLE_TREE_ITEM:
			return QAccessible::TreeItem;
		case B_ACCESSIBLE_MENU_BAR:
			return QAccessible::MenuBar;
		case B_ACCESSIBLE_MENU:
		case B_ACCESSIBLE_POPUP_MENU:
			return QAccessible::PopupMenu;
		case B_ACCESSIBLE_MENU_ITEM:
			return QAccessible::MenuItem;
		case B_ACCESSIBLE_SEPARATOR:
			return QAccessible::Separator;
		case B_ACCESSIBLE_COMBO_BOX:
			return QAccessible::ComboBox;
		case B_ACCESSIBLE_PAGE_TAB_LIST:
			return QAccessible::PageTabList;
		case B_ACCESSIBLE_PAGE_TAB:
			return QAccessible::PageTab;
		case B_ACCESSIBLE_SCROLL_BAR:
			return QAccessible::ScrollBar;
		case B_ACCESSIBLE_COLOR_CHOOSER:
			return QAccessible::ColorChooser;
		case B_ACCESSIBLE_GROUPING:
			return QAccessible::Grouping;
		case B_ACCESSIBLE_STATUS_BAR:
			return QAccessible::StatusBar;
		case B_ACCESSIBLE_ICON:
			return QAccessible::Graphic;
		case B_ACCESSIBLE_PANE:
			break;
	}
	return QAccessible::Pane;
}

QAccessible::State
qt_state(const BAccessibleNode& node)
{
	QAccessible::State state;
	uint32 bits = node.states;
	state.focused = (bits & B_ACCESSIBLE_FOCUSED) != 0;
	state.focusable = (bits & B_ACCESSIBLE_FOCUSABLE) != 0;
	state.disabled = (bits & B_ACCESSIBLE_DISABLED) != 0;
	state.checkable = (bits & B_ACCESSIBLE_CHECKABLE) != 0;
	state.checked = (bits & B_ACCESSIBLE_CHECKED) != 0;
	state.selectable = (bits & B_ACCESSIBLE_SELECTABLE) != 0;
	state.selected = (bits & B_ACCESSIBLE_SELECTED) != 0;
	state.expandable = (bits & B_ACCESSIBLE_EXPANDABLE) != 0;
	state.expanded = (bits & B_ACCESSIBLE_EXPANDED) != 0;
	// Worked out from two bits: expandable without expanded is collapsed, while a node that cannot
	// expand is neither expanded by this rule nor collapsed.
	state.collapsed = state.expandable && !state.expanded;
	state.editable = (bits & B_ACCESSIBLE_EDITABLE) != 0;
	// Limited to nodes with text, so a button, which lacks the editable bit too, is not reported
	// as read-only.
	state.readOnly = node.hasText && !state.editable;
	state.multiLine = (bits & B_ACCESSIBLE_MULTI_LINE) != 0;
	state.offscreen = (bits & B_ACCESSIBLE_OFFSCREEN) != 0;
	state.active = (bits & B_ACCESSIBLE_ACTIVE) != 0;
	state.multiSelectable = (bits & B_ACCESSIBLE_MULTI_SELECTABLE) != 0;
	state.hasPopup = (bits & B_ACCESSIBLE_HAS_POPUP) != 0;
	state.defaultButton = (bits & B_ACCESSIBLE_DEFAULT) != 0;
	return state;
}

// Holds a function and not a string because Qt hands out its standard action names through static
// functions; they are called when a name is needed, not while the table is set up.
struct ActionName {
	uint32 action;
	const QString& (*name)();
};

const QString&
select_action()
{
	static const QString kName = QStringLiteral("Select");
	return kName;
}

const QString&
activate_action()
{
	static const QString kName = QStringLiteral("Activate");
	return kName;
}

// Read in both directions: actionNames() turns bits into names in this order, and doAction() turns
// a name back into its bit. An action missing here can be neither listed nor asked for.
const ActionName kActionNames[] = {
	{ B_ACCESSIBLE_PRESS, &QAccessibleActionInterface::pressAction },
	{ B_ACCESSIBLE_TOGGLE, &QAccessibleActionInterface::toggleAction },
	{ B_ACCESSIBLE_SELECT, &select_action },
	{ B_ACCESSIBLE_ACTIVATE, &activate_action },
	{ B_ACCESSIBLE_FOCUS, &QAccessibleActionInterface::setFocusAction },
};

// Qt counts text in UTF-16 units, the kit in UTF-8 bytes.
int
qt_offset(const std::string& text, int32 byte)
{
	// The bytes before the offset are decoded and their UTF-16 units counted: in "é!" byte 2
	// becomes offset 1, and after a four-byte emoji byte 4 becomes offset 2. The part is decoded
	// by itself, so the byte has to lie on a character boundary.
	byte = std::clamp<int32>(byte, 0, static_cast<int32>(text.size()));
	return static_cast<int>(QString::fromUtf8(text.data(), byte).size());
}

int32
kit_offset(const QString& text, int offset)
{
	// The way back: the units before the offset are encoded and their bytes counted, so offset 1
	// in "é!" gives byte 2. Offsets outside the text are pulled to its nearest end.
	offset = std::clamp(offset, 0, static_cast<int>(text.size()));
	return static_cast<int32>(text.left(offset).toUtf8().size());
}

// Answers a screen reader for one node. It keeps no node, just the window's key and an id, and
// looks both up on each question; so it follows new snapshots by itself and answers with empty
// values once its node or window is gone. The window's own interface comes from factory(), those
// below it from WindowState::Interface(), and changes leave through _Request().
class NodeInterface : public QAccessibleInterface,
					  public QAccessibleActionInterface,
					  public QAccessibleTextInterface,
					  public QAccessibleEditableTextInterface,
					  public QAccessibleValueInterface {
public:
	// root: the window's own node, answering for the QWindow; otherwise a node under it.
	NodeInterface(DisplayWindow::Data* data, QWindow* window, uint64 id, bool root) :
		fData(data),
		fWindow(window),
		fId(id),
		fRoot(root)
	{
	}

	uint64
	Id() const
	{
		return fId;
	}

	bool
	IsRoot() const
	{
		return fRoot;
	}

	bool
	isValid() const override
	{
		// The root is valid as soon as its window is registered, even before the first tree; a
		// node below it needs to be in the newest tree.
		if (fRoot)
			return state_of(fData) != nullptr;
		return _Node() != nullptr;
	}

	QObject*
	object() const override
	{
		// Nodes under the window have no QObject for Qt to find them by, which is why
		// WindowState::Interface() registers them by hand.
		return fRoot ? fWindow : nullptr;
	}

	QWindow*
	window() const override
	{
		return fWindow;
	}

	QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
	relations(QAccessible::Relation match) const override
	{
		QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
		const BAccessibleNode* node = _Node();
		WindowState* state = state_of(fData);
		if (node == nullptr || state == nullptr)
			return found;
		// Each pair says what the other node is to this one: a field's label is its Label, and
		// to the label the field is what it labels.
		if (node->labelledBy != 0 && (match & QAccessible::Label)) {
			if (QAccessibleInterface* label = state->Interface(node->labelledBy))
				found.append({ label, QAccessible::Label });
		}
		// The tree stores this relation just on the labelled side, so the other direction is a
		// scan over all nodes. The test for id 0 matters: labelledBy is 0 where there is no label,
		// and a node with id 0 would otherwise seem to label all of those.
		if (match & QAccessible::Labelled) {
			for (int32 i = 0; i < state->tree->CountNodes(); i++) {
				if (state->tree->NodeAt(i).labelledBy == node->id && node->id != 0)
					found.append({ state->InterfaceAt(i), QAccessible::Labelled });
			}
		}
		return found;
	}

	QAccessibleInterface*
	focusChild() const override
	{
		// A focus of 0 means that no node has it. When the focused id is that of node 0,
		// Interface() gives back the window's own interface.
		WindowState* state = state_of(fData);
		if (!fRoot || state == nullptr || !state->tree || state->tree->focus == 0)
			return nullptr;
		return state->Interface(state->tree->focus);
	}

	QAccessibleInterface*
	childAt(int x, int y) const override
	{
		// Looks at direct children, in screen coordinates as rect() gives them. Where children
		// overlap, the first in tree order wins.
		for (int i = 0; i < childCount(); i++) {
			QAccessibleInterface* candidate = child(i);
			if (candidate != nullptr && candidate->rect().contains(x, y))
				return candidate;
		}
		return nullptr;
	}

	QAccessibleInterface*
	parent() const override
	{
		if (fRoot)
			return QAccessible::queryAccessibleInterface(qApp);
		// The stored parent is an index into the tree, not an id; a negative one means there is
		// none.
		const BAccessibleNode* node = _Node();
		WindowState* state = state_of(fData);
		if (node == nullptr || state == nullptr || node->parent < 0)
			return nullptr;
		return state->InterfaceAt(node->parent);
	}

	QAccessibleInterface*
	child(int index) const override
	{
		WindowState* state = state_of(fData);
		int32 self = _Index();
		if (state == nullptr || self < 0 || index < 0
			|| index >= static_cast<int>(state->children[self].size()))
			return nullptr;
		// Asking for a child makes its interface if there was none, and from then on changes to
		// that node are told as events.
		return state->InterfaceAt(state->children[self][index]);
	}

	int
	childCount() const override
	{
		WindowState* state = state_of(fData);
		int32 self = _Index();
		if (state == nullptr || self < 0)
			return 0;
		return static_cast<int>(state->children[self].size());
	}

	int
	indexOfChild(const QAccessibleInterface* other) const override
	{
		for (int i = 0; i < childCount(); i++) {
			// Comparing pointers works because Interface() returns the same object for the same id
			// as long as the node stays in the tree.
			if (child(i) == other)
				return i;
		}
		return -1;
	}

	QString
	text(QAccessible::Text which) const override
	{
		const BAccessibleNode* node = _Node();
		// Before the first tree the window's title stands in, whichever text is asked for.
		if (node == nullptr)
			return fRoot && fWindow != nullptr ? fWindow->title() : QString();
		switch (which) {
			case QAccessible::Name:
				if (fRoot && node->name.empty() && fWindow != nullptr)
					return fWindow->title();
				return QString::fromStdString(node->name);
			case QAccessible::Description:
				return QString::fromStdString(node->description);
			case QAccessible::Value:
				// The most telling form goes first: words for the value, then the node's text,
				// then the bare number. A node with value 0.5 and valueText "50%" thus reads
				// "50%".
				if (!node->valueText.empty())
					return QString::fromStdString(node->valueText);
				if (node->hasText)
					return QString::fromStdString(node->text);
				if (node->hasValue)
					return QString::number(node->value);
				return QString();
			default:
				return QString();
		}
	}

	void
	setText(QAccessible::Text which, const QString& text) override
	{
		const BAccessibleNode* node = _Node();
		if (which != QAccessible::Value || node == nullptr || !node->hasText
			|| (node->states & B_ACCESSIBLE_EDITABLE) == 0)
			return;
		// Replaces the whole text, from 0 to its length in UTF-16 units. Names and descriptions,
		// and text that is not editable, are left as they are.
		replaceText(0, characterCount(), text);
	}

	QRect
	rect() const override
	{
		if (fWindow == nullptr)
			return QRect();
		if (fRoot)
			return fWindow->geometry();
		const BAccessibleNode* node = _Node();
		if (node == nullptr)
			return QRect();
		// The node's frame is in window coordinates. Just its corner is mapped to the screen; the
		// size is taken over unchanged.
		QRect local = qt_rect(node->frame);
		return QRect(fWindow->mapToGlobal(local.topLeft()), local.size());
	}

	QAccessible::Role
	role() const override
	{
		const BAccessibleNode* node = _Node();
		if (node == nullptr)
			return fRoot ? QAccessible::Window : QAccessible::NoRole;
		return qt_role(node->role);
	}

	QAccessible::State
	state() const override
	{
		const BAccessibleNode* node = _Node();
		if (node == nullptr) {
			QAccessible::State none;
			none.invisible = fRoot && fWindow != nullptr && !fWindow->isVisible();
			return none;
		}
		QAccessible::State state = qt_state(*node);
		// For the window itself the desktop's present state overrides the snapshot, which may be
		// older than the last activation or hide.
		if (fRoot && fWindow != nullptr) {
			state.active = fWindow->isActive();
			state.invisible = !fWindow->isVisible();
		}
		return state;
	}

	void*
	interface_cast(QAccessible::InterfaceType type) override
	{
		// What is offered follows the newest snapshot: a text that loses its editable bit stops
		// offering the editable interface at the next question, and before the first tree nothing
		// is offered.
		const BAccessibleNode* node = _Node();
		if (node == nullptr)
			return nullptr;
		switch (type) {
			case QAccessible::ActionInterface:
				return node->actions != 0 ? static_cast<QAccessibleActionInterface*>(this)
										  : nullptr;
			case QAccessible::TextInterface:
				return node->hasText ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
			case QAccessible::EditableTextInterface:
				return node->hasText && (node->states & B_ACCESSIBLE_EDITABLE) != 0
					? static_cast<QAccessibleEditableTextInterface*>(this)
					: nullptr;
			case QAccessible::ValueInterface:
				return node->hasValue ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
			default:
				return nullptr;
		}
	}

	// Actions.
	QStringList
	actionNames() const override
	{
		QStringList names;
		const BAccessibleNode* node = _Node();
		if (node == nullptr)
			return names;
		for (const ActionName& action : kActionNames) {
			if (node->actions & action.action)
				names.append(action.name());
		}
		return names;
	}

	void
	doAction(const QString& name) override
	{
		for (const ActionName& action : kActionNames) {
			// The name is matched against the table's names, the same ones actionNames() gives
			// out; one that is not there does nothing. The action itself is left to the window's
			// listener.
			if (action.name() == name) {
				AccessibleRequest request;
				request.op = AccessibleRequest::kAction;
				request.action = action.action;
				_Request(request);
			}
		}
	}

	QStringList
	keyBindingsForAction(const QString&) const override
	{
		return QStringList();
	}

	// Text.
	void
	selection(int index, int* start, int* end) const override
	{
		*start = *end = 0;
		// A node has at most one selection, at index 0, and equal ends mean none. In those cases
		// the results stay 0 and 0, in step with selectionCount().
		const BAccessibleNode* node = _Node();
		if (node == nullptr || index != 0 || node->selectionStart == node->selectionEnd)
			return;
		*start = qt_offset(node->text, node->selectionStart);
		*end = qt_offset(node->text, node->selectionEnd);
	}

	int
	selectionCount() const override
	{
		const BAccessibleNode* node = _Node();
		return node != nullptr && node->selectionStart != node->selectionEnd ? 1 : 0;
	}

	void
	addSelection(int start, int end) override
	{
		// With room for one selection, adding one replaces the one that was there.
		setSelection(0, start, end);
	}

	void
	removeSelection(int) override
	{
		// There is no request for dropping a selection, so the caret is set to where it already
		// is.
		setCursorPosition(cursorPosition());
	}

	void
	setSelection(int, int start, int end) override
	{
		AccessibleRequest request;
		request.op = AccessibleRequest::kSetSelection;
		// The index is ignored, and the ends may come in either order: 7 and 3 in plain ASCII text
		// become a request for 3 to 7. Both are turned into bytes against the newest text.
		request.start = _KitOffset(std::min(start, end));
		request.end = _KitOffset(std::max(start, end));
		_Request(request);
	}

	int
	cursorPosition() const override
	{
		const BAccessibleNode* node = _Node();
		return node != nullptr ? qt_offset(node->text, node->caret) : 0;
	}

	void
	setCursorPosition(int position) override
	{
		AccessibleRequest request;
		request.op = AccessibleRequest::kSetCaret;
		request.start = _KitOffset(position);
		_Request(request);
	}

	QString
	text(int start, int end) const override
	{
		const BAccessibleNode* node = _Node();
		if (node == nullptr)
			return QString();
		QString all = QString::fromStdString(node->text);
		// A negative or too large end means the end of the text, and start is held to that end
		// afterwards, so the length cannot be negative. In "hello", 1 and -1 give "ello", and 4
		// and 2 give an empty string.
		if (end < 0 || end > all.size())
			end = static_cast<int>(all.size());
		start = std::clamp(start, 0, end);
		return all.mid(start, end - start);
	}

	QString
	textAtOffset(
		int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
	{
		// Lines come from the starts the view recorded, since where a line wraps cannot be seen in
		// the text. Other boundaries, and nodes without recorded lines, go to Qt's own splitting.
		int line = _LineOf(offset);
		if (boundary != QAccessible::LineBoundary || line < 0)
			return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
		return _Line(line, start, end);
	}

	QString
	textBeforeOffset(
		int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
	{
		int line = _LineOf(offset);
		if (boundary != QAccessible::LineBoundary || line < 0)
			return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
		// Before the first line this asks for line -1, which _Line() answers with an empty string
		// and offsets of -1.
		return _Line(line - 1, start, end);
	}

	QString
	textAfterOffset(
		int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
	{
		int line = _LineOf(offset);
		if (boundary != QAccessible::LineBoundary || line < 0)
			return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
		// After the last line the index runs past the recorded starts, and _Line() answers the
		// same way as before the first one.
		return _Line(line + 1, start, end);
	}

	int
	characterCount() const override
	{
		const BAccessibleNode* node = _Node();
		// Counted in UTF-16 units, like the offsets here, so an emoji outside the basic plane
		// counts as 2.
		return node != nullptr ? static_cast<int>(QString::fromStdString(node->text).size()) : 0;
	}

	QRect
	characterRect(int) const override
	{
		// Where each character lies is the text view's to know; the reader gets the view.
		return rect();
	}

	int
	offsetAtPoint(const QPoint&) const override
	{
		// The snapshot is not asked for character positions, so no point is matched to an offset.
		return -1;
	}

	void
	scrollToSubstring(int, int) override
	{
	}

	QString
	attributes(int, int* start, int* end) const override
	{
		*start = 0;
		*end = characterCount();
		// The whole text is given as one run without attributes, so a reader going from run to run
		// is done after one step.
		return QString();
	}

	// Editable text.
	void
	deleteText(int start, int end) override
	{
		// Like the other changes here, this only sends a request. The snapshot stays as it is, and
		// the reader sees the result when the window sends its next tree.
		AccessibleRequest request;
		request.op = AccessibleRequest::kDeleteText;
		request.start = _KitOffset(std::min(start, end));
		request.end = _KitOffset(std::max(start, end));
		_Request(request);
	}

	void
	insertText(int offset, const QString& text) override
	{
		AccessibleRequest request;
		request.op = AccessibleRequest::kInsertText;
		request.start = _KitOffset(offset);
		request.text = text.toStdString();
		_Request(request);
	}

	void
	replaceText(int start, int end, const QString& text) override
	{
		// Sent as one request and not as a deletion and an insertion, so both offsets refer to the
		// same text.
		AccessibleRequest request;
		request.op = AccessibleRequest::kReplaceText;
		request.start = _KitOffset(std::min(start, end));
		request.end = _KitOffset(std::max(start, end));
		request.text = text.toStdString();
		_Request(request);
	}

	// Value.
	QVariant
	currentValue() const override
	{
		const BAccessibleNode* node = _Node();
		return node != nullptr ? QVariant(node->value) : QVariant();
	}

	void
	setCurrentValue(const QVariant& value) override
	{
		AccessibleRequest request;
		request.op = AccessibleRequest::kSetValue;
		// A variant that cannot be read as a number becomes 0.
		request.value = value.toDouble();
		_Request(request);
	}

	QVariant
	maximumValue() const override
	{
		const BAccessibleNode* node = _Node();
		return node != nullptr ? QVariant(node->maximum) : QVariant();
	}

	QVariant
	minimumValue() const override
	{
		const BAccessibleNode* node = _Node();
		return node != nullptr ? QVariant(node->minimum) : QVariant();
	}

	QVariant
	minimumStepSize() const override
	{
		return QVariant(1.0);
	}

private:
	// The lookup behind nearly every answer. The pointer is good for the current question and must
	// not be stored, since the next tree may free the snapshot it leads into.
	const BAccessibleNode*
	_Node() const
	{
		WindowState* state = state_of(fData);
		return state != nullptr ? state->Node(fId, fRoot) : nullptr;
	}

	// The node's place in the newest tree, or -1. Callers use it directly on `children`, which has
	// one entry for each node of that same tree.
	int32
	_Index() const
	{
		WindowState* state = state_of(fData);
		if (state == nullptr || !state->tree || state->tree->CountNodes() == 0)
			return -1;
		return fRoot ? 0 : state->IndexOf(fId);
	}

	// The shown line an offset (Qt's) lies on; -1 when the view told no lines.
	int
	_LineOf(int offset) const
	{
		const BAccessibleNode* node = _Node();
		if (node == nullptr || node->lineStarts.empty())
			return -1;
		int32 byte = kit_offset(QString::fromStdString(node->text), offset);
		auto after = std::upper_bound(node->lineStarts.begin(), node->lineStarts.end(), byte);
		return std::max(0, static_cast<int>(after - node->lineStarts.begin()) - 1);
	}

	// One shown line's text and its offsets (Qt's); empty outside the text.
	QString
	_Line(int line, int* start, int* end) const
	{
		*start = *end = -1;
		const BAccessibleNode* node = _Node();
		if (node == nullptr || line < 0 || line >= static_cast<int>(node->lineStarts.size()))
			return QString();
		*start = qt_offset(node->text, node->lineStarts[line]);
		*end = line + 1 < static_cast<int>(node->lineStarts.size())
			? qt_offset(node->text, node->lineStarts[line + 1])
			: characterCount();
		return text(*start, *end);
	}

	int32
	_KitOffset(int offset) const
	{
		const BAccessibleNode* node = _Node();
		return node != nullptr ? kit_offset(QString::fromStdString(node->text), offset) : 0;
	}

	void
	_Request(AccessibleRequest request) const
	{
		const BAccessibleNode* node = _Node();
		WindowState* state = state_of(fData);
		if (node == nullptr || state == nullptr)
			return;
		// Taken from the node and not from fId, which is 0 in the window's own interface. A
		// request for a node that has gone is dropped above.
		request.id = node->id;
		state->Request(request);
	}

	// Used just as the key for state_of() and not followed, so an interface asked after its window
	// closed finds nothing instead of reading freed data.
	DisplayWindow::Data* fData;
	QWindow* fWindow;
	uint64 fId;
	bool fRoot;
};

QAccessibleInterface*
WindowState::Interface(uint64 id)
{
	// The window's node does not go into `nodes`; Qt keeps that interface with the QWindow, and
	// InterfaceAt(0) fetches it from there.
	if (tree && tree->CountNodes() > 0 && tree->NodeAt(0).id == id)
		return InterfaceAt(0);
	auto found = nodes.find(id);
	if (found != nodes.end())
		return found->second;
	std::shared_ptr<DisplayWindow::Data> shared = data.lock();
	// An id the newest tree does not hold gets no interface, so a label or focus pointing at a
	// missing node gives null.
	if (!shared || !tree || IndexOf(id) < 0)
		return nullptr;
	NodeInterface* made = new NodeInterface(shared.get(), native_window(shared.get()), id, false);
	// Registering gives Qt the ownership and an id for it. The pointer kept in `nodes` has to be
	// removed wherever the interface is deleted through that id.
	QAccessible::registerAccessibleInterface(made);
	nodes[id] = made;
	return made;
}

QAccessibleInterface*
WindowState::InterfaceAt(int32 index)
{
	// The first such query makes Qt call factory() for the window; later ones get the interface Qt
	// kept. The index must be valid and a tree present.
	if (index == 0) {
		QWindow* window = Window();
		return window != nullptr ? QAccessible::queryAccessibleInterface(window) : nullptr;
	}
	return Interface(tree->NodeAt(index).id);
}

void
WindowState::Request(const AccessibleRequest& request) const
{
	// Holds the window's data for the length of the call. Without data or a listener the request
	// is dropped.
	std::shared_ptr<DisplayWindow::Data> shared = data.lock();
	if (!shared)
		return;
	if (std::shared_ptr<DisplayListener> listener = shared->Listener())
		listener->DisplayAccessibleRequest(request);
}

QAccessibleInterface*
factory(const QString&, QObject* object)
{
	// Qt asks this for objects of many kinds; null for anything but a registered window leaves the
	// object to Qt's other factories. The id 0 is a placeholder, as the root is looked up by its
	// place.
	for (auto& [data, state] : sWindows) {
		QWindow* window = native_window(data);
		if (window != nullptr && window == object)
			return new NodeInterface(data, window, 0, true);
	}
	return nullptr;
}

class ActivationObserver : public QAccessible::ActivationObserver {
public:
	void
	accessibilityActiveChanged(bool active) override
	{
		// Set before the windows are told, so one that checks display_accessibility_active() on
		// being asked for its tree already reads true. When listening ends, the trees and
		// interfaces simply stay.
		sActive = active;
		if (!active)
			return;
		for (auto& [data, state] : sWindows) {
			if (std::shared_ptr<DisplayListener> listener = data->Listener())
				listener->DisplayAccessibilityWanted();
		}
	}
};

void
compute_children(WindowState* state)
{
	// Turns parent indices into child lists: parents -1, 0, 0, 1 give node 0 the children 1 and 2,
	// and node 1 the child 3. A parent has to come before its children in the tree; a node that
	// breaks this is put in no list.
	state->children.assign(state->tree->CountNodes(), {});
	for (int32 i = 1; i < state->tree->CountNodes(); i++) {
		int32 parent = state->tree->NodeAt(i).parent;
		if (parent >= 0 && parent < i)
			state->children[parent].push_back(i);
	}
}

// A set bit here means that the flag differs, not that it is now on: losing the focus sets
// `focused` as gaining it does. The event built from it expects this form.
QAccessible::State
changed_states(const QAccessible::State& before, const QAccessible::State& after)
{
	QAccessible::State changed;
	changed.focused = before.focused != after.focused;
	changed.disabled = before.disabled != after.disabled;
	changed.checked = before.checked != after.checked;
	changed.selected = before.selected != after.selected;
	changed.expanded = before.expanded != after.expanded;
	changed.collapsed = before.collapsed != after.collapsed;
	changed.editable = before.editable != after.editable;
	changed.readOnly = before.readOnly != after.readOnly;
	changed.offscreen = before.offscreen != after.offscreen;
	changed.active = before.active != after.active;
	return changed;
}

// Must test the same flags that changed_states() compares; a flag added there alone would not
// cause an event by itself.
bool
any_state(const QAccessible::State& state)
{
	return state.focused || state.disabled || state.checked || state.selected || state.expanded
		|| state.collapsed || state.editable || state.readOnly || state.offscreen || state.active;
}

void
send(QAccessibleEvent& event)
{
	QAccessible::updateAccessibility(&event);
}

// The events that take a screen reader from the last tree to this one, for a node someone has
// seen (its interface exists).
void
node_events(
	QAccessibleInterface* iface, const BAccessibleNode& before, const BAccessibleNode& after)
{
	if (before.name != after.name) {
		QAccessibleEvent event(iface, QAccessible::NameChanged);
		send(event);
	}
	if (before.description != after.description) {
		QAccessibleEvent event(iface, QAccessible::DescriptionChanged);
		send(event);
	}
	QAccessible::State changed = changed_states(qt_state(before), qt_state(after));
	if (any_state(changed)) {
		QAccessibleStateChangeEvent event(iface, changed);
		send(event);
	}
	if (after.hasText && before.text != after.text) {
		QString old = QString::fromStdString(before.text);
		QString now = QString::fromStdString(after.text);
		// The change is narrowed to one stretch between a common start and a common end. From
		// "cat" to "cart" the prefix is 2 and the suffix 1, so nothing is removed and "r" is
		// inserted at 2. The suffix stops at the prefix, so from "aa" to "aaa" no letter is
		// counted twice and one "a" is inserted at 2.
		qsizetype prefix = 0;
		while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
			prefix++;
		qsizetype suffix = 0;
		while (suffix < old.size() - prefix && suffix < now.size() - prefix
			&& old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
			suffix++;
		QString removed = old.mid(prefix, old.size() - prefix - suffix);
		QString inserted = now.mid(prefix, now.size() - prefix - suffix);
		// Removal goes first and both use the same position, so a reader applying them in order
		// arrives at the new text.
		if (!removed.isEmpty()) {
			QAccessibleTextRemoveEvent event(iface, static_cast<int>(prefix), removed);
			send(event);
		}
		if (!inserted.isEmpty()) {
			QAccessibleTextInsertEvent event(iface, static_cast<int>(prefix), inserted);
			send(event);
		}
	}
	// A changed text counts too, because the same byte can be another Qt offset: with the caret at
	// byte 2, replacing "é" by "ab" moves it from 1 to 2.
	if (after.hasText && (before.caret != after.caret || before.text != after.text)) {
		QAccessibleTextCursorEvent event(iface, qt_offset(after.text, after.caret));
		send(event);
	}
	if (after.hasText
		&& (before.selectionStart != after.selectionStart
			|| before.selectionEnd != after.selectionEnd)) {
		QAccessibleTextSelectionEvent event(iface, qt_offset(after.text, after.selectionStart),
			qt_offset(after.text, after.selectionEnd));
		send(event);
	}
	if (before.valueText != after.valueText) {
		QAccessibleValueChangeEvent event(iface, QString::fromStdString(after.valueText));
		send(event);
	}
	if (after.hasValue && before.value != after.value) {
		QAccessibleValueChangeEvent event(iface, after.value);
		send(event);
	}
}

} // namespace

void
install_accessibility()
{
	QAccessible::installFactory(factory);
	// Static because Qt keeps the pointer after this function returns.
	static ActivationObserver observer;
	QAccessible::installActivationObserver(&observer);
	// Read once here because a reader may have been listening before the observer was installed.
	sActive = QAccessible::isActive();
}

bool
display_accessibility_active()
{
	return sActive;
}

// Has to run before the window's first tree, since accessible_window_tree() ignores a window with
// no entry. The entry starts without a tree, which later marks the first one as new.
void
accessible_window_made(const std::shared_ptr<DisplayWindow::Data>& data)
{
	auto state = std::make_unique<WindowState>();
	state->data = data;
	sWindows[data.get()] = std::move(state);
}

void
accessible_window_gone(DisplayWindow::Data* data)
{
	auto found = sWindows.find(data);
	if (found == sWindows.end())
		return;
	// Taken out of the map before the interfaces are deleted, so any question Qt asks meanwhile
	// finds no window, while the list being walked stays alive until the end.
	std::unique_ptr<WindowState> state = std::move(found->second);
	sWindows.erase(found);
	for (auto& [id, iface] : state->nodes)
		QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
	// The window's own interface goes with the QWindow, which Qt's cache watches.
}

void
accessible_window_tree(DisplayWindow::Data* data, std::shared_ptr<const BAccessibleTree> tree)
{
	WindowState* state = state_of(data);
	QWindow* window = native_window(data);
	// An empty tree is ignored and the last good snapshot goes on answering.
	if (state == nullptr || window == nullptr || !tree || tree->CountNodes() == 0)
		return;
	// Keeps the last snapshot alive past the swap below, as its nodes are compared with the new
	// ones.
	std::shared_ptr<const BAccessibleTree> old = state->tree;

	std::unordered_map<uint64, int32> indices;
	for (int32 i = 0; i < tree->CountNodes(); i++)
		indices.emplace(tree->NodeAt(i).id, i);

	// Rows and views that went: told while the old tree still answers for them.
	std::vector<uint64> gone;
	// Collected first and told afterwards: during an event a reader may ask for further
	// interfaces, which adds to `nodes` and would upset this walk.
	for (auto& [id, iface] : state->nodes) {
		if (indices.count(id) == 0)
			gone.push_back(id);
	}
	for (uint64 id : gone) {
		QAccessibleEvent event(state->nodes[id], QAccessible::ObjectDestroyed);
		send(event);
	}

	// The old ids with their places in the old tree, needed to pair up nodes that moved.
	std::unordered_map<uint64, int32> before = std::move(state->indices);
	state->indices = std::move(indices);
	state->tree = tree;
	compute_children(state);
	// Deleted after the swap; both steps belong together, or `nodes` would hold a pointer to a
	// freed interface.
	for (uint64 id : gone) {
		QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(state->nodes[id]));
		state->nodes.erase(id);
	}

	QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
	// The new snapshot is already in place here, so without a root interface just the events are
	// left out.
	if (root == nullptr)
		return;
	if (!old) {
		// A new window (or the first look at one): shown, and an alert is announced.
		QAccessibleEvent shown(root, QAccessible::ObjectShow);
		send(shown);
		if (tree->NodeAt(0).role == B_ACCESSIBLE_ALERT) {
			QAccessibleEvent alert(root, QAccessible::Alert);
			send(alert);
		}
	} else {
		node_events(root, old->NodeAt(0), tree->NodeAt(0));
		for (int32 i = 1; i < tree->CountNodes(); i++) {
			const BAccessibleNode& node = tree->NodeAt(i);
			auto was = before.find(node.id);
			if (was != before.end()) {
				// Nodes no reader has asked about have no interface, and their changes are passed
				// over; this keeps a long list cheap.
				auto known = state->nodes.find(node.id);
				if (known != state->nodes.end())
					node_events(known->second, old->NodeAt(was->second), node);
				continue;
			}
			// A new row or view under one a reader has seen: the parent's children changed.
			uint64 parent = tree->NodeAt(node.parent).id;
			// The window counts as seen. Interface() adds the new node to `nodes`, so when its own
			// new children follow, their parent is found there and they are announced too: a new
			// subtree is told from the top down.
			if (node.parent == 0 || state->nodes.count(parent) != 0) {
				QAccessibleEvent created(state->Interface(node.id), QAccessible::ObjectCreated);
				send(created);
			}
		}
	}

	bool active = (tree->NodeAt(0).states & B_ACCESSIBLE_ACTIVE) != 0;
	bool wasActive = old && (old->NodeAt(0).states & B_ACCESSIBLE_ACTIVE) != 0;
	// Focus is told on the first tree, when it went to another node, or when the window became
	// active again with the same focus. An inactive window sends no focus event, so it does not
	// draw the reader away from the active one.
	bool moved = !old || old->focus != tree->focus || (active && !wasActive);
	if (active && moved && tree->focus != 0) {
		if (QAccessibleInterface* focus = state->Interface(tree->focus)) {
			QAccessibleEvent event(focus, QAccessible::Focus);
			send(event);
		}
	}
}

void
DisplayWindow::SetAccessibleTree(std::shared_ptr<const BAccessibleTree> tree)
{
	// The copy keeps the data alive until the posted function runs, even if this DisplayWindow is
	// destroyed first; the tree is then dropped if the window has no entry any more.
	auto data = fData;
	display_post([data, tree] { accessible_window_tree(data.get(), tree); });
}

} // namespace BPrivate
