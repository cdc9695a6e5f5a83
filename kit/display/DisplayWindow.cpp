// A kit window on the desktop: a QRasterWindow that shows the last finished picture and turns
// the desktop's input into listener calls.

#include "Display.h"
#include "DisplayAccessible.h"
#include "DisplayPrivate.h"
#include "DisplayWindowData.h"
#include "InputMaps.h"

#include <InterfaceDefs.h>
#include <OS.h>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtGui/QRegion>
#include <QtGui/QResizeEvent>
#include <QtGui/QStyleHints>
#include <QtGui/QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#ifdef VESK_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace BPrivate {

// Qt's own limit for a window's size.
const int kMaxWindowSize = (1 << 24) - 1;

namespace {

// "On all workspaces" is a hint to an X window manager (_NET_WM_DESKTOP = all); elsewhere, and
// without a window manager, it means nothing and nothing is done.
void
set_all_workspaces(QWindow* window, bool all)
{
#ifdef VESK_HAVE_XCB
	// The lookup yields null when Qt does not run on X11, for example on Wayland or the offscreen
	// platform, and the function then ends without touching the window.
	auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
	if (x11 == nullptr || x11->connection() == nullptr)
		return;
	xcb_connection_t* connection = x11->connection();
	static const char kName[] = "_NET_WM_DESKTOP";
	// Asking for the atom waits for the server's answer. The name is sent without its closing
	// zero, so its length is 15, and the reply is heap memory that the caller has to free.
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
		connection, xcb_intern_atom(connection, 0, sizeof(kName) - 1, kName), nullptr);
	if (reply == nullptr)
		return;
	xcb_atom_t atom = reply->atom;
	free(reply);
	// winId() creates the native window if there is none yet, so the property has an X window to
	// sit on even before the first show.
	xcb_window_t id = static_cast<xcb_window_t>(window->winId());
	uint32_t desktop = all ? 0xffffffffu : 0;
	// Before the window is mapped the property is read; afterwards the manager wants a message.
	xcb_change_property(
		connection, XCB_PROP_MODE_REPLACE, id, atom, XCB_ATOM_CARDINAL, 32, 1, &desktop);
	xcb_client_message_event_t event = {};
	event.response_type = XCB_CLIENT_MESSAGE;
	event.format = 32;
	event.window = id;
	event.type = atom;
	event.data.data32[0] = desktop;
	event.data.data32[1] = 1;
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	if (screen != nullptr) {
		// The message goes to the root window with the substructure masks because that is where a
		// window manager listens for requests about other clients' windows.
		xcb_send_event(connection, 0, screen->root,
			XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
			reinterpret_cast<const char*>(&event));
	}
	// xcb only buffers requests; without the flush, the property and the message could wait until
	// something else is sent.
	xcb_flush(connection);
#else
	(void)window;
	(void)all;
#endif
}

// The pointer as last seen, from the display thread, read from any thread.
std::atomic<int32> sPointerX { 0 };
std::atomic<int32> sPointerY { 0 };
std::atomic<uint32> sPointerButtons { 0 };
std::atomic<bigtime_t> sPointerWhen { 0 };

} // namespace

void
display_pointer(BPoint* screenWhere, uint32* buttons, bigtime_t* when)
{
	// Each result is optional and a null pointer skips it. Until the first mouse event reaches
	// NativeWindow::Mouse, the values are the initial zeros.
	if (when != nullptr)
		*when = sPointerWhen.load();
	if (screenWhere != nullptr)
		*screenWhere = BPoint(sPointerX.load(), sPointerY.load());
	if (buttons != nullptr)
		*buttons = sPointerButtons.load();
}

class NativeWindow : public QRasterWindow {
public:
	explicit NativeWindow(DisplayWindow::Data* data) :
		fData(data)
	{
	}

	bool fShownOnce = false;
	bool fPaintedOnce = false;

	// Asked only by the desktop's accessibility bridge; the kit's factory answers. A window the
	// desktop never showed (the Deskbar's) is nothing a reader can go to.
	QAccessibleInterface*
	accessibleRoot() const override
	{
		if (!fShownOnce)
			return nullptr;
		return QAccessible::queryAccessibleInterface(const_cast<NativeWindow*>(this));
	}

