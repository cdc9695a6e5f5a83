/*
 * Turns the command line into what to do, the server's settings and the details of a user. Parse
 * fills in the default database path, walks the options with getopt_long, then takes the remaining
 * words as one command with its argument. Numbers are checked against a range before they are
 * stored, and a setting whose option is absent keeps its earlier value. The first mistake ends the
 * parse with a message in *error. What was stored before it stays, so the fields are for use only
 * after Parse returned true.
 */
#include "ServerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <sys/stat.h>

namespace {

// The values start above the range of a character, so that no long option can be mistaken for 'h'
// (104) or for the '?' (63) that getopt_long returns on an error.
enum Option {
	kListen = 1000,
	kDatabase,
	kShards,
	kHashWorkers,
	kIdleTimeout,
	kRetransmit,
	kRateLimit,
	kRegistration,
	kQuiet,
	kAnnounce,
	kNick,
	kFirst,
	kLast,
	kEmail,
	kAuthorization,
	kLoginLimit,
	kMaxContacts,
	kOfflineQuota,
	kOfflineQuotaBytes,
	kStoredPage
};

// Accepts a decimal number only when the whole text is used up and the value lies within both
// limits, which are themselves allowed. With limits of 1 and 64, "64" passes while "", "12x" and
// "65" fail. *out is written only on success.
bool
parse_number(const char* text, long minimum, long maximum, long* out)
{
	char* end = nullptr;
	// strtol sets errno when the value overflows but does not clear it on success, so an old error
	// would otherwise refuse a good number.
	errno = 0;
	long value = strtol(text, &end, 10);
	if (errno != 0 || end == text || *end != '\0' || value < minimum || value > maximum)
		return false;
	*out = value;
	return true;
}

bool
parse_uin(const char* text, uint32* out)
{
	// Read as a long first, so that a number too large for 32 bits is refused by the range check
	// instead of being cut to some other UIN. 0 and 4294967295 are both refused.
	long value = 0;
	if (!parse_number(text, 1, 0xFFFFFFFEL, &value))
		return false;
	*out = static_cast<uint32>(value);
	return true;
}

// "address:port", "address" or ":port".
bool
parse_listen(const std::string& text, ServerConfig* config)
{
	size_t colon = text.rfind(':');
	std::string host = colon == std::string::npos ? text : text.substr(0, colon);
	if (colon != std::string::npos) {
		long port = 0;
		// The port is checked before either field is written, so a refused text changes nothing in
		// config.
		if (!parse_number(text.c_str() + colon + 1, 0, 65535, &port))
			return false;
		config->port = static_cast<uint16>(port);
	}
	if (!host.empty())
		config->address = host;
	return true;
}

} // namespace

std::string
ServerOptions::DefaultDatabase()
{
	// Only an absolute XDG_DATA_HOME counts; an empty or relative one is passed over in favour of
	// HOME. With neither usable the path starts at the current folder:
	// ./.local/share/vesk-server/users.db.
	const char* data = getenv("XDG_DATA_HOME");
	std::string base;
	if (data != nullptr && data[0] == '/')
		base = data;
	else {
		const char* home = getenv("HOME");
		base = std::string(home != nullptr ? home : ".") + "/.local/share";
	}
	return base + "/vesk-server/users.db";
}

