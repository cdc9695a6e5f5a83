#ifndef _TRAY_VIEW_H
#define _TRAY_VIEW_H

// The Deskbar's tray, named "Status" as scripting addresses it: the view that holds the
// replicants, with the shelf that manages them ("Shelf").

#include <View.h>

namespace BPrivate {

class ReplicantShelf;

class TrayView : public BView {
public:
	explicit TrayView(BRect frame);
	virtual ~TrayView();

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);

	ReplicantShelf*
	Shelf() const
	{
		return fShelf;
	}

private:
	ReplicantShelf* fShelf;
};

} // namespace BPrivate

#endif // _TRAY_VIEW_H
