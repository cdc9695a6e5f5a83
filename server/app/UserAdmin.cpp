/*
 * Carries out the administration commands, either through a running server or directly on the
 * database. The public commands check their input and turn it into a list of words, which _Run
 * first offers to the server over AdminChannel. When no server answers, _Run opens the store
 * itself and hands the same words to Perform. The order and number of the words are thus an
 * agreement between the command methods and Perform, and must change on both sides together. The
 * status is 0 for success; here, 1 stands for a failed operation and 2 for refused input.
 */
#include "UserAdmin.h"

#include "AdminChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Creates the folders from the outermost inwards, since mkdir makes only one level. For
// "/a/b/users.db" it makes "/a" and then "/a/b"; the part behind the last slash is the file and is
// left alone. A path with no slash, or only a leading one, needs no folder.
bool
UserAdmin::MakeFolderFor(const std::string& path, FILE* err)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos || slash == 0)
		return true;
	std::string folder;
	// Starts at 1 so that the leading slash of an absolute path does not yield an empty folder
	// name.
	for (size_t at = 1; at <= slash; at++) {
		if (at != slash && path[at] != '/')
			continue;
		folder = path.substr(0, at);
		// A folder that exists already is fine and keeps its mode; 0700 applies only to those made
		// here.
		if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
			fprintf(err, "vesk-server: cannot create %s: %s\n", folder.c_str(), strerror(errno));
			return false;
		}
	}
	return true;
}

int
UserAdmin::AddUser(const std::string& database, UserRecord user, FILE* in, FILE* out, FILE* err,
	VeskPasswordHash::Strength strength)
{
	// Checked before the password is asked for, so nobody types one for a command that will be
	// refused. The limit counts bytes, so a letter that takes two bytes in UTF-8 counts twice.
	const std::string* details[] = { &user.nick, &user.first, &user.last, &user.email };
	for (const std::string* detail : details) {
		if (detail->size() > kMaxDetailLength) {
			fprintf(err, "vesk-server: details are at most %zu bytes each\n", kMaxDetailLength);
			return 2;
		}
	}
	std::string password;
	if (!_ReadPassword(in, err, &password))
		return 2;
	// Hashed here: the password itself never reaches a running server's socket either.
	if (!VeskPasswordHash::Initialize()
		|| !VeskPasswordHash::Hash(password, strength, &user.passwordHash)) {
		std::fill(password.begin(), password.end(), '\0');
		fprintf(err, "vesk-server: the password could not be hashed\n");
		return 1;
	}
	std::fill(password.begin(), password.end(), '\0');
	// Perform reads these eight words by position, from the action at 0 to the authorization at 7.
	// An empty detail still takes its place as an empty word; leaving it out would shift those
	// behind it.
	return _Run(database,
		{ "add-user", std::to_string(user.uin), user.passwordHash, user.nick, user.first, user.last,
			user.email, user.authorization ? "1" : "0" },
		out, err);
}

int
UserAdmin::ListUsers(const std::string& database, FILE* out, FILE* err)
{
	return _Run(database, { "list-users" }, out, err);
}

int
UserAdmin::RemoveUser(const std::string& database, uint32 uin, FILE* out, FILE* err)
{
	return _Run(database, { "remove-user", std::to_string(uin) }, out, err);
}

int
UserAdmin::Check(const std::string& database, FILE* out, FILE* err)
{
	return _Run(database, { "check" }, out, err);
}

int
UserAdmin::Backup(const std::string& database, const std::string& copy, FILE* out, FILE* err)
{
	// The server that may make it runs elsewhere: a relative name means where the command runs.
	std::error_code failed;
	std::string absolute = std::filesystem::absolute(copy, failed).string();
	if (failed) {
		fprintf(
			err, "vesk-server: cannot resolve %s: %s\n", copy.c_str(), failed.message().c_str());
		return 1;
	}
	return _Run(database, { "backup", absolute }, out, err);
}

int
UserAdmin::_Run(
	const std::string& database, const std::vector<std::string>& command, FILE* out, FILE* err)
{
	int status = 0;
	// The server is tried first because it keeps the database to itself while it runs. Once it has
	// answered, its status is final, even when it reports a failure, and the file is not opened
	// here.
	if (AdminChannel::Send(database, command, &status, out, err))
		return status;
	// No server serves the file: the command opens it itself. Check and backup only read, so a
	// missing file is an error for them, not a new database.
	VeskUserStore store;
	bool reads = command[0] == "check" || command[0] == "backup";
	if (!(reads ? _OpenExisting(database, &store, err) : _OpenStore(database, &store, err)))
		return 1;
	return Perform(store, database, command, out, err);
}

