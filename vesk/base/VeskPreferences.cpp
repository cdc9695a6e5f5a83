#include "VeskPreferences.h"

#include "VeskKeyring.h"

#include <Trace.h>
#include <TypeConstants.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

char Vesk_uin_dir[B_PATH_NAME_LENGTH] = "/boot/home/config/settings";

const char* const kVeskSettingsRoot = "/boot/home/config/settings";
const char* const kVeskDefaultServer = "127.0.0.1";
const char* const kVeskNotificationsKey = "notifications";

namespace {

const BPrivate::TraceArea trace("Prefer: ");

const char kFileName[] = "Vesk-preferences";
// Without a keyring the file holds the password in the clear, which the login needs; only its
// owner may read it.
const mode_t kFileMode = 0600;
const mode_t kDirectoryMode = 0700;

const char kUINKey[] = "uin";
const char kPasswordKey[] = "password";
const char kServerKey[] = "server";
const size_t kPasswordLength = 8;

const struct {
	const char* key;
	bool value;
} kDefaults[] = {
	{ "allworkspaces", true },
	{ "inworkspaces", true },
	{ "alwaysontop", false },
	{ "autohide", false },
	{ "snaptoedge", false },
	{ "entertosend", false },
	{ "incomingopen", true },
	{ "replyclose", false },
	{ "autologin", true },
	{ "authorizeadd", false },
	{ "hideip", true },
	{ "webaware", false },
	{ "dateshow", true },
	{ "serversend", false },
};

status_t
write_status(ssize_t written, size_t expected)
{
	if (written == ssize_t(expected))
		return B_OK;
	return written < 0 ? status_t(written) : B_ERROR;
}

std::string
frame_key(const char* name, const char* edge)
{
	return std::string(name) + edge;
}

// A port of one to five digits, 1 to 65535, and nothing else.
// A host name or IPv4 address (letters, digits, '-', '.', '_'), or an IPv6 address (hex digits,
// ':' and '.'; '%' and a zone after it).
bool
is_host_name(const std::string& name)
{
	bool v6 = name.find(':') != std::string::npos;
	size_t zone = v6 ? name.find('%') : std::string::npos;
	for (size_t i = 0; i < name.size(); i++) {
		unsigned char c = static_cast<unsigned char>(name[i]);
		if (i > zone ? !isalnum(c)
				: v6 ? !(isxdigit(c) || c == ':' || c == '.' || c == '%')
					 : !(isalnum(c) || c == '-' || c == '.' || c == '_'))
			return false;
	}
	return true;
}

bool
parse_port(const std::string& text, uint16* port)
{
	if (text.empty() || text.size() > 5)
		return false;
	uint32 value = 0;
	for (char digit : text) {
		if (!isdigit(static_cast<unsigned char>(digit)))
			return false;
		value = value * 10 + uint32(digit - '0');
	}
	if (value == 0 || value > 65535)
		return false;
	*port = uint16(value);
	return true;
}

} // namespace

