#ifndef _TRAY_ICON_H
#define _TRAY_ICON_H

// One replicant shown as an icon in the desktop's tray: it shows the picture the Deskbar window
// drew of the replicant, and turns clicks on the icon into a message to that window.

#include <Messenger.h>
#include <SupportDefs.h>
#include <memory>
#include <string>
#include <vector>

class BWindow;

namespace BPrivate {

class DisplayTrayIcon;

// To the Deskbar window: "replicant" (its ID), "buttons", "clicks", "icon_frame" (where the
// icon is on the screen) and "where" (the pointer, on the screen).
const uint32 kMsgTrayClicked = 'DBtc';

class TrayIcon {
public:
	TrayIcon(BWindow* deskbar, int32 replicantID, const char* name);
	~TrayIcon();

	// Hands the picture to the tray when it differs from the one shown.
	void Show(const std::vector<uint32>& pixels, int32 width, int32 height);
	// The text the tray shows for the icon, when it differs from the one shown.
	void SetToolTip(const char* text);

private:
	class Listener;

	std::shared_ptr<Listener> fListener;
	std::unique_ptr<DisplayTrayIcon> fIcon;
	std::vector<uint32> fShown;
	int32 fShownWidth;
	std::string fToolTip;
};

} // namespace BPrivate

#endif // _TRAY_ICON_H
