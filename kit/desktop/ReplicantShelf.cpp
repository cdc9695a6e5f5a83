/*
 * Keeps the list of replicants in a container view and lets it be queried and changed by message.
 * The kMsg requests name a replicant by "name" or "id" in the message itself, while scripting
 * messages are first narrowed to one replicant by ResolveSpecifier(), which marks them with its ID
 * for MessageReceived(). Both use the same list and lookups, and adding or deleting redoes the
 * layout. List positions shift on deletion but IDs do not, so the ID is what is carried between
 * steps.
 */
#include "ReplicantShelf.h"

#include <AppDefs.h>
#include <Archivable.h>
#include <DeskbarProtocol.h>
#include <View.h>
#include <Window.h>
#include <algorithm>
#include <cstring>

namespace BPrivate {

namespace {

// Set while a message resolves through "Replicant": which replicant the rest of it is about.
const char* kReplicantField = "be:replicant_id";

const float kIconGap = 4;
const float kTrayMargin = 3;

// B_OK gives a B_REPLY, so a caller can pass a status straight through, as the delete case does;
// any other value gives B_MESSAGE_NOT_UNDERSTOOD.
void
reply_error(BMessage* message, status_t error, const char* text = nullptr)
{
	BMessage reply(error == B_OK ? B_REPLY : B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	if (text != nullptr)
		reply.AddString("message", text);
	message->SendReply(&reply);
}

} // namespace

ReplicantShelf::ReplicantShelf(BView* container) :
	BHandler("Shelf"),
	fContainer(container),
	fNextID(1)
{
}

// The views are not deleted here: they are children of fContainer and go with it.
ReplicantShelf::~ReplicantShelf() = default;

int32
ReplicantShelf::CountReplicants() const
{
	return static_cast<int32>(fReplicants.size());
}

BView*
ReplicantShelf::ReplicantViewAt(int32 index) const
{
	if (index < 0 || index >= CountReplicants())
		return nullptr;
	return fReplicants[index].view;
}

int32
ReplicantShelf::ReplicantIDAt(int32 index) const
{
	if (index < 0 || index >= CountReplicants())
		return -1;
	return fReplicants[index].id;
}

int32
ReplicantShelf::AddReplicant(BView* view, const BMessage& archive)
{
	Replicant replicant;
	// The counter only moves forward, so a deleted replicant's ID is not given to the next one.
	replicant.id = fNextID++;
	replicant.view = view;
	replicant.addOn = archive.GetString("add_on", "");
	fReplicants.push_back(replicant);
	fContainer->AddChild(view);
	_Layout();
	return replicant.id;
}

status_t
ReplicantShelf::DeleteReplicant(int32 id)
{
	int32 index = _IndexOfID(id);
	if (index < 0)
		return B_BAD_VALUE;
	// The pointer is taken before erase() drops the entry, and the view must leave its parent
	// before it is deleted.
	BView* view = fReplicants[index].view;
	fReplicants.erase(fReplicants.begin() + index);
	fContainer->RemoveChild(view);
	delete view;
	_Layout();
	return B_OK;
}

int32
ReplicantShelf::_IndexOfID(int32 id) const
{
	for (int32 i = 0; i < CountReplicants(); i++) {
		if (fReplicants[i].id == id)
			return i;
	}
	return -1;
}

int32
ReplicantShelf::_IndexOfName(const char* name) const
{
	if (name == nullptr)
		return -1;
	for (int32 i = 0; i < CountReplicants(); i++) {
		const char* viewName = fReplicants[i].view->Name();
		if (viewName != nullptr && std::strcmp(viewName, name) == 0)
			return i;
	}
	return -1;
}

int32
ReplicantShelf::_IndexFor(BMessage* specifier, int32 what) const
{
	int32 value = -1;
	const char* name = nullptr;
	switch (what) {
		case B_INDEX_SPECIFIER:
			if (specifier->FindInt32("index", &value) != B_OK)
				return -1;
			return value >= 0 && value < CountReplicants() ? value : -1;
		case B_REVERSE_INDEX_SPECIFIER:
			if (specifier->FindInt32("index", &value) != B_OK)
				return -1;
			// Index 0 is the last replicant: with three on the shelf, 0 gives 3 - 1 - 0 = 2, while
			// 3 gives -1, which the range check turns away.
			value = CountReplicants() - 1 - value;
			return value >= 0 && value < CountReplicants() ? value : -1;
		case B_NAME_SPECIFIER:
			if (specifier->FindString("name", &name) != B_OK)
				return -1;
			return _IndexOfName(name);
		case B_ID_SPECIFIER:
			if (specifier->FindInt32("id", &value) != B_OK)
				return -1;
			return _IndexOfID(value);
		default:
			return -1;
	}
}

BHandler*
ReplicantShelf::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property == nullptr)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	if (std::strcmp(property, "Replicant") == 0) {
		int32 found = _IndexFor(specifier, what);
		if (found < 0) {
			// The error reply is sent here, and the null return tells the looper that the message
			// needs no further delivery. An unknown ID is also reported as B_BAD_INDEX.
			reply_error(message, what == B_NAME_SPECIFIER ? B_NAME_NOT_FOUND : B_BAD_INDEX,
				"No such replicant");
			return nullptr;
		}
		message->PopSpecifier();
		// "View" leads on into the replicant's own view, which then takes the message.
		int32 next;
		const char* nextProperty = nullptr;
		if (message->GetCurrentSpecifier(&next, nullptr, nullptr, &nextProperty) == B_OK
			&& nextProperty != nullptr && std::strcmp(nextProperty, "View") == 0) {
			message->PopSpecifier();
			return fReplicants[found].view;
		}
		// An earlier value is removed first because FindInt32() reads the first one stored.
		// Returning this ends the resolving, so a specifier that is left, such as "Name", is read
		// later by _HandleReplicantScripting().
		message->RemoveName(kReplicantField);
		message->AddInt32(kReplicantField, fReplicants[found].id);
		return this;
	}
	if (what == B_DIRECT_SPECIFIER
		&& (std::strcmp(property, "ID") == 0 || std::strcmp(property, "Name") == 0
			|| std::strcmp(property, "Signature") == 0))
		return this;
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t
ReplicantShelf::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	data->AddString("suites", "suite/vnd.Be-shelf");
	return BHandler::GetSupportedSuites(data);
}