	void
	ApplyLook(const DisplayWindowLook& look)
	{
		// Modal wins over floating, and popup below replaces either choice. The title bar buttons
		// are added one by one only for a window with both border and title.
		Qt::WindowFlags flags = look.modal ? Qt::Dialog : (look.floating ? Qt::Tool : Qt::Window);
		if (look.popup) {
			// Not Qt::Popup: Qt would close it on an outside click itself, and the kit decides.
			flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
		} else if (!look.bordered || !look.titled)
			flags |= Qt::FramelessWindowHint;
		else {
			flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
			if (look.closable)
				flags |= Qt::WindowCloseButtonHint;
			if (look.minimizable)
				flags |= Qt::WindowMinimizeButtonHint;
			if (look.zoomable && look.resizable)
				flags |= Qt::WindowMaximizeButtonHint;
		}
		if (look.avoidFocus || look.popup)
			flags |= Qt::WindowDoesNotAcceptFocus;
		setFlags(flags);
		setModality(look.modal ? Qt::ApplicationModal : Qt::NonModal);
		// The limits come from fData->look and fData->requested, not from the argument, so callers
		// store both before they call ApplyLook.
		ApplySizeLimits();
		// Only a change is sent on. The flag starts false, so a window that never asks for all
		// workspaces causes no X traffic and no early native window.
		if (look.allWorkspaces != fAllWorkspaces) {
			fAllWorkspaces = look.allWorkspaces;
			set_all_workspaces(this, fAllWorkspaces);
		}
	}

	// A grab needs a window the desktop shows; it is taken once it does.
	void
	ApplyGrab()
	{
		// The wish in fData->grab and the state in fGrabbed are kept apart. A wish that comes
		// before the window is exposed returns here and is tried again from exposeEvent; hiding
		// releases the grab but keeps the wish for the next show.
		bool wanted = fData->grab && isVisible();
		if (wanted == fGrabbed || (wanted && !isExposed()))
			return;
		// A desktop without a pointer of its own (the headless one) has nothing to grab.
		static const bool kCanGrab = QGuiApplication::platformName() != "offscreen"
			&& QGuiApplication::platformName() != "minimal";
		if (!kCanGrab)
			return;
		setMouseGrabEnabled(wanted);
		setKeyboardGrabEnabled(wanted);
		fGrabbed = wanted;
	}

	void
	SetSizeLimits(QSize minimum, QSize maximum)
	{
		fMinimum = minimum;
		fMaximum = maximum;
		ApplySizeLimits();
	}

	// Asks the desktop for a geometry; what it reports of it later is this window's own echo.
	void
	Request(const QRect& geometry)
	{
		fData->requested = geometry;
		ApplySizeLimits();
		// Only a desktop window that exists reports; a new size is all that it reports.
		QSize last = fData->asked.empty() ? size() : fData->asked.back();
		if (handle() != nullptr && geometry.size() != last) {
			// A desktop that never reports some request leaves no more than a few behind.
			if (fData->asked.size() >= kMaxAsked)
				fData->asked.erase(fData->asked.begin());
			fData->asked.push_back(geometry.size());
		}
		setGeometry(geometry);
	}

