// Prepares a client's settings for a user: the settings root and the user's own settings name
// the UIN, the password (read from standard input, never from the command line) and the login
// server, and the user's contact list holds the given contacts, authorised unless --waiting.
// Contacts already there are kept; nothing else of the user's settings is touched.
//
//     demo_profile [--serversend] [--waiting] UIN HOST:PORT [CONTACT-UIN NAME]... < password
//         --serversend: a direct message that fails (the contact is off line) goes through
//         the server instead
//         --waiting: the contacts have not authorised the user yet (they wait under "Waiting")
//     demo_profile --configured     exits 0 when the settings root names a user already
//
// $XDG_CONFIG_HOME (or ~/.config) chooses the settings root, as for the client.

#include "VeskContactStore.h"
#include "VeskPreferences.h"

#include <Entry.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool
parse_uin(const char* text, uint32* uin)
{
	char* end = nullptr;
	unsigned long value = std::strtoul(text, &end, 10);
	if (end == text || *end != '\0' || value == 0 || value > 0xFFFFFFFFul)
		return false;
	*uin = static_cast<uint32>(value);
	return true;
}

// Whether the settings root names a UIN, without creating anything.
int
configured()
{
	std::string root = std::string(kVeskSettingsRoot) + "/Vesk-preferences";
	BEntry entry(root.c_str());
	if (!entry.Exists())
		return 1;
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", kVeskSettingsRoot);
	uint32 uin = 0;
	char password[9] = "";
	{
		VeskPreferences prefs(B_READ_ONLY);
		// uidLoad traces what it read; that is not this tool's answer.
		std::fflush(stdout);
		FILE* quiet = std::freopen("/dev/null", "w", stdout);
		prefs.uidLoad(&uin, password);
		(void)quiet;
	}
	std::memset(password, 0, sizeof(password));
	return uin != 0 ? 0 : 1;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc == 2 && std::strcmp(argv[1], "--configured") == 0)
		return configured();
	bool serverSend = false;
	bool waiting = false;
	while (argc > 1
		&& (std::strcmp(argv[1], "--serversend") == 0 || std::strcmp(argv[1], "--waiting") == 0)) {
		(std::strcmp(argv[1], "--waiting") == 0 ? waiting : serverSend) = true;
		argv++;
		argc--;
	}
	uint32 uin = 0;
	if (argc < 3 || argc % 2 == 0 || !parse_uin(argv[1], &uin)) {
		std::fprintf(stderr,
			"usage: demo_profile [--serversend] [--waiting] UIN HOST:PORT [CONTACT-UIN NAME]... < "
			"password\n");
		return 2;
	}
	char password[64] = "";
	if (std::fgets(password, sizeof(password), stdin) == nullptr) {
		std::fprintf(stderr, "demo_profile: no password on standard input\n");
		return 2;
	}
	password[std::strcspn(password, "\r\n")] = '\0';
	if (password[0] == '\0' || std::strlen(password) > 8) {
		std::fprintf(stderr, "demo_profile: the password must be 1 to 8 characters\n");
		return 2;
	}

	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s", kVeskSettingsRoot);
	{
		VeskPreferences root(B_READ_WRITE);
		if (root.InitCheck() != B_OK || root.uidSave(uin, password) != B_OK) {
			std::fprintf(stderr, "demo_profile: cannot write the settings root\n");
			return 1;
		}
	}
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%lu", kVeskSettingsRoot,
		static_cast<unsigned long>(uin));
	{
		VeskPreferences prefs(B_READ_WRITE);
		if (prefs.InitCheck() != B_OK || prefs.uidSave(uin, password) != B_OK
			|| prefs.SaveString("server", argv[2]) <= 0
			|| (serverSend && prefs.SaveBool("serversend", true) != B_OK)) {
			std::fprintf(stderr, "demo_profile: cannot write the settings of %s\n", argv[1]);
			return 1;
		}
	}
	std::memset(password, 0, sizeof(password));

	VeskContactStore store;
	store.Load();
	for (int index = 3; index + 1 < argc; index += 2) {
		uint32 contact = 0;
		if (!parse_uin(argv[index], &contact)) {
			std::fprintf(stderr, "demo_profile: %s is not a UIN\n", argv[index]);
			return 2;
		}
		if (store.IndexOfContact(contact) >= 0)
			continue;
		std::string name = argv[index + 1];
		int32 added = -1;
		if (store.AddContact(name.data(), contact, "", argv[index + 1], !waiting, &added) != B_OK) {
			std::fprintf(stderr, "demo_profile: cannot add the contact %s\n", argv[index]);
			return 1;
		}
	}
	return 0;
}
