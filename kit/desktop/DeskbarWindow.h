#ifndef _DESKBAR_WINDOW_H
#define _DESKBAR_WINDOW_H

// The Deskbar's window, "Deskbar". It is never shown on the desktop: its views live here so that
// replicants have a window as on the original platform, and the desktop's tray shows them.
// Its views: view 0 is the bar, whose view 0 is the tray "Status" with the shelf.

#include <Window.h>
#include <map>
#include <memory>
#include <string>

namespace BPrivate {

class DeskbarHost;
class TrayIcon;
class TrayView;

class DeskbarWindow : public BWindow {
public:
	explicit DeskbarWindow(DeskbarHost* host);
	virtual ~DeskbarWindow();

	// A click on a tray icon reaches its replicant as the platform's mouse messages.
	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* target);

	// "View" by name finds the view anywhere in the window, as "Status" is looked up.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);

	TrayView*
	Tray() const
	{
		return fTray;
	}

protected:
	// Each replicant's picture goes to its tray icon once the window is done with its messages.
	virtual void MessageQueueEmptied();

private:
	void _UpdateTray();
	void _DeliverClick(BMessage* message);
	BRect _FrameInWindow(BView* view) const;
	// What the replicant calls itself for a screen reader (its name when it says nothing): the
	// tray shows it as the icon's tool tip, which is what readers and the desktop say of it.
	static std::string _AccessibleName(BView* view);

	DeskbarHost* fHost;
	TrayView* fTray;
	// By replicant ID.
	std::map<int32, std::unique_ptr<TrayIcon>> fIcons;
};

} // namespace BPrivate

#endif // _DESKBAR_WINDOW_H
