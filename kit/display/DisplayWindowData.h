#ifndef _DISPLAY_WINDOW_DATA_H
#define _DISPLAY_WINDOW_DATA_H

// A desktop window's state, shared by the display and its test seam only.

#include "Display.h"

#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QWindow;

namespace BPrivate {

class NativeWindow;

struct DisplayWindow::Data {
	std::mutex lock;
	// Guarded by lock: the picture the desktop shows and the part of it not yet repainted.
	QImage front;
	QRegion damage;
	std::shared_ptr<DisplayListener> listener;
	std::atomic<bool> repaintQueued { false };
	// Paints of the desktop window so far; the test seam and the benchmarks read it.
	std::atomic<uint32> paints { 0 };

	// Display thread only; window is null once the desktop window is gone.
	NativeWindow* window = nullptr;
	DisplayWindowLook look;
	QRect requested;
	// Sizes asked of the desktop window that the desktop has not reported yet, oldest first. A
	// desktop's reports trail the requests (an X server tells of each configure in turn), so a
	// report of an older one arriving after a newer was asked is no size the desktop chose.
	std::vector<QSize> asked;
	bool grab = false;

	std::shared_ptr<DisplayListener>
	Listener()
	{
		std::lock_guard<std::mutex> guard(lock);
		return listener;
	}
};

// The desktop window as Qt knows it (null once gone); display thread only.
QWindow* native_window(DisplayWindow::Data* data);

} // namespace BPrivate

#endif // _DISPLAY_WINDOW_DATA_H
