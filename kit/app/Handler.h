#ifndef _HANDLER_H
#define _HANDLER_H

// Something that handles messages inside a looper. A handler belongs to at most one looper and is
// used only with that looper locked.

#include <Archivable.h>
#include <OS.h>
#include <SupportDefs.h>

class BList;
class BLooper;
class BMessage;
class BMessageFilter;

class BHandler : public BArchivable {
public:
	BHandler(const char* name = NULL);
	// The archive's "_name" string names the handler.
	BHandler(BMessage* archive);
	// Removes itself from its looper (which must be locked) and deletes its filters.
	virtual ~BHandler();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	// Default: answers scripting requests for "Suites", "Messenger" and "InternalName"; anything
	// else goes to the next handler, or, when there is none, a waiting sender is told
	// B_MESSAGE_NOT_UNDERSTOOD.
	virtual void MessageReceived(BMessage* message);

	BLooper*
	Looper() const
	{
		return fLooper;
	}

	void SetName(const char* name);
	const char* Name() const;
	virtual void SetNextHandler(BHandler* handler);

	BHandler*
	NextHandler() const
	{
		return fNextHandler;
	}

	// The handler owns its filters from AddFilter on; RemoveFilter gives one back.
	virtual void AddFilter(BMessageFilter* filter);
	virtual bool RemoveFilter(BMessageFilter* filter);
	// Deletes the current filters and takes the list and its filters.
	virtual void SetFilterList(BList* filters);
	BList* FilterList();

	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// Scripting. The default knows "Suites", "Messenger" and "InternalName" and answers anything
	// else with B_MESSAGE_NOT_UNDERSTOOD (error B_BAD_SCRIPT_SYNTAX), returning NULL.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	// Kit use.
	int32
	_Token() const
	{
		return fToken;
	}

	void _SetLooper(BLooper* looper);

private:
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	void _Init(const char* name);

	char* fName;
	BLooper* fLooper;
	BHandler* fNextHandler;
	BList* fFilters;
	int32 fToken;
};

#endif // _HANDLER_H