// The defaults in parentheses are plain text, not taken from the configuration, so a changed
// default has to be changed here too.
const char*
ServerOptions::Usage()
{
	return "usage: vesk-server [options]                 run the login server\n"
		   "       vesk-server add-user UIN [details]    add a user; the password is read from\n"
		   "                                             standard input (asked for on a terminal)\n"
		   "       vesk-server list-users                list the users and their details\n"
		   "       vesk-server remove-user UIN           remove a user and their stored messages\n"
		   "       vesk-server check                     check the database for damage\n"
		   "       vesk-server backup FILE               copy the database, also while it serves\n"
		   "\n"
		   "options:\n"
		   "  --listen ADDRESS[:PORT]   where to listen (127.0.0.1:4000)\n"
		   "  --database FILE           the user database ("
		   "$XDG_DATA_HOME/vesk-server/users.db)\n"
		   "  --shards N                receive threads on the port (a quarter of the cores, 1-4)\n"
		   "  --hash-workers N          password-checking threads (half the cores, 2-8)\n"
		   "  --idle-timeout SECONDS    take a silent user off line after this long (120)\n"
		   "  --retransmit-ms MS        wait between transmissions of our packets (5000)\n"
		   "  --rate-limit N            datagrams a second from one address, 0 = no limit (5000)\n"
		   "  --login-limit N           logins a minute from one address, 0 = no limit (5)\n"
		   "  --max-contacts N          contacts one user's list may hold (1000)\n"
		   "  --offline-quota N         messages stored for one user off line, 0 = no limit "
		   "(1000)\n"
		   "  --offline-quota-bytes N   bytes of them, 0 = no limit (1048576)\n"
		   "  --stored-page N           stored messages handed over at a time (100)\n"
		   "  --registration            let new users register over the network\n"
		   "  --quiet                   no start-up line\n"
		   "  --announce[=NAME]         announce the server on the LAN by DNS-SD (Avahi),\n"
		   "                            as NAME (\"Vesk server on <host>\")\n"
		   "details of add-user:\n"
		   "  --nick TEXT --first TEXT --last TEXT --email TEXT\n"
		   "  --authorization           others must ask before adding this user\n";
}