	void
	ApplySizeLimits()
	{
		// A window that may not be resized is pinned by making minimum and maximum equal to the
		// requested size. The limits from SetSizeLimits stay stored and apply again once the look
		// allows resizing.
		if (!fData->look.resizable) {
			QSize size = fData->requested.size();
			setMinimumSize(size);
			setMaximumSize(size);
			return;
		}
		setMinimumSize(fMinimum);
		setMaximumSize(fMaximum);
	}

protected:
	void
	paintEvent(QPaintEvent* event) override
	{
		// The region asked for, whatever else is pending: pending damage is the queued repaint's
		// to take.
		QPainter painter(this);
		// Source mode replaces what is in the backing store, alpha included, instead of blending
		// the picture over it.
		painter.setCompositionMode(QPainter::CompositionMode_Source);
		{
			// Held for the whole drawing, so Present cannot change rows of the front picture while
			// they are being read.
			std::lock_guard<std::mutex> guard(fData->lock);
			qreal scale = fData->front.devicePixelRatio();
			for (const QRect& rect : event->region()) {
				// The target is in window units and the source in device pixels. At scale 2, a
				// rect at x 10 with width 20 reads the picture from x 20 with width 40.
				painter.drawImage(rect, fData->front,
					QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale,
						rect.height() * scale));
			}
		}
		fData->paints++;
		if (!fPaintedOnce) {
			// The first paint made the backing store's globals.
			fPaintedOnce = true;
			display_note_new_globals();
		}
	}

	void
	mousePressEvent(QMouseEvent* event) override
	{
		auto now = std::chrono::steady_clock::now();
		QPointF where = event->position();
		int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
		int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
		// A press continues a series only with the same button, soon enough and close enough to
		// the press before it, not to the first one. Three quick presses give 1, 2 and 3; a
		// different button starts again at 1. As fLastButton starts as NoButton, the first press
		// counts as 1.
		if (event->button() == fLastButton && now - fLastPress < std::chrono::milliseconds(interval)
			&& (where - fLastWhere).manhattanLength() <= distance)
			fClicks++;
		else
			fClicks = 1;
		fLastPress = now;
		fLastWhere = where;
		fLastButton = event->button();
		Mouse(DisplayListener::kMouseDown, event);
	}

	void
	mouseReleaseEvent(QMouseEvent* event) override
	{
		Mouse(DisplayListener::kMouseUp, event);
	}

	void
	mouseMoveEvent(QMouseEvent* event) override
	{
		Mouse(DisplayListener::kMouseMoved, event);
	}

	// Counted in mousePressEvent; the second press already came as a press.
	void
	mouseDoubleClickEvent(QMouseEvent*) override
	{
	}

	void
	wheelEvent(QWheelEvent* event) override
	{
		// Positive deltas scroll down and right, as a wheel message has them.
		QPoint angle = event->angleDelta();
		QPointF where = event->position();
		QPointF screen = event->globalPosition();
		if (auto listener = fData->Listener()) {
			listener->DisplayWheel(-angle.x() / 120.0f, -angle.y() / 120.0f,
				BPoint(std::floor(where.x()), std::floor(where.y())),
				BPoint(std::floor(screen.x()), std::floor(screen.y())),
				kit_modifiers(event->modifiers()));
		}
	}

	void
	keyPressEvent(QKeyEvent* event) override
	{
		Key(true, event);
	}

	void
	keyReleaseEvent(QKeyEvent* event) override
	{
		Key(false, event);
	}

	void
	focusInEvent(QFocusEvent*) override
	{
		if (auto listener = fData->Listener())
			listener->DisplayActivated(true);
	}

	void
	focusOutEvent(QFocusEvent*) override
	{
		if (auto listener = fData->Listener())
			listener->DisplayActivated(false);
	}

	void
	showEvent(QShowEvent* event) override
	{
		QRasterWindow::showEvent(event);
		fPlacing = true;
		fPlacedAt.reset();
	}

	void
	moveEvent(QMoveEvent* event) override
	{
		// The position the desktop reports, as the size is read from its report.
		QPoint now = event->pos();
		if (fPlacing) {
			// Mapping a window, a window manager reports where it is on the way (made in its
			// frame at the screen's corner, then moved into place). Told as moves, the corner
			// would be where the window went, and what the window did about it (keeping itself
			// on the screen) would undo the place it asked for once the desktop got there.
			fPlacedAt = now;
			return;
		}
		ReportMove(now);
	}

	void
	resizeEvent(QResizeEvent* event) override
	{
		// The size the desktop reports, which may be older than the window's geometry already
		// asked for.
		QSize now = event->size();
		std::vector<QSize>& asked = fData->asked;
		auto echo = std::find(asked.begin(), asked.end(), now);
		if (echo != asked.end()) {
			// A size this window asked for: the kit window has it or a newer one already. Told
			// as the desktop's, a stale one would undo what was asked since (a size limit
			// raised over it, a resize).
			asked.erase(asked.begin(), echo + 1);
			return;
		}
		asked.clear();
		if (now == fData->requested.size())
			return;
		fData->requested.setSize(now);
		if (auto listener = fData->Listener())
			listener->DisplayResized(now.width(), now.height());
	}

	void
	exposeEvent(QExposeEvent* event) override
	{
		QRasterWindow::exposeEvent(event);
		if (fPlacing && isExposed()) {
			// On the screen: where the desktop put it is news when it is not where it was asked.
			fPlacing = false;
			if (fPlacedAt.has_value())
				ReportMove(*fPlacedAt);
			fPlacedAt.reset();
		}
		ApplyGrab();
	}

	void
	hideEvent(QHideEvent* event) override
	{
		QRasterWindow::hideEvent(event);
		// isVisible() is already false here, so this call gives the grab back.
		ApplyGrab();
	}

	void
	closeEvent(QCloseEvent* event) override
	{
		// The kit window decides: its loop gets a quit request and may say no.
		event->ignore();
		if (auto listener = fData->Listener())
			listener->DisplayCloseRequested();
	}

	bool
	event(QEvent* event) override
	{
		switch (event->type()) {
			case QEvent::InputMethodQuery: {
				QInputMethodQueryEvent* query = static_cast<QInputMethodQueryEvent*>(event);
				// Saying that input methods are enabled is what lets them send composed text to
				// this window. Other queries are accepted without a value.
				if (query->queries() & Qt::ImEnabled)
					query->setValue(Qt::ImEnabled, true);
				query->accept();
				return true;
			}
			case QEvent::InputMethod: {
				// Composed text arrives as the key messages typing it would have made.
				QInputMethodEvent* input = static_cast<QInputMethodEvent*>(event);
				QString text = input->commitString();
				if (auto listener = fData->Listener()) {
					for (int i = 0; i < text.size(); i++) {
						// One key press and release is made per character, not per UTF-16 unit.
						// For "a" followed by an emoji the text has size 3: the first round takes
						// 1 unit, the second takes the surrogate pair together and moves i past
						// it.
						int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
						std::string bytes = text.mid(i, length).toStdString();
						i += length - 1;
						// The first UTF-8 byte stands in for the raw key, because composed text
						// has no physical key; scan code and modifiers are 0 for the same reason.
						int32 raw = (uint8)bytes[0];
						listener->DisplayKey(true, bytes, 0, raw, 0, 0);
						listener->DisplayKey(false, bytes, 0, raw, 0, 0);
					}
				}
				event->accept();
				return true;
			}
			case QEvent::Leave:
				if (auto listener = fData->Listener()) {
					// A leave event carries neither position nor buttons, so the position is the
					// marker (-1, -1) and the rest is asked from Qt. The values behind
					// display_pointer stay as they were.
					listener->DisplayMouse(DisplayListener::kMouseExited, BPoint(-1, -1),
						BPoint(-1, -1), kit_buttons(QGuiApplication::mouseButtons()),
						kit_modifiers(QGuiApplication::keyboardModifiers()), 0);
				}
				break;
			case QEvent::WindowStateChange:
				if (auto listener = fData->Listener())
					listener->DisplayMinimized((windowStates() & Qt::WindowMinimized) != 0);
				break;
			default:
				break;
		}
		return QRasterWindow::event(event);
	}

