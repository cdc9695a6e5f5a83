// An event file as another program or a damaged disk may leave it, read the way the history
// export reads a contact's events, and written out in both formats. Seeds: a received message,
// URL and request as the client writes them, and cut or mistyped ones.

#include "FuzzFiles.h"
#include "VeskHistoryExporter.h"
#include "VeskPreferences.h"

#include <cstdlib>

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
	if (!fuzz_files::write_file(root + "/Vesk-4242/1001/Vesk-1798000000",
			{ "BEOS:TYPE", "MAIL:status", "MAIL:from", "MAIL:to", "MAIL:when", "META:nickname",
				"MAIL:subject", "META:url", "META:title", "META:name", "META:email", "VESK:uin" },
			data, size))
		return 0;

	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-4242", kVeskSettingsRoot);
	VeskHistoryExporter exporter(1001, 4242);
	if (exporter.Read() != B_OK)
		return 0;
	if (exporter.Events().size() > 1)
		abort();
	std::string out;
	exporter.Format(VeskHistoryExporter::EXPORT_JSON_LINES, &out);
	exporter.Format(VeskHistoryExporter::EXPORT_MBOX, &out);
	return 0;
}
