#ifndef USER_ADMIN_H
#define USER_ADMIN_H

// The administration commands: add, list and remove users of the server's database, check it and
// copy it. The password of a new user is read from standard input (without echo on a terminal),
// never from the command line, where every other user of the machine could read it. While a server
// serves the database, the commands are carried out by that server (AdminChannel).

#include "VeskPasswordHash.h"
#include "VeskUserStore.h"

#include <cstdio>
#include <string>
#include <vector>

class UserAdmin {
public:
	// Each returns the process's exit status and writes its errors to err.
	static int AddUser(const std::string& database, UserRecord user, FILE* in, FILE* out, FILE* err,
		VeskPasswordHash::Strength strength = VeskPasswordHash::kInteractive);
	static int ListUsers(const std::string& database, FILE* out, FILE* err);
	static int RemoveUser(const std::string& database, uint32 uin, FILE* out, FILE* err);
	// SQLite's integrity check; 0 when the file is sound.
	static int Check(const std::string& database, FILE* out, FILE* err);
	// A consistent copy into a new file, while a server may be writing.
	static int Backup(const std::string& database, const std::string& copy, FILE* out, FILE* err);

	// Carries out a command (the words AdminChannel sends) on an open database.
	static int Perform(VeskUserStore& store, const std::string& database,
		const std::vector<std::string>& command, FILE* out, FILE* err);

	// Creates the database's folders, owner-only; false with a message on err.
	static bool MakeFolderFor(const std::string& database, FILE* err);

	// The client sends at most this many password characters.
	static const size_t kMaxPasswordLength = 8;
	// White-pages fields are cut by the client's buffers; longer ones are refused here.
	static const size_t kMaxDetailLength = 64;

private:
	static int _Run(
		const std::string& database, const std::vector<std::string>& command, FILE* out, FILE* err);
	static bool _ReadPassword(FILE* in, FILE* err, std::string* password);
	static bool _OpenStore(const std::string& database, VeskUserStore* store, FILE* err);
	// For the commands that read: a missing file is an error, not a new database.
	static bool _OpenExisting(const std::string& database, VeskUserStore* store, FILE* err);
};

#endif // USER_ADMIN_H
