#ifndef _DISPLAY_H
#define _DISPLAY_H

// The kit's one door to the display server. Everything behind it is Qt; nothing in front of it is.
// Windows, views and fonts of the interface kit talk only to these classes, so looper threads,
// locking and message order stay kit code.
//
// Threads: the display runs on one thread (the main thread when the application runs it, see
// Run()). Surfaces and painters are used by the thread that owns them (a window's loop thread);
// DisplayWindow calls may come from any thread and never wait for the display thread. The display
// thread never calls back into a window except through DisplayListener, whose calls must not block.

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <memory>
#include <string>
#include <vector>

class BAccessibleTree;

namespace BPrivate {

class MainThreadHost;

// What the display needs to know of a font; the interface kit's BFont maps onto it.
struct FontDescription {
	std::string family;
	std::string style;
	float size = 12.0f;
	bool bold = false;
	bool italic = false;
	bool underline = false;
	bool strikeOut = false;
	float shear = 90.0f;
	float rotation = 0.0f;
};

struct FontExtent {
	float ascent = 0;
	float descent = 0;
	float leading = 0;
};

// Drawing operators, the same values as the kit's drawing_mode.
enum PaintMode { kPaintCopy = 0, kPaintOver = 1, kPaintAlpha = 2, kPaintInvert = 3 };

// A picture the display can show: 32-bit opaque pixels (0xffRRGGBB in a native uint32).
class Surface {
public:
	Surface(int32 width, int32 height);
	~Surface();

	Surface(const Surface&) = delete;
	Surface& operator=(const Surface&) = delete;

	int32 Width() const;
	int32 Height() const;
	// Keeps the pixels that still fit; new pixels are white.
	void Resize(int32 width, int32 height);

	// 0xAARRGGBB of one pixel; 0 outside the surface.
	uint32 PixelAt(int32 x, int32 y) const;
	status_t WritePNG(const char* path) const;

	struct Data;
	Data* fData;
};

// Paints on a surface in the platform's pixel model: rect edges are inclusive and integral
// coordinates are pixel centres, so FillRect(0, 0, 9, 9) covers 10 x 10 pixels exactly.
class Painter {
public:
	explicit Painter(Surface* surface);
	~Painter();

	Painter(const Painter&) = delete;
	Painter& operator=(const Painter&) = delete;

	// Integral inclusive rects in surface coordinates; an empty list draws nothing.
	void SetClip(const BRect* rects, int32 count);
	void ClearClip();

	void FillRect(BRect rect, rgb_color color, PaintMode mode);
	void StrokeRect(BRect rect, rgb_color color, float penSize, PaintMode mode);
	void StrokeLine(BPoint from, BPoint to, rgb_color color, float penSize, PaintMode mode);
	void FillEllipse(BRect rect, rgb_color color, PaintMode mode);
	void StrokeEllipse(BRect rect, rgb_color color, float penSize, PaintMode mode);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, rgb_color color, PaintMode mode);
	void StrokeRoundRect(
		BRect rect, float xRadius, float yRadius, rgb_color color, float penSize, PaintMode mode);
	void FillPolygon(const BPoint* points, int32 count, rgb_color color, PaintMode mode);
	void StrokePolygon(const BPoint* points, int32 count, bool closed, rgb_color color,
		float penSize, PaintMode mode);
	void InvertRect(BRect rect);

	// Draws UTF-8 text with its baseline at the point; returns the advance.
	float DrawString(const char* text, int32 length, BPoint baseline, const FontDescription& font,
		rgb_color color, PaintMode mode);

	// Draws 32-bit non-premultiplied pixels (0xAARRGGBB in a native uint32), scaling the
	// source rect into the destination rect with the nearest pixel. In kPaintCopy alpha is
	// ignored, in kPaintOver pixels with alpha 0 are left out, in kPaintAlpha they blend.
	void DrawPixels(const uint32* pixels, int32 width, int32 height, int32 bytesPerRow,
		BRect source, BRect destination, PaintMode mode);

	// Copies a rect of the surface to another place on it (scrolling).
	void CopyRect(BRect source, BPoint destination);

	struct Data;
	Data* fData;
};

// Fonts and their metrics; usable from any thread once the display has started.
FontExtent font_extent(const FontDescription& font);
float font_string_width(const FontDescription& font, const char* text, int32 length);
bool font_family_available(const char* family);

// User-perceived characters (grapheme clusters: "e" with a combining accent, an emoji with its
// skin tone, a family joined by zero-width joiners) of `length` bytes of UTF-8: the boundary
// after or before the byte `offset`, or -1 when the rules cannot be had. Any thread.
int32 text_next_cluster(const char* text, int32 length, int32 offset);
int32 text_previous_cluster(const char* text, int32 length, int32 offset);

// A window on the desktop. The kit window owns one and tells it what to show.
struct DisplayWindowLook {
	bool titled = true;
	bool bordered = true;
	bool resizable = true;
	bool zoomable = true;
	bool closable = true;
	bool minimizable = true;
	bool modal = false;
	bool floating = false;
	bool allWorkspaces = false;
	// A pop-up (a menu): no frame, not managed by the desktop, shown over everything.
	bool popup = false;
	// Never takes the keyboard focus, not even when clicked or shown.
	bool avoidFocus = false;
};

// What a screen reader asks of one node of a window's accessible tree. Offsets are bytes of the
// node's UTF-8 text.
struct AccessibleRequest {
	enum Op {
		kAction, // action: one B_ACCESSIBLE_PRESS ... bit
		kSetCaret, // start
		kSetSelection, // start, end
		kInsertText, // start, text
		kDeleteText, // start, end
		kReplaceText, // start, end, text
		kSetValue // value
	};