private:
	void
	ReportMove(QPoint now)
	{
		if (now == fData->requested.topLeft())
			return;
		fData->requested.moveTopLeft(now);
		if (auto listener = fData->Listener())
			listener->DisplayMoved(BPoint(now.x(), now.y()));
	}

	void
	Mouse(DisplayListener::MouseKind kind, QMouseEvent* event)
	{
		// The local shared pointer keeps the listener alive through the call, even if the
		// DisplayWindow is destroyed on another thread meanwhile.
		auto listener = fData->Listener();
		if (!listener)
			return;
		QPointF where = event->position();
		QPointF screen = event->globalPosition();
		// Floor rather than a plain cast, so that positions left of or above the origin round the
		// same way: -0.5 becomes -1, not 0. The values are stored before the listener is called,
		// so a listener that asks display_pointer sees this event.
		sPointerX = int32(std::floor(screen.x()));
		sPointerY = int32(std::floor(screen.y()));
		sPointerButtons = kit_buttons(event->buttons());
		sPointerWhen = system_time();
		listener->DisplayMouse(kind, BPoint(std::floor(where.x()), std::floor(where.y())),
			BPoint(std::floor(screen.x()), std::floor(screen.y())), kit_buttons(event->buttons()),
			kit_modifiers(event->modifiers()), kind == DisplayListener::kMouseMoved ? 0 : fClicks);
	}

	void
	Key(bool down, QKeyEvent* event)
	{
		auto listener = fData->Listener();
		if (!listener)
			return;
		uint32 modifiers = kit_modifiers(event->modifiers());
		int key = event->key();
		std::string bytes;
		int32 raw = kit_key_byte(key);
		if (raw != 0)
			bytes.assign(1, char(raw));
		else if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0 && key > 0 && key < 0x7f) {
			// Qt gives control characters here; the kit wants the letter that was pressed.
			char letter = char(key);
			if (letter >= 'A' && letter <= 'Z' && (modifiers & B_SHIFT_KEY) == 0)
				letter = char(letter - 'A' + 'a');
			bytes.assign(1, letter);
			raw = (uint8)(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
		} else {
			bytes = event->text().toStdString();
			if (bytes.empty())
				return;
			raw = (uint8)bytes[0];
			if (key >= Qt::Key_A && key <= Qt::Key_Z)
				raw = 'a' + (key - Qt::Key_A);
		}
		int32 scanCode = event->nativeScanCode() > 8 ? int32(event->nativeScanCode() - 8) : 0;
		// The function keys are told apart by the platform's codes for them.
		if (int32 code = kit_function_key_code(key))
			scanCode = code;
		listener->DisplayKey(
			down, bytes, scanCode, raw, modifiers, event->isAutoRepeat() ? event->count() : 0);
	}

	static constexpr size_t kMaxAsked = 8;

	DisplayWindow::Data* fData;
	bool fAllWorkspaces = false;
	bool fGrabbed = false;
	// From a show until the window is on the screen; where the desktop last reported it then.
	bool fPlacing = false;
	std::optional<QPoint> fPlacedAt;
	QSize fMinimum { 1, 1 };
	QSize fMaximum { kMaxWindowSize, kMaxWindowSize };
	std::chrono::steady_clock::time_point fLastPress;
	QPointF fLastWhere;
	Qt::MouseButton fLastButton = Qt::NoButton;
	int fClicks = 0;
};

