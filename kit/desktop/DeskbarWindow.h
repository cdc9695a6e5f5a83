#ifndef _DESKBAR_WINDOW_H
#define _DESKBAR_WINDOW_H

// The Deskbar's window, "Deskbar". It is never shown on the desktop: its views live here so that
// replicants have a window as on the original platform, and the desktop's tray shows them.
// Its views: view 0 is the bar, whose view 0 is the tray "Status" with the shelf.

#include <Window.h>

namespace BPrivate {

class DeskbarHost;
class TrayView;

class DeskbarWindow : public BWindow {
public:
	explicit DeskbarWindow(DeskbarHost* host);
	virtual ~DeskbarWindow();

	// "View" by name finds the view anywhere in the window, as "Status" is looked up.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);

	TrayView*
	Tray() const
	{
		return fTray;
	}

private:
	DeskbarHost* fHost;
	TrayView* fTray;
};

} // namespace BPrivate

#endif // _DESKBAR_WINDOW_H
