// Command-key shortcuts: the window's own table, then the platform's editing, close and quit
// keys.

#include <Application.h>
#include <MenuBar.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <cctype>

void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, this);
}

void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	RemoveShortcut(key, modifiers);
	key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
	fShortcuts.push_back(Shortcut { key, modifiers | B_COMMAND_KEY, message, target });
}

void
BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
	modifiers |= B_COMMAND_KEY;
	for (auto shortcut = fShortcuts.begin(); shortcut != fShortcuts.end(); ++shortcut) {
		if (shortcut->key == key && shortcut->modifiers == modifiers) {
			delete shortcut->message;
			fShortcuts.erase(shortcut);
			return;
		}
	}
}

bool
BWindow::HasShortcut(uint32 key, uint32 modifiers)
{
	key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
	modifiers |= B_COMMAND_KEY;
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == key && shortcut.modifiers == modifiers)
			return true;
	}
	return false;
}

bool
BWindow::_HandleShortcut(BMessage* message, BView* target)
{
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);
	if ((modifiers & B_COMMAND_KEY) == 0)
		return false;
	int32 raw = 0;
	const char* bytes = nullptr;
	if (message->FindInt32("raw_char", &raw) != B_OK || raw == 0) {
		if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0)
			return false;
		raw = static_cast<uint8>(bytes[0]);
	}
	uint32 key = static_cast<uint32>(std::tolower(raw));
	const uint32 kRelevant = B_COMMAND_KEY | B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY;
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == key && (shortcut.modifiers & kRelevant) == (modifiers & kRelevant)) {
			BMessage copy(*shortcut.message);
			copy.AddInt64("when", system_time());
			BHandler* handler = shortcut.target != nullptr ? shortcut.target : this;
			PostMessage(&copy, handler->Looper() == this ? handler : this);
			return true;
		}
	}
	// Then the items of the window's menu bar, as their labels promise.
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		BMenuBar* bar = dynamic_cast<BMenuBar*>(fTopView->ChildAt(i));
		if (bar != nullptr && bar->_InvokeShortcut(key, modifiers & kRelevant))
			return true;
	}

	// The platform's own: editing commands for the focus view, closing, quitting.
	uint32 command = 0;
	switch (key) {
		case 'x':
			command = B_CUT;
			break;
		case 'c':
			command = B_COPY;
			break;
		case 'v':
			command = B_PASTE;
			break;
		case 'a':
			command = B_SELECT_ALL;
			break;
		case 'z':
			command = (modifiers & B_SHIFT_KEY) != 0 ? B_REDO : B_UNDO;
			break;
		case 'w':
			if ((fFlags & B_NOT_CLOSABLE) != 0)
				return false;
			PostMessage(B_QUIT_REQUESTED);
			return true;
		case 'q':
			if (be_app != nullptr)
				be_app->PostMessage(B_QUIT_REQUESTED);
			return be_app != nullptr;
		default:
			return false;
	}
	BView* receiver = target != nullptr ? target : fFocus;
	if (receiver == nullptr)
		return false;
	// At once, so the keys typed after it find the edit done. Through the view's filters, as a
	// command posted to the view would go: a filter may take it (a password field's) or skip it.
	BMessage edit(command);
	edit.AddInt64("when", system_time());
	BHandler* handler = receiver;
	if (_RunViewFilters(&edit, receiver, &handler) && handler != nullptr)
		DispatchMessage(&edit, handler);
	return true;
}