namespace {

// Runs on the display thread, later; the window's data stays alive until then.
template <typename Function>
void
on_display(const std::shared_ptr<DisplayWindow::Data>& data, Function function)
{
	display_post([data, function] {
		// Tested when the task runs, not when it is posted, because an earlier task may have
		// deleted the window in between.
		if (data->window != nullptr)
			function(data->window);
	});
}

QRect
qt_frame(BRect frame)
{
	// A BRect includes its last pixel: left 10 and right 109 have Width() 99 but cover 100 pixels.
	// An empty or inverted frame still gives a window of at least 1 by 1.
	return QRect(qRound(frame.left), qRound(frame.top), std::max(1, qRound(frame.Width()) + 1),
		std::max(1, qRound(frame.Height()) + 1));
}

} // namespace

DisplayWindow::DisplayWindow(std::shared_ptr<DisplayListener> listener,
	const DisplayWindowLook& look, const char* title, BRect frame) :
	fData(std::make_shared<Data>())
{
	display_start();
	fData->listener = std::move(listener);
	fData->look = look;
	QRect geometry = qt_frame(frame);
	QString name = QString::fromUtf8(title != nullptr ? title : "");
	auto data = fData;
	display_post([data, geometry, name] {
		data->requested = geometry;
		data->window = new NativeWindow(data.get());
		// The geometry before the look: a look that makes the desktop window (one on all
		// workspaces) makes it at the window's frame, with nothing to report of another size.
		data->window->setGeometry(geometry);
		// The desktop reports this first size too, maybe only after a resize asked since.
		data->asked.push_back(geometry.size());
		data->window->ApplyLook(data->look);
		data->window->setTitle(name);
		accessible_window_made(data);
		display_note_new_globals();
	});
}

DisplayWindow::~DisplayWindow()
{
	{
		std::lock_guard<std::mutex> guard(fData->lock);
		fData->listener.reset();
	}
	auto data = fData;
	display_post([data] {
		accessible_window_gone(data.get());
		delete data->window;
		data->window = nullptr;
	});
}

void
DisplayWindow::SetTitle(const char* title)
{
	// Converted before posting, because the caller's characters need not outlive this call.
	QString name = QString::fromUtf8(title != nullptr ? title : "");
	on_display(fData, [name](NativeWindow* window) { window->setTitle(name); });
}

void
DisplayWindow::SetLook(const DisplayWindowLook& look)
{
	auto data = fData;
	on_display(fData, [data, look](NativeWindow* window) {
		data->look = look;
		// Visibility is read before the flags change, and only a window that was showing is shown
		// again; a hidden one stays hidden.
		bool visible = window->isVisible();
		window->ApplyLook(look);
		if (visible)
			window->show();
	});
}

void
DisplayWindow::SetFrame(BRect frame)
{
	QRect geometry = qt_frame(frame);
	on_display(fData, [geometry](NativeWindow* window) { window->Request(geometry); });
}

