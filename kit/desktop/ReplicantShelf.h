#ifndef _REPLICANT_SHELF_H
#define _REPLICANT_SHELF_H

// The Deskbar's shelf: the replicants living in its tray view, brought to life from the archives
// applications send, each with an ID that stays its own while it lives. The shelf is a handler
// of the Deskbar window and answers scripting: "Replicant" by index, by name and by ID, and for
// a replicant "ID", "Name", "Signature", "Messenger" (its view's address) and its "View";
// B_DELETE_PROPERTY of a replicant takes it away; "Messenger" alone gives the shelf's address.

#include <Handler.h>
#include <Message.h>
#include <string>
#include <vector>

class BView;

namespace BPrivate {

class ReplicantShelf : public BHandler {
public:
	explicit ReplicantShelf(BView* container);
	virtual ~ReplicantShelf();

	virtual void MessageReceived(BMessage* message);
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	// With the window locked. The views in shelf order.
	int32 CountReplicants() const;
	BView* ReplicantViewAt(int32 index) const;
	int32 ReplicantIDAt(int32 index) const;
	// Takes the view (made from archive) onto the shelf; returns its ID.
	int32 AddReplicant(BView* view, const BMessage& archive);
	status_t DeleteReplicant(int32 id);

private:
	struct Replicant {
		int32 id;
		BView* view;
		std::string addOn;
	};

	int32 _IndexFor(BMessage* specifier, int32 what) const;
	int32 _IndexOfID(int32 id) const;
	int32 _IndexOfName(const char* name) const;
	void _HandleRequest(BMessage* message);
	void _HandleReplicantScripting(BMessage* message, int32 id);
	void _Layout();

	BView* fContainer;
	std::vector<Replicant> fReplicants;
	int32 fNextID;
};

} // namespace BPrivate

#endif // _REPLICANT_SHELF_H