VeskPreferences::VeskPreferences(uint32 mode) :
	fExisted(true),
	fStatus(B_NO_INIT),
	fDirty(false)
{
	// Only the access part of the mode: creation and erasing are this accessor's own business.
	const uint32 access = mode & B_ACCESS_MODE_MASK;

	fStatus = fDirectory.SetTo(Vesk_uin_dir);
	if (fStatus == B_ENTRY_NOT_FOUND) {
		fExisted = false;
		fStatus = create_directory(Vesk_uin_dir, kDirectoryMode);
		if (fStatus == B_OK)
			fStatus = fDirectory.SetTo(Vesk_uin_dir);
	}
	if (fStatus != B_OK)
		return;

	fStatus = fFile.SetTo(&fDirectory, kFileName, access);
	if (fStatus == B_ENTRY_NOT_FOUND) {
		fStatus =
			fFile.SetTo(&fDirectory, kFileName, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		if (fStatus == B_OK) {
			fExisted = false;
			fStatus = fFile.SetPermissions(kFileMode);
		} else if (fStatus == B_FILE_EXISTS) {
			// Another accessor made it a moment ago, and writes the defaults itself.
			fStatus = fFile.SetTo(&fDirectory, kFileName, access);
		}
	}
	if (fStatus != B_OK) {
		fFile.Unset();
		return;
	}

	if (!fExisted) {
		fStatus = fFile.SetTo(&fDirectory, kFileName, B_READ_WRITE);
		if (fStatus == B_OK)
			_WriteDefaults();
	}
}

VeskPreferences::~VeskPreferences()
{
	if (fDirty && fFile.InitCheck() == B_OK)
		fFile.Sync();
}

status_t
VeskPreferences::InitCheck() const
{
	return fStatus;
}

bool
VeskPreferences::Existed() const
{
	return fExisted;
}

ssize_t
VeskPreferences::_WriteAttr(const char* key, type_code type, const void* data, size_t length)
{
	fDirty = true;
	return fFile.WriteAttr(key, type, 0, data, length);
}

void
VeskPreferences::_WriteDefaults()
{
	for (const auto& setting : kDefaults)
		SaveBool(setting.key, setting.value);
}

bool
VeskPreferences::LoadBool(const char* key, bool absent)
{
	uint8 value = 0;
	if (fFile.ReadAttr(key, B_BOOL_TYPE, 0, &value, 1) != 1)
		return absent;
	return value != 0;
}

bool
VeskPreferences::LoadBool(const char* key)
{
	uint8 value = 0;
	if (fFile.ReadAttr(key, B_BOOL_TYPE, 0, &value, 1) != 1)
		return false;
	return value != 0;
}

status_t
VeskPreferences::SaveBool(const char* key, bool value)
{
	uint8 stored = value ? 1 : 0;
	return write_status(_WriteAttr(key, B_BOOL_TYPE, &stored, 1), 1);
}

int32
VeskPreferences::LoadInt(const char* key)
{
	int32 value = 0;
	if (fFile.ReadAttr(key, B_INT32_TYPE, 0, &value, sizeof(value)) != ssize_t(sizeof(value)))
		return 0;
	return value < 0 ? 0 : value;
}

status_t
VeskPreferences::SaveInt(const char* key, int32 value)
{
	return write_status(_WriteAttr(key, B_INT32_TYPE, &value, sizeof(value)), sizeof(value));
}

ssize_t
VeskPreferences::LoadString(const char* key, char* buffer, size_t size)
{
	if (buffer == nullptr || size == 0)
		return B_BAD_VALUE;
	ssize_t count = fFile.ReadAttr(key, B_STRING_TYPE, 0, buffer, size);
	// A value stored without its NUL, or longer than the buffer, must not leave the caller
	// with an unterminated text.
	if (count > 0)
		buffer[size_t(count) < size ? size_t(count) : size - 1] = '\0';
	return count;
}

ssize_t
VeskPreferences::SaveString(const char* key, const char* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	size_t length = strlen(value) + 1;
	ssize_t written = _WriteAttr(key, B_STRING_TYPE, value, length);
	if (written != ssize_t(length)) {
		bool secret = key != nullptr && strcmp(key, kPasswordKey) == 0;
		trace("Sorry, could not save '%s' with attribute name '%s'\n", secret ? "********" : value,
			key != nullptr ? key : "");
	}
	return written;
}

bool
VeskPreferences::LoadColor(const char* key, rgb_color* colour)
{
	if (colour == nullptr)
		return false;
	rgb_color stored = *colour;
	if (fFile.ReadAttr(key, B_RGB_COLOR_TYPE, 0, &stored, sizeof(stored)) < 1)
		return false;
	*colour = stored;
	return true;
}

status_t
VeskPreferences::SaveColor(const char* key, rgb_color colour)
{
	return write_status(_WriteAttr(key, B_RGB_COLOR_TYPE, &colour, sizeof(colour)), sizeof(colour));
}

BRect
VeskPreferences::winLoad(const char* name, BRect defaultFrame)
{
	if (name == nullptr)
		return defaultFrame;
	// Coordinates missing beside a stored bottom come from the default rather than from
	// whatever the variables held.
	BRect frame = defaultFrame;
	fFile.ReadAttr(frame_key(name, "_Left").c_str(), B_FLOAT_TYPE, 0, &frame.left, 4);
	fFile.ReadAttr(frame_key(name, "_Right").c_str(), B_FLOAT_TYPE, 0, &frame.right, 4);
	fFile.ReadAttr(frame_key(name, "_Top").c_str(), B_FLOAT_TYPE, 0, &frame.top, 4);
	ssize_t bottom =
		fFile.ReadAttr(frame_key(name, "_Bottom").c_str(), B_FLOAT_TYPE, 0, &frame.bottom, 4);
	// Only the bottom decides, so a frame saved halfway never mixes with the default.
	if (bottom < 1)
		return defaultFrame;
	return frame;
}

status_t
VeskPreferences::winSave(const char* name, BRect frame)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	static_assert(sizeof(float) == 4);

	const struct {
		const char* edge;
		float value;
	} edges[] = {
		{ "_Left", frame.left },
		{ "_Right", frame.right },
		{ "_Top", frame.top },
		{ "_Bottom", frame.bottom },
	};

	status_t result = B_OK;
	for (const auto& edge : edges) {
		status_t status = write_status(_WriteAttr(frame_key(name, edge.edge).c_str(), B_FLOAT_TYPE,
										   &edge.value, sizeof(edge.value)),
			sizeof(edge.value));
		if (result == B_OK)
			result = status;
	}
	return result;
}