bool
ServerOptions::Parse(int argc, char** argv, std::string* error)
{
	// Set before the options are read, so that --database can replace it.
	config.databasePath = DefaultDatabase();
	static const option kOptions[] = { { "listen", required_argument, nullptr, kListen },
		{ "database", required_argument, nullptr, kDatabase },
		{ "shards", required_argument, nullptr, kShards },
		{ "hash-workers", required_argument, nullptr, kHashWorkers },
		{ "idle-timeout", required_argument, nullptr, kIdleTimeout },
		{ "retransmit-ms", required_argument, nullptr, kRetransmit },
		{ "rate-limit", required_argument, nullptr, kRateLimit },
		{ "registration", no_argument, nullptr, kRegistration },
		{ "login-limit", required_argument, nullptr, kLoginLimit },
		{ "max-contacts", required_argument, nullptr, kMaxContacts },
		{ "offline-quota", required_argument, nullptr, kOfflineQuota },
		{ "offline-quota-bytes", required_argument, nullptr, kOfflineQuotaBytes },
		{ "stored-page", required_argument, nullptr, kStoredPage },
		{ "quiet", no_argument, nullptr, kQuiet },
		{ "announce", optional_argument, nullptr, kAnnounce },
		{ "nick", required_argument, nullptr, kNick },
		{ "first", required_argument, nullptr, kFirst },
		{ "last", required_argument, nullptr, kLast },
		{ "email", required_argument, nullptr, kEmail },
		{ "authorization", no_argument, nullptr, kAuthorization },
		{ "help", no_argument, nullptr, 'h' }, { nullptr, 0, nullptr, 0 } };

	// getopt keeps its place in global variables, so each parse starts again at the first
	// argument. With opterr at 0 it prints nothing itself, and the caller decides where the
	// message in *error goes.
	optind = 1;
	opterr = 0;
	for (;;) {
		int option = getopt_long(argc, argv, "h", kOptions, nullptr);
		if (option == -1)
			break;
		// Fresh for each option. When an option is given twice, the later value replaces the
		// earlier one.
		long number = 0;
		switch (option) {
			case kListen:
				if (!parse_listen(optarg, &config)) {
					*error = std::string("bad --listen: ") + optarg;
					return false;
				}
				break;
			case kDatabase:
				config.databasePath = optarg;
				break;
			case kShards:
				if (!parse_number(optarg, 1, 64, &number)) {
					*error = "--shards takes 1 to 64";
					return false;
				}
				config.shards = static_cast<int>(number);
				break;
			case kHashWorkers:
				if (!parse_number(optarg, 1, 64, &number)) {
					*error = "--hash-workers takes 1 to 64";
					return false;
				}
				config.hashWorkers = static_cast<int>(number);
				break;
			case kIdleTimeout:
				if (!parse_number(optarg, 1, 86400, &number)) {
					*error = "--idle-timeout takes 1 to 86400 seconds";
					return false;
				}
				config.idleTimeout = std::chrono::seconds(number);
				break;
			case kRetransmit:
				if (!parse_number(optarg, 1, 600000, &number)) {
					*error = "--retransmit-ms takes 1 to 600000";
					return false;
				}
				config.retransmitInterval = std::chrono::milliseconds(number);
				break;
			case kRateLimit:
				if (!parse_number(optarg, 0, 100000000, &number)) {
					*error = "--rate-limit takes 0 or more";
					return false;
				}
				// The burst follows the rate: 5000 a second gives a burst of 10000, and 0 gives 0
				// for both. Changing one without the other would break that ratio.
				config.rateLimit = static_cast<double>(number);
				config.rateBurst = static_cast<double>(number) * 2;
				break;
			case kRegistration:
				config.registration = true;
				break;
			case kLoginLimit:
				if (!parse_number(optarg, 0, 1000000, &number)) {
					*error = "--login-limit takes 0 or more";
					return false;
				}
				config.failedLoginLimit = static_cast<int>(number);
				break;
			case kMaxContacts:
				if (!parse_number(optarg, 1, 1000000, &number)) {
					*error = "--max-contacts takes 1 to 1000000";
					return false;
				}
				config.contactLimit = static_cast<int>(number);
				break;
			case kOfflineQuota:
				if (!parse_number(optarg, 0, 100000000, &number)) {
					*error = "--offline-quota takes 0 or more";
					return false;
				}
				config.offlineQuota = static_cast<int>(number);
				break;
			case kOfflineQuotaBytes:
				// The upper limit is 2 to the power of 40, or 1099511627776 bytes. The value is
				// stored without the cast to int that the other quota gets, since it can be far
				// beyond an int.
				if (!parse_number(optarg, 0, 1L << 40, &number)) {
					*error = "--offline-quota-bytes takes 0 or more";
					return false;
				}
				config.offlineQuotaBytes = number;
				break;
			case kStoredPage:
				if (!parse_number(optarg, 1, 100000, &number)) {
					*error = "--stored-page takes 1 to 100000";
					return false;
				}
				config.storedPage = static_cast<int>(number);
				break;
			case kQuiet:
				quiet = true;
				break;
			case kAnnounce:
				announce = true;
				// optarg is null when no name was given. An optional argument is only recognized
				// behind an equals sign: in "--announce Name" the word Name is left over and is
				// then read as a command.
				announceName = optarg != nullptr ? optarg : "";
				break;
			case kNick:
				user.nick = optarg;
				break;
			case kFirst:
				user.first = optarg;
				break;
			case kLast:
				user.last = optarg;
				break;
			case kEmail:
				user.email = optarg;
				break;
			case kAuthorization:
				user.authorization = true;
				break;
			case 'h':
				// Ends the parse at once, so nothing behind it is checked: "--help --shards 0"
				// shows the help, while "--shards 0 --help" fails on the shards.
				action = kHelp;
				return true;
			default:
				*error = std::string("unknown option ") + argv[optind - 1];
				return false;
		}
	}

	// getopt has moved the words that are not options to the end: a command and its UIN.
	if (optind >= argc)
		return true;
	// optind steps past each word as it is used, which lets the check at the end find what is left
	// over. Without any word the action stays as it was, kServe by default.
	std::string command = argv[optind++];
	if (command == "add-user" || command == "remove-user") {
		// The UIN goes straight into the user record, beside the details that the options have
		// already put there.
		if (optind >= argc || !parse_uin(argv[optind], &user.uin)) {
			*error = command + " needs a UIN (a number from 1 to 4294967294)";
			return false;
		}
		optind++;
		action = command == "add-user" ? kAddUser : kRemoveUser;
	} else if (command == "list-users")
		action = kListUsers;
	else if (command == "check")
		action = kCheck;
	else if (command == "backup") {
		if (optind >= argc || argv[optind][0] == '\0') {
			*error = "backup needs the file to write";
			return false;
		}
		backupPath = argv[optind++];
		action = kBackup;
	} else {
		*error = "unknown command " + command;
		return false;
	}
	// A command takes no more words than it has used: "remove-user 5 6" fails with "unexpected 6"
	// and does not quietly ignore the second number.
	if (optind < argc) {
		*error = std::string("unexpected ") + argv[optind];
		return false;
	}
	return true;
}
