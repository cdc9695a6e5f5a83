#ifndef VESK_USER_INFO_H
#define VESK_USER_INFO_H

// The identity window: the user's UIN and password, typed twice. Saving stores both in the
// settings root and in the UIN's own directory, which becomes the settings directory, and asks
// the application for a new contact list when the UIN changed. Its "Server:" menu offers the
// login servers announced on the LAN beside the current setting; one chosen is stored as the
// "server" setting with the identity.

#include <Window.h>
#include <memory>
#include <string>

class BMenuField;
class BMenuItem;
class BPopUpMenu;
class BTextControl;
class PassControl;
class VeskServerBrowser;

class VeskUserInfo : public BWindow {
public:
	VeskUserInfo();
	virtual ~VeskUserInfo();

	virtual void MessageReceived(BMessage* message);

	virtual void Save();
	virtual void Load();

	// Longer passwords are refused: the login carries 8 characters.
	static const size_t kMaxPassword = 8;

private:
	void _SaveRequested();
	void _Cancel();
	// Stores the frame and the identity in the current settings directory; false, after
	// telling the user, when the settings file could not be written.
	bool _SaveIn(const char* directory);
	void _Alert(const char* title, const char* text);
	void _ServerFound(BMessage* message);
	void _ServerLost(BMessage* message);
	void _ServerChosen(BMessage* message);
	BMenuItem* _ServerItem(const char* name);

	BTextControl* fUINControl;
	PassControl* fPassword1;
	PassControl* fPassword2;
	BMenuField* fServerField;
	BPopUpMenu* fServerMenu;
	// The first item: the "server" setting as loaded, kept unless another item is chosen.
	BMenuItem* fCurrentServer;
	std::string fChosenServer; // "host:port" of the chosen announced server; empty for none
	std::unique_ptr<VeskServerBrowser> fBrowser;
	uint32 fUIN;
	char fPassword[kMaxPassword + 1];
};

#endif // VESK_USER_INFO_H
