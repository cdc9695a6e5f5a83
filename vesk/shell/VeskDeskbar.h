#ifndef VESK_DESKBAR_H
#define VESK_DESKBAR_H

// The status icon in the Deskbar's tray. The application hands the Deskbar an archive of it and
// from then on speaks to the live icon only through messages addressed through the Deskbar: its
// online status and whether an incoming events window is open. The icon in turn sends status
// commands and quit requests to the application by its signature, and has the application's
// first window minimize or come back.

#include <View.h>

class BWindow;

class VeskDeskbar : public BView {
public:
	explicit VeskDeskbar(BRect frame);
	explicit VeskDeskbar(BMessage* archive);
	virtual ~VeskDeskbar();

	static BArchivable* Instantiate(BMessage* archive);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();
	virtual void Draw(BRect update);
	virtual void MouseDown(BPoint where);
	// "Vesk, on line": the icon's name for a screen reader and the tray's tool tip.
	virtual int32 DescribeAccessible(BAccessibleTree* tree, int32 self);

	virtual BHandler* RecipientHandler() const;

	// Called by the application, in its own process.
	static void addVeskDeskbar();
	static void removeVeskDeskbar();
	// The status, and the UIN it is the status of (0: none yet), for the icon and its tip.
	static void SetStatus(int32 status, uint32 uin = 0);
	// NULL: no incoming events window is open.
	static void SetIncomingWindow(BWindow* window);

	// For the tests: what the icon was last told.
	int32
	Status() const
	{
		return fStatus;
	}

	void*
	IncomingWindow() const
	{
		return fIncomingWindow;
	}

private:
	static void _SendToIcon(BMessage* message);

	void _ShowIncomingWindow();
	void _ToggleMainWindow();
	void _ShowStatusMenu(BPoint where);
	void _UpdateToolTip();

	// An address in the application's process: only whether it is set means anything here.
	void* fIncomingWindow;
	int32 fStatus;
	uint32 fUIN;
};

#endif // VESK_DESKBAR_H
