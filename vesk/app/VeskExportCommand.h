#ifndef VESK_EXPORT_COMMAND_H
#define VESK_EXPORT_COMMAND_H

// The client's command-line form that needs no display:
//   vesk --export UIN [--format jsonl|mbox] [FILE]
// writes every stored event of one contact of the user set up last, oldest first, to FILE or to
// standard output. Errors are told on standard error and end the program with a non-zero status.

class VeskExportCommand {
public:
	// Whether the arguments ask for the command rather than the desktop client.
	static bool Wanted(int argc, char** argv);

	VeskExportCommand(int argc, char** argv);

	// The program's exit status: 0 when written, 1 when the export failed, 2 for a usage error.
	int Run();

private:
	int _Usage(const char* problem, const char* argument);

	int fArgc;
	char** fArgv;
};

#endif // VESK_EXPORT_COMMAND_H
