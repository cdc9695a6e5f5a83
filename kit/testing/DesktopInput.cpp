// Desktop input made up for a test and sent to the desktop window as Qt events.

#include "DesktopInput.h"

#include <Display.h>
#include <DisplayWindowData.h>
#include <InputMaps.h>
#include <InterfaceDefs.h>
#include <QtCore/QCoreApplication>
#include <QtGui/QFocusEvent>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QMoveEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <Window.h>
#include <functional>
#include <memory>
#include <string>

namespace BPrivate {

namespace {

// Runs a function with captures through display_sync's plain function pointer.
bool
sync_call(const std::function<void()>& function)
{
	return display_sync([](void* data) { (*static_cast<const std::function<void()>*>(data))(); },
		const_cast<std::function<void()>*>(&function), 5000000);
}

// The Qt key a key of the kit's is typed with: from the table for keys without a character, the
// letter key for a letter, the character itself for the rest of ASCII.
int
qt_key(const std::string& bytes)
{
	if (bytes.size() != 1)
		return 0;
	char c = bytes[0];
	if (int key = qt_key_for_byte(c))
		return key;
	if (c >= 'a' && c <= 'z')
		return Qt::Key_A + (c - 'a');
	if (c >= 'A' && c <= 'Z')
		return Qt::Key_A + (c - 'A');
	if (c >= ' ' && c < 0x7f)
		return c;
	return 0;
}

} // namespace

DesktopInput::DesktopInput(BWindow* window) :
	fWindow(window)
{
}

namespace {

// Runs on the display thread with the desktop window, when there is one.
bool
with_window(BWindow* window, const std::function<void(QWindow*)>& function)
{
	DisplayWindow* display = window != nullptr ? window->_DisplayWindow() : nullptr;
	if (display == nullptr)
		return false;
	std::shared_ptr<DisplayWindow::Data> data = display->fData;
	bool found = false;
	bool ran = sync_call([&] {
		if (QWindow* native = native_window(data.get())) {
			found = true;
			function(native);
		}
	});
	return ran && found;
}

} // namespace

bool
DesktopInput::Mouse(MouseKind kind, BPoint where, uint32 buttons, uint32 modifiers)
{
	return with_window(fWindow, [=](QWindow* window) {
		QPointF local(where.x, where.y);
		QPointF global = window->mapToGlobal(local);
		QEvent::Type type = QEvent::MouseMove;
		Qt::MouseButton button = Qt::NoButton;
		if (kind == kMouseDown || kind == kMouseUp) {
			type = kind == kMouseDown ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease;
			Qt::MouseButtons pressed = qt_buttons(buttons);
			button = pressed & Qt::RightButton ? Qt::RightButton
				: pressed & Qt::MiddleButton   ? Qt::MiddleButton
											   : Qt::LeftButton;
		}
		// A release reports the buttons still held: the one released is not among them.
		Qt::MouseButtons held = qt_buttons(buttons);
		if (kind == kMouseUp)
			held &= ~button;
		QMouseEvent event(type, local, global, button, held, qt_modifiers(modifiers));
		QCoreApplication::sendEvent(window, &event);
	});
}

bool
DesktopInput::Click(BPoint where, uint32 modifiers)
{
	return Mouse(kMouseDown, where, B_PRIMARY_MOUSE_BUTTON, modifiers)
		&& Mouse(kMouseUp, where, B_PRIMARY_MOUSE_BUTTON, modifiers);
}

bool
DesktopInput::Leave()
{
	return with_window(fWindow, [](QWindow* window) {
		QEvent event(QEvent::Leave);
		QCoreApplication::sendEvent(window, &event);
	});
}

bool
DesktopInput::Enter(BPoint where)
{
	return with_window(fWindow, [=](QWindow* window) {
		QPointF local(where.x, where.y);
		QEnterEvent event(local, local, window->mapToGlobal(local));
		QCoreApplication::sendEvent(window, &event);
	});
}

bool
DesktopInput::Wheel(BPoint where, float deltaX, float deltaY, uint32 modifiers)
{
	return with_window(fWindow, [=](QWindow* window) {
		QPointF local(where.x, where.y);
		// Qt counts a notch as 120, and positive as away from the user (up, left).
		QPoint angle(qRound(-deltaX * 120), qRound(-deltaY * 120));
		QWheelEvent event(local, window->mapToGlobal(local), QPoint(), angle, Qt::NoButton,
			qt_modifiers(modifiers), Qt::NoScrollPhase, false);
		QCoreApplication::sendEvent(window, &event);
	});
}

bool
DesktopInput::Key(const char* bytes, uint32 modifiers)
{
	if (bytes == nullptr)
		return false;
	std::string text(bytes);
	return with_window(fWindow, [=](QWindow* window) {
		int key = qt_key(text);
		QString string = QString::fromStdString(text);
		if (key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right
			|| key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End
			|| key == Qt::Key_PageUp || key == Qt::Key_PageDown)
			string.clear();
		QKeyEvent press(QEvent::KeyPress, key, qt_modifiers(modifiers), string);
		QCoreApplication::sendEvent(window, &press);
		QKeyEvent release(QEvent::KeyRelease, key, qt_modifiers(modifiers), string);
		QCoreApplication::sendEvent(window, &release);
	});
}

bool
DesktopInput::FunctionKey(int32 code, uint32 modifiers)
{
	int key = qt_function_key(code);
	if (key == 0)
		return false;
	return with_window(fWindow, [=](QWindow* window) {
		QKeyEvent press(QEvent::KeyPress, key, qt_modifiers(modifiers));
		QCoreApplication::sendEvent(window, &press);
		QKeyEvent release(QEvent::KeyRelease, key, qt_modifiers(modifiers));
		QCoreApplication::sendEvent(window, &release);
	});
}

bool
DesktopInput::InputMethod(const char* text)
{
	if (text == nullptr)
		return false;
	QString string = QString::fromUtf8(text);
	return with_window(fWindow, [=](QWindow* window) {
		QInputMethodEvent event;
		event.setCommitString(string);
		QCoreApplication::sendEvent(window, &event);
	});
}

bool
DesktopInput::Close()
{
	return with_window(fWindow, [](QWindow* window) { window->close(); });
}

bool
DesktopInput::Resize(int32 width, int32 height)
{
	return with_window(fWindow, [=](QWindow* window) {
		window->resize(width, height);
		// The platform may deliver the new geometry as an event of its own; let it arrive.
		QCoreApplication::processEvents();
	});
}

bool
DesktopInput::Activate(bool active)
{
	return with_window(fWindow, [=](QWindow* window) {
		QFocusEvent event(active ? QEvent::FocusIn : QEvent::FocusOut, Qt::ActiveWindowFocusReason);
		QCoreApplication::sendEvent(window, &event);
	});
}

bool
DesktopInput::Size(int32* width, int32* height)
{
	return with_window(fWindow, [=](QWindow* window) {
		*width = window->width();
		*height = window->height();
	});
}

bool
DesktopInput::Position(BPoint* where)
{
	return with_window(fWindow, [=](QWindow* window) {
		QPoint position = window->position();
		*where = BPoint(position.x(), position.y());
	});
}

bool
DesktopInput::Map(const std::vector<BPoint>& onTheWay)
{
	return with_window(fWindow, [&](QWindow* window) {
		window->hide();
		QCoreApplication::processEvents();
		window->show();
		// Reported before the desktop has drawn the window: the show's expose is still queued.
		QPoint last = window->position();
		for (BPoint where : onTheWay) {
			QPoint now(static_cast<int>(where.x), static_cast<int>(where.y));
			QMoveEvent moved(now, last);
			QCoreApplication::sendEvent(window, &moved);
			last = now;
		}
		QCoreApplication::processEvents();
	});
}

} // namespace BPrivate
