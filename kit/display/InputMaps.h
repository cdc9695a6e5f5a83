#ifndef _INPUT_MAPS_H
#define _INPUT_MAPS_H

// The kit's keys, modifiers and mouse buttons against Qt's, each written once as a table and read
// both ways: from Qt by the display, to Qt by the test seam that makes up desktop input. Private
// to kit/display and its seam.

#include <InterfaceDefs.h>
#include <QtCore/Qt>

namespace BPrivate {

struct KeyMapping {
	int qtKey;
	char byte;
};

// Keys without a character of their own; where two Qt keys type the same byte, the first is the
// one made up for it.
const KeyMapping kKeyMap[] = {
	{ Qt::Key_Backspace, B_BACKSPACE },
	{ Qt::Key_Return, B_ENTER },
	{ Qt::Key_Enter, B_ENTER },
	{ Qt::Key_Tab, B_TAB },
	{ Qt::Key_Backtab, B_TAB },
	{ Qt::Key_Escape, B_ESCAPE },
	{ Qt::Key_Left, B_LEFT_ARROW },
	{ Qt::Key_Right, B_RIGHT_ARROW },
	{ Qt::Key_Up, B_UP_ARROW },
	{ Qt::Key_Down, B_DOWN_ARROW },
	{ Qt::Key_Delete, B_DELETE },
	{ Qt::Key_Home, B_HOME },
	{ Qt::Key_End, B_END },
	{ Qt::Key_PageUp, B_PAGE_UP },
	{ Qt::Key_PageDown, B_PAGE_DOWN },
	{ Qt::Key_Insert, B_INSERT },
};

struct ModifierMapping {
	Qt::KeyboardModifier qt;
	// The kit's modifier and its left-hand key (Qt does not tell the two sides apart).
	uint32 kit;
	uint32 left;
};

// Control is the platform's Command key; the Windows key is its Control.
const ModifierMapping kModifierMap[] = {
	{ Qt::ShiftModifier, B_SHIFT_KEY, B_LEFT_SHIFT_KEY },
	{ Qt::ControlModifier, B_COMMAND_KEY, B_LEFT_COMMAND_KEY },
	{ Qt::AltModifier, B_OPTION_KEY, B_LEFT_OPTION_KEY },
	{ Qt::MetaModifier, B_CONTROL_KEY, B_LEFT_CONTROL_KEY },
};

struct ButtonMapping {
	Qt::MouseButton qt;
	uint32 kit;
};

const ButtonMapping kButtonMap[] = {
	{ Qt::LeftButton, B_PRIMARY_MOUSE_BUTTON },
	{ Qt::RightButton, B_SECONDARY_MOUSE_BUTTON },
	{ Qt::MiddleButton, B_TERTIARY_MOUSE_BUTTON },
};

// The byte a key without a character types (B_FUNCTION_KEY for F1 to F35), or 0.
inline int32
kit_key_byte(int qtKey)
{
	for (const KeyMapping& mapping : kKeyMap) {
		if (mapping.qtKey == qtKey)
			return static_cast<uint8>(mapping.byte);
	}
	if ((qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) || qtKey == Qt::Key_Menu)
		return B_FUNCTION_KEY;
	return 0;
}

// The "key" code of F1 to F12 and the context-menu key (B_F1_KEY ...), or 0.
inline int32
kit_function_key_code(int qtKey)
{
	if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
		return B_F1_KEY + (qtKey - Qt::Key_F1);
	if (qtKey == Qt::Key_Menu)
		return B_CONTEXT_MENU_KEY;
	return 0;
}

// The Qt key of such a code, or 0.
inline int
qt_function_key(int32 code)
{
	if (code >= B_F1_KEY && code <= B_F12_KEY)
		return Qt::Key_F1 + (code - B_F1_KEY);
	if (code == B_CONTEXT_MENU_KEY)
		return Qt::Key_Menu;
	return 0;
}

// The Qt key that types a byte of the table, or 0.
inline int
qt_key_for_byte(char byte)
{
	for (const KeyMapping& mapping : kKeyMap) {
		if (mapping.byte == byte)
			return mapping.qtKey;
	}
	return 0;
}

inline uint32
kit_modifiers(Qt::KeyboardModifiers modifiers)
{
	uint32 result = 0;
	for (const ModifierMapping& mapping : kModifierMap) {
		if (modifiers & mapping.qt)
			result |= mapping.kit | mapping.left;
	}
	return result;
}

inline Qt::KeyboardModifiers
qt_modifiers(uint32 modifiers)
{
	Qt::KeyboardModifiers result;
	for (const ModifierMapping& mapping : kModifierMap) {
		if (modifiers & mapping.kit)
			result |= mapping.qt;
	}
	return result;
}

inline uint32
kit_buttons(Qt::MouseButtons buttons)
{
	uint32 result = 0;
	for (const ButtonMapping& mapping : kButtonMap) {
		if (buttons & mapping.qt)
			result |= mapping.kit;
	}
	return result;
}

inline Qt::MouseButtons
qt_buttons(uint32 buttons)
{
	Qt::MouseButtons result;
	for (const ButtonMapping& mapping : kButtonMap) {
		if (buttons & mapping.kit)
			result |= mapping.qt;
	}
	return result;
}

} // namespace BPrivate

#endif // _INPUT_MAPS_H