// The command must hold at least one word, as the first is read unchecked. Each branch also tests
// the number of words before it uses an index, so a known action with the wrong number ends at the
// last message with status 2.
int
UserAdmin::Perform(VeskUserStore& store, const std::string& database,
	const std::vector<std::string>& command, FILE* out, FILE* err)
{
	const std::string& action = command[0];
	if (action == "add-user" && command.size() == 8) {
		UserRecord user;
		user.uin = static_cast<uint32>(strtoul(command[1].c_str(), nullptr, 10));
		user.passwordHash = command[2];
		user.nick = command[3];
		user.first = command[4];
		user.last = command[5];
		user.email = command[6];
		// Anything other than exactly "1" means that no authorization is needed.
		user.authorization = command[7] == "1";
		if (!store.AddUser(user)) {
			fprintf(err, "vesk-server: %s\n", store.LastError().c_str());
			return 1;
		}
		fprintf(out, "added %u\n", user.uin);
		return 0;
	}
	if (action == "list-users" && command.size() == 1) {
		// The heading is printed even when there are no users. Columns are separated by tabs.
		fprintf(out, "UIN\tnick\tfirst\tlast\temail\tauthorization\n");
		for (const UserRecord& user : store.ListUsers()) {
			fprintf(out, "%u\t%s\t%s\t%s\t%s\t%s\n", user.uin, user.nick.c_str(),
				user.first.c_str(), user.last.c_str(), user.email.c_str(),
				user.authorization ? "needed" : "not needed");
		}
		return 0;
	}
	if (action == "remove-user" && command.size() == 2) {
		uint32 uin = static_cast<uint32>(strtoul(command[1].c_str(), nullptr, 10));
		if (!store.RemoveUser(uin)) {
			fprintf(err, "vesk-server: %s\n", store.LastError().c_str());
			return 1;
		}
		fprintf(out, "removed %u\n", uin);
		return 0;
	}
	if (action == "check" && command.size() == 1) {
		// An empty text means that no problem was found; otherwise the text goes to err, with no
		// line break added behind it.
		std::string problems = store.IntegrityProblems();
		if (problems.empty()) {
			fprintf(out, "%s: ok\n", database.c_str());
			return 0;
		}
		fprintf(err,
			"vesk-server: %s is damaged:\n%sRestore a backup, or copy out what can still be read "
			"with sqlite3's .recover\n",
			database.c_str(), problems.c_str());
		return 1;
	}
	if (action == "backup" && command.size() == 2) {
		if (!store.Backup(command[1])) {
			fprintf(err, "vesk-server: %s\n", store.LastError().c_str());
			return 1;
		}
		fprintf(out, "copied %s to %s\n", database.c_str(), command[1].c_str());
		return 0;
	}
	fprintf(err, "vesk-server: unknown administration command %s\n", action.c_str());
	return 2;
}

bool
UserAdmin::_OpenExisting(const std::string& database, VeskUserStore* store, FILE* err)
{
	// Tested before Open so that a missing file and an unreadable one get different messages.
	struct stat status;
	if (stat(database.c_str(), &status) != 0) {
		fprintf(err, "vesk-server: no database at %s\n", database.c_str());
		return false;
	}
	std::string error;
	if (!store->Open(database, &error)) {
		fprintf(
			err, "vesk-server: %s is damaged or unreadable: %s\n", database.c_str(), error.c_str());
		return false;
	}
	return true;
}

bool
UserAdmin::_ReadPassword(FILE* in, FILE* err, std::string* password)
{
	// Only a terminal gets the prompt and has its echo switched off; piped input is read as it
	// comes. The prompt goes to err, which keeps out for results, and is flushed because it does
	// not end in a newline.
	int fd = fileno(in);
	bool terminal = isatty(fd);
	termios saved = {};
	if (terminal) {
		fprintf(err, "Password: ");
		fflush(err);
		tcgetattr(fd, &saved);
		termios quiet = saved;
		quiet.c_lflag &= ~ECHO;
		tcsetattr(fd, TCSAFLUSH, &quiet);
	}
	char line[256] = {};
	bool read = fgets(line, sizeof(line), in) != nullptr;
	if (terminal) {
		// Restored before any of the returns below, or the user's shell would be left without
		// echo. The newline stands in for the Enter that was not shown.
		tcsetattr(fd, TCSAFLUSH, &saved);
		fprintf(err, "\n");
	}
	// Cuts the line end in either style: "secret\r\n" gives 6 characters. At end of input the
	// zeroed buffer gives an empty password, which is refused below.
	size_t length = strcspn(line, "\r\n");
	password->assign(line, length);
	memset(line, 0, sizeof(line));
	if (!read || password->empty()) {
		fprintf(err, "vesk-server: no password given on standard input\n");
		return false;
	}
	// Refused rather than cut: the client could never send the whole of a longer password, so it
	// would not match at login.
	if (password->size() > kMaxPasswordLength) {
		fprintf(err, "vesk-server: the client sends at most %zu password characters\n",
			kMaxPasswordLength);
		std::fill(password->begin(), password->end(), '\0');
		return false;
	}
	return true;
}

bool
UserAdmin::_OpenStore(const std::string& database, VeskUserStore* store, FILE* err)
{
	std::string error;
	// The folders come first, because SQLite creates a missing file but not the folders above it.
	if (!MakeFolderFor(database, err))
		return false;
	if (!store->Open(database, &error)) {
		fprintf(err, "vesk-server: %s\n", error.c_str());
		return false;
	}
	return true;
}
