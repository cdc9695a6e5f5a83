#ifndef _DESKBAR_H
#define _DESKBAR_H

// The desktop's Deskbar, reached by its signature "application/x-vnd.Be-TSKB". Here the Deskbar
// is a stand-in inside this process (see DeskbarHost.h) that shows its replicants as the
// desktop's tray icons; a BDeskbar starts it when it is not running yet.

#include <SupportDefs.h>

class BView;

class BDeskbar {
public:
	BDeskbar();
	~BDeskbar();

	bool IsRunning() const;
	// Whether the desktop has a tray that shows the replicants (a StatusNotifier host or an
	// XEmbed tray). Without one they live on the shelf all the same, unseen.
	bool HasTray() const;

	// Archives the view and has the Deskbar bring a new one to life from the archive on its
	// shelf; the caller's view is not used afterwards. The archive must name a registered
	// class (see Archivable.h). id gets the replicant's ID.
	status_t AddItem(BView* archivableView, int32* id = nullptr);
	// Takes the replicant away; B_NAME_NOT_FOUND (B_BAD_VALUE for an id) when there is none.
	status_t RemoveItem(int32 id);
	status_t RemoveItem(const char* name);
	bool HasItem(int32 id) const;
	bool HasItem(const char* name) const;
	uint32 CountItems() const;
};

#endif // _DESKBAR_H
