/*
 * Links one replicant to its desktop tray icon: pictures and tips go out only when they change,
 * and clicks come back as messages to the Deskbar window.
 */
#include "TrayIcon.h"

#include <DisplayTray.h>
#include <Message.h>
#include <Window.h>

namespace BPrivate {

// Called on the display thread: it only posts, through a messenger, which stays safe after the
// window is gone.
class TrayIcon::Listener : public DisplayTrayListener {
public:
	Listener(BWindow* deskbar, int32 replicantID) :
		fDeskbar(nullptr, deskbar),
		fReplicantID(replicantID)
	{
	}

	void
	TrayActivated(uint32 buttons, int32 clicks, BRect iconFrame, BPoint where) override
	{
		// Carries the ID, not the view, so a click handled after its replicant has gone matches
		// nothing in _DeliverClick and is dropped.
		BMessage message(kMsgTrayClicked);
		message.AddInt32("replicant", fReplicantID);
		message.AddInt32("buttons", static_cast<int32>(buttons));
		message.AddInt32("clicks", clicks);
		message.AddRect("icon_frame", iconFrame);
		message.AddPoint("where", where);
		fDeskbar.SendMessage(&message);
	}

private:
	BMessenger fDeskbar;
	int32 fReplicantID;
};

TrayIcon::TrayIcon(BWindow* deskbar, int32 replicantID, const char* name) :
	fListener(std::make_shared<Listener>(deskbar, replicantID)),
	fIcon(std::make_unique<DisplayTrayIcon>(fListener, name)),
	fShownWidth(0),
	fToolTip(name != nullptr ? name : "")
{
}

// Defined here because unique_ptr needs the complete DisplayTrayIcon to delete it.
TrayIcon::~TrayIcon() = default;

void
TrayIcon::Show(const std::vector<uint32>& pixels, int32 width, int32 height)
{
	// The width tells apart equal pixels in another shape: 16 by 9 and 9 by 16 both hold 144.
	if (width <= 0 || height <= 0 || (pixels == fShown && width == fShownWidth))
		return;
	fShown = pixels;
	fShownWidth = width;
	fIcon->SetImage(pixels, width, height);
}

void
TrayIcon::SetToolTip(const char* text)
{
	// text must not be null, as std::string reads it here.
	if (fToolTip == text)
		return;
	fToolTip = text;
	fIcon->SetToolTip(text);
}

} // namespace BPrivate
