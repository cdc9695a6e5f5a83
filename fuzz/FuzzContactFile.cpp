// A contact file as another program or a damaged disk may leave it, read by VeskContactStore:
// every attribute of any type and length. Seeds: contacts as the client writes them, and cut or
// mistyped ones.

#include "FuzzFiles.h"
#include "VeskContactStore.h"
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
	if (!fuzz_files::write_file(root + "/Vesk-4242/contacts/Someone",
			{ "VESK:uin", "META:name", "META:email", "META:nickname", "VESK:authorised",
				"VESK:onlinealert", "META:shownick", "BEOS:TYPE" },
			data, size))
		return 0;

	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-4242", kVeskSettingsRoot);
	VeskContactStore store;
	store.Load();
	for (int32 index = 0; index < store.CountContacts(); index++) {
		const Person* person = store.ContactAt(index);
		if (person == nullptr || strnlen(person->name, sizeof(person->name)) == sizeof(person->name)
			|| strnlen(person->nickname, sizeof(person->nickname)) == sizeof(person->nickname)
			|| strnlen(person->email, sizeof(person->email)) == sizeof(person->email)
			|| store.IndexOfContact(person->uin) < 0 || store.FullName(index) == nullptr
			|| store.FullNickname(index) == nullptr)
			abort();
	}
	return 0;
}