void
VeskPreferences::uidLoad(uint32* uin, char* password)
{
	uint32 value = 0;
	ssize_t size = fFile.ReadAttr(kUINKey, B_INT32_TYPE, 0, &value, sizeof(value));
	if (size != ssize_t(sizeof(value)))
		value = 0;
	if (uin != nullptr)
		*uin = value;
	trace("Prefer: hSize = %d; uin = %lu\n", int(size), (unsigned long)value);

	if (password == nullptr)
		return;
	char stored[kPasswordLength + 1];
	ssize_t count = fFile.ReadAttr(kPasswordKey, B_STRING_TYPE, 0, stored, sizeof(stored));
	if (count <= 1 || stored[0] == '\0') {
		// None in the file: the keyring keeps it, where there is one.
		if (count >= 1)
			password[0] = '\0';
		if (value != 0)
			VeskKeyring::Lookup(value, password, kPasswordLength + 1);
		return;
	}
	// A longer stored password gives its first eight characters, as the login would use.
	memcpy(password, stored, size_t(count));
	password[size_t(count) < sizeof(stored) ? size_t(count) : kPasswordLength] = '\0';

	// Settings from before the keyring: the password moves there and leaves the file. An
	// attribute is the owner's to write whatever the file was opened for.
	if (value != 0 && VeskKeyring::Store(value, password) == B_OK
		&& fFile.WriteAttr(kPasswordKey, B_STRING_TYPE, 0, "", 1) == 1) {
		trace("the password of %lu moved to the keyring\n", (unsigned long)value);
	}
}

status_t
VeskPreferences::uidSave(uint32 uin, const char* password)
{
	if (fStatus != B_OK)
		return fStatus;

	status_t result =
		write_status(_WriteAttr(kUINKey, B_INT32_TYPE, &uin, sizeof(uin)), sizeof(uin));

	// A file made before it was created owner-only is narrowed before it holds a password.
	mode_t permissions;
	if (fFile.GetPermissions(&permissions) == B_OK && (permissions & 077) != 0)
		fFile.SetPermissions(permissions & ~mode_t(077));

	fFile.RemoveAttr(kPasswordKey);
	char stored[kPasswordLength + 1];
	size_t length = password != nullptr ? strnlen(password, kPasswordLength) : 0;
	if (length > 0)
		memcpy(stored, password, length);
	stored[length] = '\0';
	// In the desktop's keyring where one answers; the file then keeps an empty password.
	if (length > 0 && uin != 0 && VeskKeyring::Store(uin, stored) == B_OK) {
		memset(stored, 0, sizeof(stored));
		length = 0;
	} else if (length == 0 && uin != 0) {
		// No password any more: the keyring's old one must not come back at the next load.
		VeskKeyring::Remove(uin);
	}
	status_t status =
		write_status(_WriteAttr(kPasswordKey, B_STRING_TYPE, stored, length + 1), length + 1);
	return result != B_OK ? result : status;
}

status_t
VeskPreferences::GetServer(char* host, size_t size, uint16* port)
{
	if (host == nullptr || size == 0 || port == nullptr)
		return B_BAD_VALUE;

	char value[B_PATH_NAME_LENGTH];
	ssize_t count = LoadString(kServerKey, value, sizeof(value));
	if (size_t(count) >= sizeof(value) && count > 0)
		return B_NAME_TOO_LONG;
	return ParseServer(count > 0 ? value : "", host, size, port);
}

status_t
VeskPreferences::ParseServer(const char* value, char* host, size_t size, uint16* port)
{
	if (value == nullptr || host == nullptr || size == 0 || port == nullptr)
		return B_BAD_VALUE;

	std::string text = value;
	size_t first = text.find_first_not_of(" \t");
	size_t last = text.find_last_not_of(" \t");
	text = first == std::string::npos ? "" : text.substr(first, last - first + 1);

	std::string name = text;
	uint16 number = kVeskDefaultServerPort;
	if (text.empty()) {
		// Absent, or saved empty from the preferences: the built-in default.
		name = kVeskDefaultServer;
	} else if (text[0] == '[') {
		size_t close = text.find(']');
		if (close == std::string::npos)
			return B_BAD_VALUE;
		name = text.substr(1, close - 1);
		std::string rest = text.substr(close + 1);
		if (!rest.empty() && (rest[0] != ':' || !parse_port(rest.substr(1), &number)))
			return B_BAD_VALUE;
	} else if (text.find(':') != std::string::npos && text.find(':') == text.rfind(':')) {
		size_t colon = text.find(':');
		name = text.substr(0, colon);
		if (!parse_port(text.substr(colon + 1), &number))
			return B_BAD_VALUE;
	}
	// More than one colon without brackets is an IPv6 address standing alone.

	if (name.empty() || !is_host_name(name))
		return B_BAD_VALUE;
	if (name.size() + 1 > size)
		return B_NAME_TOO_LONG;
	memcpy(host, name.c_str(), name.size() + 1);
	*port = number;
	return B_OK;
}
