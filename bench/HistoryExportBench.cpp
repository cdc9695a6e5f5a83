// What exporting a long history costs: one contact with 10,000 stored events (messages received
// and sent, URLs, a few requests), read from their files and written out as JSON Lines or mbox
// to a file. The goal is well under a second for the whole export.

#include <Directory.h>
#include <File.h>
#include <MessageTypes.h>
#include <TempSettingsRoot.h>
#include <TypeConstants.h>
#include <VeskHistoryExporter.h>
#include <VeskPreferences.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// These two numbers form the event path, Vesk-4242/1001 under the settings root, and are handed to
// the exporter too, so both sides must use the same pair.
const uint32 kUser = 4242;
const uint32 kContact = 1001;
const int32 kEvents = 10000;

void
write_text(BFile* file, const char* name, const std::string& text)
{
	// The extra byte stores the terminating null as part of the attribute, so "me" takes 3 bytes.
	file->WriteAttr(name, B_STRING_TYPE, 0, text.c_str(), text.size() + 1);
}

// The events as the client writes them, without the sync each one gets there: setting up is not
// what is measured.
class HistoryRoot {
public:
	HistoryRoot()
	{
		// The global user directory must be set before an exporter is constructed, as the exporter
		// is given only the two UINs and no path.
		snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
		std::string directory =
			fRoot.Settings() + "/Vesk-" + std::to_string(kUser) + "/" + std::to_string(kContact);
		std::filesystem::create_directories(directory);
		fOutput = fRoot.Base() + "/export";
		// One event per second gives each file its own name, from Vesk-1700000000 to
		// Vesk-1700009999. Usable() in the condition ends the loop at the first file that could
		// not be opened.
		for (int32 i = 0; i < kEvents && Usable(); i++) {
			std::string path = directory + "/Vesk-" + std::to_string(1700000000 + i);
			BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
			int32 when = 1700000000 + i;
			// Of 10,000 events, 1,000 are URLs (i ending in 9), 100 are requests (50, 150, ...)
			// and 8,900 are messages: 4,000 sent with odd i and 4,900 received.
			if (i % 10 == 9) {
				write_text(&file, "BEOS:TYPE", "application/x-vnd.Be-bookmark");
				write_text(&file, "META:nickname", "Änni");
				write_text(&file, "META:url", "https://example.org/page/" + std::to_string(i));
				write_text(&file, "META:title", "A page worth reading");
			} else if (i % 100 == 50) {
				write_text(&file, "BEOS:TYPE", "application/x-person");
				write_text(&file, "META:nickname", "Änni");
				write_text(&file, "META:name", "Ann Exämple");
				write_text(&file, "META:email", "ann@example.org");
				std::string body = "An authorisation request was received. \nRequested reason:\n"
								   "From work";
				file.Write(body.data(), body.size());
			} else {
				bool sent = i % 2 == 1;
				write_text(&file, "BEOS:TYPE", "text/x-email");
				write_text(&file, "META:nickname", sent ? "me" : "Änni");
				write_text(&file, "MAIL:status", sent ? "Sent" : "Read");
				write_text(&file, "MAIL:from", sent ? "Unknown" : "Ann Exämple");
				write_text(&file, "MAIL:to", sent ? "Ann Exämple" : "Unknown");
				std::string body = "Date: Tuesday 14 November, 2023  10:13 PM\n\n"
								   "An ordinary message of a line or so, as people send them — "
								   "grüße.\nFrom the second line.";
				file.Write(body.c_str(), body.size() + 1);
				file.WriteAttr("MAIL:when", B_TIME_TYPE, 0, &when, sizeof(when));
			}
			if (file.InitCheck() != B_OK)
				fFailed = true;
		}
	}

	// Restores the global that the constructor changed; this body runs before fRoot is destroyed.
	~HistoryRoot() { strcpy(Vesk_uin_dir, kVeskSettingsRoot); }

	bool
	Usable() const
	{
		return !fFailed && !fRoot.Base().empty() && fRoot.HasAttributes();
	}

	const char*
	Output() const
	{
		return fOutput.c_str();
	}

private:
	TempSettingsRoot fRoot;
	std::string fOutput;
	bool fFailed = false;
};

// The root is built once, outside the timed loop, so an iteration covers only reading all the
// events and writing one export; 500 ms would mean 50 microseconds an event.
void
BM_ExportTenThousandEvents(benchmark::State& state)
{
	HistoryRoot root;
	if (!root.Usable()) {
		state.SkipWithError("no temporary root with extended attributes");
		return;
	}
	auto format = VeskHistoryExporter::export_format(state.range(0));
	for (auto _ : state) {
		VeskHistoryExporter exporter(kContact, kUser);
		// The count is checked as well, so that a partial read ends the run with an error and does
		// not pass for a fast one.
		if (exporter.Read() != B_OK || exporter.Events().size() != size_t(kEvents)) {
			state.SkipWithError("not every event was read");
			break;
		}
		if (exporter.WriteFile(format, root.Output()) != B_OK) {
			state.SkipWithError("the export was not written");
			break;
		}
	}
	state.SetLabel(format == VeskHistoryExporter::EXPORT_MBOX ? "mbox" : "jsonl");
}

BENCHMARK(BM_ExportTenThousandEvents)
	->Arg(VeskHistoryExporter::EXPORT_JSON_LINES)
	->Arg(VeskHistoryExporter::EXPORT_MBOX)
	->Unit(benchmark::kMillisecond)
	->Iterations(5);

} // namespace

BENCHMARK_MAIN();
