/*
 * Exports one contact's stored events from the command line. Run parses the arguments, takes the
 * user's UIN from the preferences in the settings root, points the process-wide Vesk_uin_dir at
 * that user's directory, and has VeskHistoryExporter read the events and write or format them. The
 * order is fixed: VeskPreferences opens whatever directory Vesk_uin_dir names, so the UIN has to
 * be read before that changes, and the contact's directory can be looked for only afterwards.
 */
#include "VeskExportCommand.h"

#include "VeskHistoryExporter.h"
#include "VeskPreferences.h"

#include <Entry.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kSettingsFile[] = "Vesk-preferences";

// A UIN in decimal, 1 to 4294967295, nothing else.
bool
parse_uin(const char* text, uint32* uin)
{
	// strtoull would skip leading blanks and accept a sign, turning "-1" into a huge positive
	// number, so the first character has to be a digit. An empty text fails here too.
	if (text == nullptr || text[0] < '0' || text[0] > '9')
		return false;
	// strtoull sets errno only on failure, so an older error is cleared first; otherwise it would
	// look like an overflow.
	errno = 0;
	char* end = nullptr;
	unsigned long long value = strtoull(text, &end, 10);
	if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFFFFFFull)
		return false;
	*uin = uint32(value);
	return true;
}

} // namespace

bool
VeskExportCommand::Wanted(int argc, char** argv)
{
	return argc > 1 && strcmp(argv[1], "--export") == 0;
}

VeskExportCommand::VeskExportCommand(int argc, char** argv) :
	fArgc(argc),
	fArgv(argv)
{
}

int
VeskExportCommand::_Usage(const char* problem, const char* argument)
{
	if (argument != nullptr)
		fprintf(stderr, "vesk: %s '%s'\n", problem, argument);
	else
		fprintf(stderr, "vesk: %s\n", problem);
	fprintf(stderr, "usage: vesk --export UIN [--format jsonl|mbox] [FILE]\n");
	return 2;
}

int
VeskExportCommand::Run()
{
	const char* uinText = nullptr;
	const char* path = nullptr;
	VeskHistoryExporter::export_format format = VeskHistoryExporter::EXPORT_JSON_LINES;
	for (int i = 2; i < fArgc; i++) {
		const char* argument = fArgv[i];
		if (strcmp(argument, "--format") == 0 || strncmp(argument, "--format=", 9) == 0) {
			// "--format" has eight characters, so argument[8] is either '=' or the terminating
			// NUL. "--format=mbox" gives the text from index 9, "mbox"; a bare "--format" takes
			// the next argument and moves i past it, or gives null at the end of the list.
			const char* name =
				argument[8] == '=' ? argument + 9 : (++i < fArgc ? fArgv[i] : nullptr);
			if (name == nullptr)
				return _Usage("--format needs jsonl or mbox", nullptr);
			if (!VeskHistoryExporter::ParseFormat(name, &format))
				return _Usage("unknown format (jsonl or mbox)", name);
		} else if (argument[0] == '-' && argument[1] != '\0')
			return _Usage("unknown option", argument);
		else if (uinText == nullptr)
			uinText = argument;
		else if (path == nullptr)
			path = argument;
		else
			return _Usage("too many arguments at", argument);
	}
	uint32 contact = 0;
	if (uinText == nullptr)
		return _Usage("--export needs the contact's UIN", nullptr);
	if (!parse_uin(uinText, &contact))
		return _Usage("not a UIN (a number from 1 to 4294967295):", uinText);

	// The client traces to standard output; the export may be going there, so the traces go
	// nowhere while it runs.
	int output = path == nullptr ? dup(STDOUT_FILENO) : -1;
	if (path == nullptr && output < 0) {
		fprintf(stderr, "vesk: cannot write to standard output: %s\n", strerror(errno));
		return 1;
	}
	fflush(stdout);
	if (freopen("/dev/null", "w", stdout) == nullptr) {
		// No /dev/null: standard output stays as it is, for traces and the export alike.
	}

	// The user is the one the client would start as; reading the settings never makes them.
	std::string settings = std::string(kVeskSettingsRoot) + "/" + kSettingsFile;
	uint32 own = 0;
	// Constructing VeskPreferences creates a missing directory and file even with B_READ_ONLY,
	// hence the check first. Without a file own stays 0, which is also what uidLoad gives for an
	// absent UIN.
	if (BEntry(settings.c_str()).Exists()) {
		VeskPreferences root(B_READ_ONLY);
		root.uidLoad(&own, nullptr);
	}
	if (own == 0) {
		fprintf(stderr, "vesk: no user is set up yet; start vesk once to choose one\n");
		return 1;
	}
	snprintf(
		Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%lu", kVeskSettingsRoot, (unsigned long)own);

	std::string contactDirectory = std::string(Vesk_uin_dir) + "/" + std::to_string(contact);
	if (!BEntry(contactDirectory.c_str()).Exists()) {
		fprintf(stderr, "vesk: no stored events for UIN %lu\n", (unsigned long)contact);
		return 1;
	}
	VeskHistoryExporter exporter(contact, own);
	status_t status = exporter.Read();
	if (status != B_OK) {
		fprintf(stderr, "vesk: cannot read the events of UIN %lu: %s\n", (unsigned long)contact,
			VeskHistoryExporter::StatusText(status).c_str());
		return 1;
	}

	if (path != nullptr) {
		status = exporter.WriteFile(format, path);
		if (status != B_OK) {
			fprintf(stderr, "vesk: cannot write %s: %s\n", path,
				VeskHistoryExporter::StatusText(status).c_str());
			return 1;
		}
		return 0;
	}

	std::string text;
	exporter.Format(format, &text);
	FILE* out = fdopen(output, "w");
	bool written = out != nullptr && fwrite(text.data(), 1, text.size(), out) == text.size();
	// fwrite may only fill the buffer, so a full disk can show up first in fflush. Both have to
	// succeed, and errno is copied before fclose can change it.
	written = out != nullptr && fflush(out) == 0 && written;
	int error = errno;
	if (out != nullptr)
		fclose(out);
	if (!written) {
		fprintf(stderr, "vesk: cannot write to standard output: %s\n", strerror(error));
		return 1;
	}
	return 0;
}