void
ReplicantShelf::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgAddReplicant:
		case kMsgRemoveReplicant:
		case kMsgHasReplicant:
		case kMsgCountReplicants:
			_HandleRequest(message);
			return;
		case B_GET_PROPERTY:
		case B_SET_PROPERTY:
		case B_DELETE_PROPERTY:
		case B_COUNT_PROPERTIES: {
			int32 id;
			if (message->FindInt32(kReplicantField, &id) == B_OK) {
				_HandleReplicantScripting(message, id);
				return;
			}
			int32 index;
			const char* property = nullptr;
			if (message->what == B_COUNT_PROPERTIES
				&& message->GetCurrentSpecifier(&index, nullptr, nullptr, &property) == B_OK
				&& property != nullptr && std::strcmp(property, "Replicant") == 0) {
				BMessage reply(B_REPLY);
				reply.AddInt32("result", CountReplicants());
				reply.AddInt32("error", B_OK);
				message->SendReply(&reply);
				return;
			}
			break;
		}
		default:
			break;
	}
	BHandler::MessageReceived(message);
}

void
ReplicantShelf::_HandleReplicantScripting(BMessage* message, int32 id)
{
	// The marker holds an ID rather than a position, so a replicant that has gone is reported
	// instead of its neighbour being used.
	int32 index = _IndexOfID(id);
	if (index < 0) {
		reply_error(message, B_BAD_INDEX, "No such replicant");
		return;
	}
	int32 specifierIndex;
	const char* property = nullptr;
	bool hasProperty =
		message->GetCurrentSpecifier(&specifierIndex, nullptr, nullptr, &property) == B_OK
		&& property != nullptr;
	// Only the replicant as a whole can be deleted; with a property still left, a delete falls to
	// the syntax error below, as a set does.
	if (message->what == B_DELETE_PROPERTY && !hasProperty) {
		reply_error(message, DeleteReplicant(id));
		return;
	}
	if (message->what != B_GET_PROPERTY || !hasProperty) {
		reply_error(message, B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)");
		return;
	}
	BMessage reply(B_REPLY);
	const Replicant& replicant = fReplicants[index];
	if (std::strcmp(property, "ID") == 0)
		reply.AddInt32("result", replicant.id);
	else if (std::strcmp(property, "Name") == 0)
		reply.AddString("result", replicant.view->Name() != nullptr ? replicant.view->Name() : "");
	else if (std::strcmp(property, "Signature") == 0)
		reply.AddString("result", replicant.addOn.c_str());
	else if (std::strcmp(property, "Messenger") == 0)
		reply.AddMessenger("result", BMessenger(replicant.view));
	else {
		reply_error(message, B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)");
		return;
	}
	reply.AddInt32("error", B_OK);
	message->SendReply(&reply);
}

