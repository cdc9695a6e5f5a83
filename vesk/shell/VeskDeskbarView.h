#ifndef VESK_DESKBAR_VIEW_H
#define VESK_DESKBAR_VIEW_H

// A replicant that shows a bitmap with a one-item pop-up menu ("Quit"). Nothing in Vesk makes
// one; it comes to life only from an archive that names it. When it goes it takes the replicant
// named "VeskDeskbarView" off the Deskbar's shelf, found by asking the shelf replicant by
// replicant.

#include <Messenger.h>
#include <View.h>

class BBitmap;
class BPopUpMenu;

class VeskDeskbarView : public BView {
public:
	// Takes the bitmap, which may be NULL.
	explicit VeskDeskbarView(BBitmap* bitmap);
	explicit VeskDeskbarView(BMessage* archive);
	virtual ~VeskDeskbarView();

	static BArchivable* Instantiate(BMessage* archive);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	virtual void Draw(BRect update);
	virtual void MouseDown(BPoint where);

	// The steps of the removal conversation with the shelf.
	int32 GetReplicantAt(int32 index);
	status_t GetReplicantName(int32 id, BMessage* reply);
	status_t DeleteReplicant(int32 id);

	BPopUpMenu*
	Menu() const
	{
		return fMenu;
	}

private:
	void Init();
	void _RemoveFromShelf();

	BBitmap* fBitmap;
	BPopUpMenu* fMenu;
	BMessenger fShelfMessenger;
};

#endif // VESK_DESKBAR_VIEW_H
