#ifndef _MIME_TYPE_H
#define _MIME_TYPE_H

// A file type, and what the desktop knows about it. The desktop's databases are the freedesktop
// ones: shared-mime-info for the types, the default desktop entry of a type (mimeapps.list and
// mimeinfo.cache) for the application that opens it, and the icon theme for icons.
//
// An application is named by its desktop entry id ("org.example.Browser.desktop"): that is what
// GetPreferredApp gives, and a BMimeType made from it describes that application (its name and
// icon), as a type made from an application's signature does on the original platform.

#include <SupportDefs.h>
#include <string>
#include <vector>

class BBitmap;

enum icon_size { B_LARGE_ICON = 32, B_MINI_ICON = 16 };

enum app_verb { B_OPEN = 0 };

// Buffers for types, application names and descriptions hold this many bytes, the terminator
// included; longer values are refused rather than cut.
#define B_MIME_TYPE_LENGTH 240

class BMimeType {
public:
	BMimeType();
	BMimeType(const char* type);
	virtual ~BMimeType();

	// B_BAD_VALUE unless type is "supertype/subtype" or a desktop entry id.
	status_t SetTo(const char* type);
	void Unset();
	status_t InitCheck() const;

	const char* Type() const;
	bool IsValid() const;
	static bool IsValid(const char* type);
	// True for a desktop entry id.
	bool IsApplication() const;

	// Installing writes the type, with its descriptions and icon name, as a shared-mime-info
	// package under the user's XDG data directory and rebuilds that database.
	bool IsInstalled() const;
	status_t Install();
	status_t Delete();

	// Set before Install(); a later Install() writes them again.
	status_t SetShortDescription(const char* description);
	status_t SetLongDescription(const char* description);
	// For a type: its comment in shared-mime-info. For an application: its name.
	status_t GetShortDescription(char* description) const;
	status_t GetLongDescription(char* description) const;

	// The desktop entry id of the application that opens the type; B_ENTRY_NOT_FOUND (and an
	// empty string) when the desktop has none.
	status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
	// Makes signature (a desktop entry id) the default in the user's mimeapps.list.
	status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);

	// The icon from the desktop's icon theme, scaled to the bitmap (16 or 32 pixels square). On
	// any failure the bitmap is left blank (transparent): B_BAD_VALUE for an uninitialised type
	// or a bitmap of another size, B_ENTRY_NOT_FOUND when there is no icon. Needs the display.
	status_t GetIcon(BBitmap* icon, icon_size which) const;
	// Writes the icon into the user's icon theme under the type's icon name, so the desktop
	// shows it for files of this type. Needs the display.
	status_t SetIcon(const BBitmap* icon, icon_size which);

private:
	BMimeType(const BMimeType&) = delete;
	BMimeType& operator=(const BMimeType&) = delete;

	std::string _PackagePath() const;
	// The type's icon name in the icon theme ("text-x-email" for "text/x-email").
	std::string _IconName() const;
	// The theme icon names to try, in order, or the file (for an application whose entry names
	// one); B_ENTRY_NOT_FOUND when there is neither.
	status_t _IconCandidates(std::vector<std::string>* names, std::string* file) const;

	std::string fType;
	std::string fShortDescription;
	std::string fLongDescription;
	status_t fInitStatus;
};

#endif // _MIME_TYPE_H
