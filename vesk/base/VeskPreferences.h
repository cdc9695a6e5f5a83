#ifndef VESK_PREFERENCES_H
#define VESK_PREFERENCES_H

// Typed access to one settings file, "Vesk-preferences" in Vesk_uin_dir: every value is an
// attribute of the file. An accessor lives for one operation or a short sequence and caches
// nothing, so any thread may open its own at any time.

#include <Directory.h>
#include <File.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <StorageDefs.h>

// The user's directory: the settings root until a UIN is known, then "<root>/Vesk-<uin>".
// Contact and event paths are built from it as well.
extern char Vesk_uin_dir[B_PATH_NAME_LENGTH];

// The settings root, as the platform names it; the storage kit maps it to the host.
extern const char* const kVeskSettingsRoot;

// The login server when the "server" setting is absent or names no port.
extern const char* const kVeskDefaultServer;
const uint16 kVeskDefaultServerPort = 4000;

// Whether an arriving event is shown as a desktop notification. Not among the settings a first
// start writes: read with LoadBool(key, true), absent means on.
extern const char* const kVeskNotificationsKey;

class VeskPreferences {
public:
	// mode is a file open mode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE. A missing directory
	// or file is created and the defaults are written; the accessor is then read-write.
	VeskPreferences(uint32 mode);
	~VeskPreferences();

	// B_OK when the settings file is open. When the directory or file could not be made every
	// read gives its empty value and every save fails; this says why.
	status_t InitCheck() const;
	// Whether both the directory and the file were there before this open.
	bool Existed() const;

	bool LoadBool(const char* key);
	// The same, with the value an absent key has.
	bool LoadBool(const char* key, bool absent);
	status_t SaveBool(const char* key, bool value);

	// Negative stored values read as 0, as an absent key does.
	int32 LoadInt(const char* key);
	status_t SaveInt(const char* key, int32 value);

	// The bytes as stored, NUL included; the count read, or 0 or a negative status when absent
	// (the buffer is then untouched). The text in the buffer is always terminated: a longer
	// value is cut to size - 1 characters.
	ssize_t LoadString(const char* key, char* buffer, size_t size);
	ssize_t SaveString(const char* key, const char* value);

	// True, and the colour, when anything was read; otherwise the colour is left alone.
	bool LoadColor(const char* key, rgb_color* colour);
	status_t SaveColor(const char* key, rgb_color colour);

	// The frame stored under the name; the whole default unless "<name>_Bottom" is there.
	BRect winLoad(const char* name, BRect defaultFrame);
	status_t winSave(const char* name, BRect frame);

	// password holds 9 bytes: at most 8 characters and the NUL; it is left as it was when none
	// is stored. A missing UIN reads as 0. Where the desktop's keyring answers, the password is
	// kept there (VeskKeyring) and the file holds an empty one; a password found in the file
	// then moves to the keyring.
	void uidLoad(uint32* uin, char* password);
	// Stores at most the first 8 characters of the password, the most the login uses: in the
	// keyring, or in this owner-only file where there is none.
	status_t uidSave(uint32 uin, const char* password);

	// The "server" setting, "host" or "host:port" ("[v6 address]:port" for an IPv6 literal),
	// with the defaults when it is absent. A malformed setting is B_BAD_VALUE and a host that
	// does not fit the buffer B_NAME_TOO_LONG; host and port are then left alone.
	status_t GetServer(char* host, size_t size, uint16* port);
	// The same reading of a text, for a value about to be stored.
	static status_t ParseServer(const char* value, char* host, size_t size, uint16* port);

private:
	ssize_t _WriteAttr(const char* key, type_code type, const void* data, size_t length);
	void _WriteDefaults();

	bool fExisted;
	BFile fFile;
	BDirectory fDirectory;
	status_t fStatus;
	// Set by every write, so that closing an accessor that only read costs no flush.
	bool fDirty;
};

#endif // VESK_PREFERENCES_H
