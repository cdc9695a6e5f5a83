#ifndef VESK_CONTACT_INFO_WINDOW_H
#define VESK_CONTACT_INFO_WINDOW_H

// "Contact Info": what the server's white pages hold about one contact, read-only. The window
// asks the session for the UIN when it opens and fills its fields when the answer arrives; the
// line under them says whether it is still waiting, found the user, or found nobody.

#include <Window.h>

class BStringView;
class BTextControl;
class VeskServer;

class VeskContactInfoWindow : public BWindow {
public:
	// name: the contact's name in the list, for the title.
	VeskContactInfoWindow(BRect frame, VeskServer* server, uint32 uin, const char* name);

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	// The field of that name ("uin", "nick", "first", "last", "email", "auth").
	const char* FieldText(const char* name) const;
	const char* StatusText() const;

private:
	BTextControl* _AddField(BView* parent, float top, const char* name, const char* label);
	void _Found(BMessage* message);
	void _End();

	VeskServer* fServer;
	int32 fSearchID;
	bool fFound;
	BStringView* fStatus;
};

#endif // VESK_CONTACT_INFO_WINDOW_H
