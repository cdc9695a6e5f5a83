#ifndef SERVER_OPTIONS_H
#define SERVER_OPTIONS_H

// The command line of vesk-server: either run the server, or one of the user administration
// commands on its database.

#include "ServerConfig.h"
#include "VeskUserStore.h"

#include <string>

struct ServerOptions {
	enum Action { kServe, kAddUser, kListUsers, kRemoveUser, kCheck, kBackup, kHelp };

	Action action = kServe;
	ServerConfig config;
	UserRecord user; // add-user and remove-user: the UIN and the white-pages details
	std::string backupPath; // backup: where the copy goes
	bool quiet = false;
	bool announce = false; // announce the server on the LAN by DNS-SD
	std::string announceName; // the announced name; empty for the default

	// False with a message in *error when the line makes no sense.
	bool Parse(int argc, char** argv, std::string* error);

	static std::string DefaultDatabase();
	static const char* Usage();
};

#endif // SERVER_OPTIONS_H