void
DisplayWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	auto clamp = [](float value) {
		// Limits are inclusive distances like BRect widths, so 99 becomes 100 pixels. Huge values
		// are cut to 1.0e7 first, which keeps the rounding within an int, and nothing goes below
		// 1.
		return std::max(1, std::min<int>(kMaxWindowSize, qRound(std::min(value, 1.0e7f)) + 1));
	};
	QSize minimum(clamp(minWidth), clamp(minHeight));
	QSize maximum(clamp(maxWidth), clamp(maxHeight));
	on_display(fData,
		[minimum, maximum](NativeWindow* window) { window->SetSizeLimits(minimum, maximum); });
}

void
DisplayWindow::Show()
{
	on_display(fData, [](NativeWindow* window) {
		bool first = !window->fShownOnce;
		window->fShownOnce = true;
		window->show();
		if (first)
			display_note_new_globals();
	});
}

void
DisplayWindow::Hide()
{
	on_display(fData, [](NativeWindow* window) { window->hide(); });
}

void
DisplayWindow::Minimize(bool minimize)
{
	on_display(fData, [minimize](NativeWindow* window) {
		if (minimize)
			window->showMinimized();
		else
			window->showNormal();
	});
}

void
DisplayWindow::Activate()
{
	on_display(fData, [](NativeWindow* window) {
		window->raise();
		window->requestActivate();
	});
}

void
DisplayWindow::SetTransientParent(DisplayWindow* parent)
{
	// The parent's Data is held, not its window. The window is looked up when the task runs, and
	// if it is gone by then, no parent is set.
	std::shared_ptr<Data> parentData = parent != nullptr ? parent->fData : nullptr;
	on_display(fData, [parentData](NativeWindow* window) {
		window->setTransientParent(parentData ? parentData->window : nullptr);
	});
}

void
DisplayWindow::SetGrab(bool grab)
{
	auto data = fData;
	on_display(fData, [data, grab](NativeWindow* window) {
		data->grab = grab;
		window->ApplyGrab();
	});
}

void
DisplayWindow::Present(const Surface& surface, const BRect* rects, int32 count)
{
	const Surface::Data* source = surface.fData;
	const QImage& image = source->image;
	{
		std::lock_guard<std::mutex> guard(fData->lock);
		// True for the first picture and after any change of size or scale. Old damage refers to
		// the old picture, so it is replaced by the full bounds, not added to.
		if (fData->front.size() != image.size()
			|| fData->front.devicePixelRatio() != image.devicePixelRatio()) {
			fData->front = image.copy();
			fData->damage = QRegion(source->Bounds());
		} else {
			// Rows of the finished rects only; the desktop never sees a half-drawn view.
			for (int32 i = 0; i < count; i++) {
				// Clipping to the surface keeps the row copies below inside both images.
				QRect rect = qt_rect(rects[i]) & source->Bounds();
				QRect device = source->ToDevice(rect);
				if (rect.isEmpty() || device.isEmpty())
					continue;
				size_t bytes = size_t(device.width()) * 4;
				for (int y = device.top(); y <= device.bottom(); y++) {
					memcpy(fData->front.scanLine(y) + device.left() * 4,
						image.constScanLine(y) + device.left() * 4, bytes);
				}
				// Damage is kept in window units, as update() expects, while the copy above used
				// device pixels.
				fData->damage += rect;
			}
		}
	}
	// One queued task serves many calls: if it has not run yet, it will also pick up the damage
	// just added.
	if (fData->repaintQueued.exchange(true))
		return;
	auto data = fData;
	display_post([data] {
		// Cleared before the damage is taken. In the other order, a Present falling between the
		// two steps would see the flag still set, post nothing, and leave its damage unpainted.
		data->repaintQueued = false;
		if (data->window == nullptr)
			return;
		QRegion damage;
		{
			// Taken, not copied: what a later Present adds is the next repaint's.
			std::lock_guard<std::mutex> guard(data->lock);
			damage.swap(data->damage);
		}
		// Possible when the previous task had already taken the damage of the Present that posted
		// this one.
		if (damage.isEmpty())
			return;
		data->window->update(damage);
		// At once rather than on Qt's update timer (5 ms): a key shows its effect as soon as
		// the window has drawn it.
		if (data->window->isExposed()) {
			QEvent request(QEvent::UpdateRequest);
			QCoreApplication::sendEvent(data->window, &request);
		}
	});
}

} // namespace BPrivate

namespace BPrivate {

QWindow*
native_window(DisplayWindow::Data* data)
{
	return data->window;
}

} // namespace BPrivate