void
ReplicantShelf::_HandleRequest(BMessage* message)
{
	BMessage reply(B_REPLY);
	status_t error = B_OK;
	int32 index = -1;
	const char* name = nullptr;
	int32 id;
	// A "name" wins over an "id" when both are given; index stays -1 when no replicant is found.
	if (message->FindString("name", &name) == B_OK)
		index = _IndexOfName(name);
	else if (message->FindInt32("id", &id) == B_OK)
		index = _IndexOfID(id);

	switch (message->what) {
		case kMsgAddReplicant: {
			BMessage archive;
			if (message->FindMessage("view", &archive) != B_OK) {
				error = B_BAD_VALUE;
				break;
			}
			BArchivable* object = instantiate_object(&archive);
			// The cast gives null both when nothing was built and when the object is not a view.
			// Deleting the object then frees the second kind and does nothing for the first.
			BView* view = dynamic_cast<BView*>(object);
			if (view == nullptr) {
				delete object;
				// The class is not one this process knows how to build.
				error = B_BAD_TYPE;
				break;
			}
			reply.AddInt32("id", AddReplicant(view, archive));
			break;
		}
		case kMsgRemoveReplicant:
			// An unmatched name gives B_NAME_NOT_FOUND, an unknown or absent ID B_BAD_VALUE.
			if (index < 0)
				error = name != nullptr ? B_NAME_NOT_FOUND : B_BAD_VALUE;
			else
				error = DeleteReplicant(fReplicants[index].id);
			break;
		case kMsgHasReplicant:
			reply.AddBool("result", index >= 0);
			break;
		case kMsgCountReplicants:
			reply.AddInt32("result", CountReplicants());
			break;
	}
	reply.AddInt32("error", error);
	message->SendReply(&reply);
}

// The replicants in a row, each as large as it makes itself; the tray grows to hold them.
void
ReplicantShelf::_Layout()
{
	float left = kTrayMargin;
	float height = 0;
	for (const Replicant& replicant : fReplicants) {
		replicant.view->MoveTo(left, kTrayMargin);
		left += replicant.view->Bounds().Width() + 1 + kIconGap;
		height = std::max(height, replicant.view->Bounds().Height() + 1);
	}
	// Takes back the gap after the last replicant and adds the right margin. Two views 16 wide sit
	// at 3 and 23 and leave left at 43, so the width is 43 - 4 + 3 = 42. On an empty shelf the sum
	// is only 2, and the minimum of 2 * 3 + 16 = 22 holds.
	float width = std::max(left - kIconGap + kTrayMargin, 2 * kTrayMargin + 16);
	height = std::max(height, 16.0f) + 2 * kTrayMargin;
	// Bounds are inclusive, so a width of 42 is set as 41. The redraw below comes even when the
	// size is unchanged, as the views may have moved.
	if (fContainer->Bounds().Width() + 1 != width || fContainer->Bounds().Height() + 1 != height)
		fContainer->ResizeTo(width - 1, height - 1);
	fContainer->Invalidate();
}

} // namespace BPrivate