	Op op = kAction;
	uint64 id = 0;
	uint32 action = 0;
	int32 start = 0;
	int32 end = 0;
	std::string text;
	double value = 0;
};

// Told about what happens to a window on the desktop. Called on the display thread; an
// implementation only queues messages and never waits.
class DisplayListener {
public:
	virtual ~DisplayListener() = default;

	enum MouseKind { kMouseDown, kMouseUp, kMouseMoved, kMouseExited };

	// where: window coordinates; buttons: 1 primary, 2 secondary, 4 tertiary.
	virtual void DisplayMouse(MouseKind kind, BPoint where, BPoint screenWhere, uint32 buttons,
		uint32 modifiers, int32 clicks) = 0;
	// where: the pointer in window coordinates, screenWhere on the screen. The wheel goes to the
	// view under the pointer there, wherever the last move left it: a pointer that came back
	// from another window need not have moved since.
	virtual void DisplayWheel(
		float deltaX, float deltaY, BPoint where, BPoint screenWhere, uint32 modifiers) = 0;
	// bytes: UTF-8 of the key; key: the keyboard's scan code; rawChar: the unshifted byte.
	virtual void DisplayKey(bool down, const std::string& bytes, int32 key, int32 rawChar,
		uint32 modifiers, int32 repeat) = 0;
	virtual void DisplayMoved(BPoint screenLeftTop) = 0;
	// width and height in pixels.
	virtual void DisplayResized(int32 width, int32 height) = 0;
	virtual void DisplayCloseRequested() = 0;
	virtual void DisplayActivated(bool active) = 0;
	virtual void DisplayMinimized(bool minimized) = 0;

	// A screen reader wants something done on the window.
	virtual void
	DisplayAccessibleRequest(const AccessibleRequest&)
	{
	}

	// A screen reader began listening: the window should describe itself (SetAccessibleTree).
	virtual void
	DisplayAccessibilityWanted()
	{
	}
};

class DisplayWindow {
public:
	DisplayWindow(std::shared_ptr<DisplayListener> listener, const DisplayWindowLook& look,
		const char* title, BRect frame);
	// Closes the desktop window; the listener is not called any more.
	~DisplayWindow();

	DisplayWindow(const DisplayWindow&) = delete;
	DisplayWindow& operator=(const DisplayWindow&) = delete;

	void SetTitle(const char* title);
	void SetLook(const DisplayWindowLook& look);
	// The content area in screen coordinates (inclusive edges).
	void SetFrame(BRect frame);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void Show();
	void Hide();
	void Minimize(bool minimize);
	void Activate();
	// Shown over this other window and kept with it (a menu over the window it belongs to);
	// NULL for none.
	void SetTransientParent(DisplayWindow* parent);
	// While shown, all pointer and keyboard input of the desktop comes to this window, wherever
	// the pointer is (window coordinates then lie outside it).
	void SetGrab(bool grab);

	// Copies the given rects of a finished surface to what the desktop shows. Never waits for
	// the display thread; the desktop repaints from the copy when it can.
	void Present(const Surface& surface, const BRect* rects, int32 count);

	// What a screen reader is told about the window now; the desktop raises events for what
	// changed since the last one. From any thread; never waits for the display thread.
	void SetAccessibleTree(std::shared_ptr<const BAccessibleTree> tree);

	struct Data;
	std::shared_ptr<Data> fData;
};

// The display's lifetime.
// display_start() is the one way the display comes to exist, and every entry point of the kit
// that needs it (windows, fonts, the screen, the clipboard) calls it: on the process's main
// thread the display is made there and runs when display_run() is called on that thread (what
// BApplication does, through display_main_thread_host()); from any other thread it gets a thread
// of its own, which is stopped and joined at exit before any static destructor runs, after the
// windows have been quit.
void display_start();
// The window registry's quit-all (asks, or with force quits and waits for every window loop);
// set once the first window exists.
void display_set_window_quitter(bool (*quitter)(bool force));
bool display_started();
// Waits at most timeout microseconds for another thread to start the display.
bool display_wait_started(bigtime_t timeout);
bool display_on_main_thread();
// Runs the display on the calling (main) thread until display_stop().
void display_run();
void display_stop();
// What BApplication gives the main thread to; it quits the windows through the quitter above.
MainThreadHost* display_main_thread_host();
// Runs a function on the display thread and waits for it, at most timeout microseconds.
// Returns false when it did not run in time (the display is not running).
bool display_sync(void (*function)(void*), void* data, bigtime_t timeout);

// The pointer as the display last saw it: its place on the screen and the buttons held. Kept
// from every pointer event of every window, so it is current while any window tracks it.
// when: the system_time() of that event, 0 before the first.
void display_pointer(BPoint* screenWhere, uint32* buttons, bigtime_t* when = nullptr);

// Whether an assistive technology listens (a screen reader on the desktop's accessibility bus).
// Windows describe themselves only then; from any thread.
bool display_accessibility_active();

// The main screen's frame; (0, 0, 1023, 767) when no screen is known.
BRect display_screen_frame();
// Device pixels per kit pixel on the main screen (2 with QT_SCALE_FACTOR=2); 1 when unknown.
// Surfaces are made at this scale.
float display_scale();

// The desktop's clipboard, as UTF-8 text. When the display does not answer in time a
// process-wide clipboard stands in, so copy and paste inside the program keep working.
status_t display_clipboard_set_text(const char* text, size_t length);
status_t display_clipboard_get_text(std::string* text);

} // namespace BPrivate

#endif // _DISPLAY_H
