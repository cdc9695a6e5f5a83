// The settings file as another program or a damaged disk may leave it: every reader of
// VeskPreferences on attributes of any type and length, and the "server" setting's parser on
// the raw text. Seeds: settings written as the client writes them, and cut or mistyped ones.

#include "FuzzFiles.h"
#include "VeskPreferences.h"

#include <cstdlib>
#include <cstring>

extern "C" int
LLVMFuzzerInitialize(int*, char***)
{
	fuzz_files::quiet();
	fuzz_files::settings_root();
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string root = fuzz_files::settings_root();
	if (!fuzz_files::write_file(root + "/Vesk-preferences",
			{ "server", "uin", "password", "autologin", "Color_ListBackground", "main_Bottom" },
			data, size))
		return 0;

	// The parser alone, on the first piece as a C string.
	std::string text = fuzz_files::pieces(data, size)[0];
	char host[256];
	uint16 port = 0;
	if (VeskPreferences::ParseServer(text.c_str(), host, sizeof(host), &port) == B_OK
		&& strnlen(host, sizeof(host)) == sizeof(host))
		abort();

	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", kVeskSettingsRoot);
	VeskPreferences prefs(B_READ_ONLY);
	for (size_t capacity : { size_t(1), size_t(8), size_t(512) }) {
		std::vector<char> value(capacity, '#');
		ssize_t count = prefs.LoadString("server", value.data(), capacity);
		if (count > 0 && memchr(value.data(), '\0', capacity) == nullptr)
			abort();
	}
	if (prefs.GetServer(host, sizeof(host), &port) == B_OK
		&& strnlen(host, sizeof(host)) == sizeof(host))
		abort();
	prefs.LoadBool("autologin");
	rgb_color colour;
	prefs.LoadColor("Color_ListBackground", &colour);
	prefs.winLoad("main", BRect(0, 0, 10, 10));
	uint32 uin = 0;
	char password[9];
	memset(password, 0, sizeof(password));
	prefs.uidLoad(&uin, password);
	if (password[8] != '\0')
		abort();
	return 0;
}
