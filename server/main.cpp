// vesk-server: a login server for a LAN, and the peer of the end-to-end tests.

#include "ServerAnnouncer.h"
#include "ServerOptions.h"
#include "ServerStatistics.h"
#include "UserAdmin.h"
#include "VeskLoginServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

bool
listens_on_loopback(const std::string& address)
{
	in_addr parsed;
	if (address == "localhost")
		return true;
	// inet_pton must succeed first, as parsed holds nothing until then.
	return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

} // namespace

// Exits with 2 for a bad command line, 1 when the server cannot start and 0 after a normal stop;
// the database actions return their own result and never start the server.
int
main(int argc, char** argv)
{
	ServerOptions options;
	std::string error;
	if (!options.Parse(argc, argv, &error)) {
		fprintf(stderr, "vesk-server: %s\n%s", error.c_str(), ServerOptions::Usage());
		return 2;
	}
	switch (options.action) {
		case ServerOptions::kHelp:
			fputs(ServerOptions::Usage(), stdout);
			return 0;
		case ServerOptions::kAddUser:
			return UserAdmin::AddUser(
				options.config.databasePath, options.user, stdin, stdout, stderr);
		case ServerOptions::kListUsers:
			return UserAdmin::ListUsers(options.config.databasePath, stdout, stderr);
		case ServerOptions::kRemoveUser:
			return UserAdmin::RemoveUser(
				options.config.databasePath, options.user.uin, stdout, stderr);
		case ServerOptions::kCheck:
			return UserAdmin::Check(options.config.databasePath, stdout, stderr);
		case ServerOptions::kBackup:
			return UserAdmin::Backup(
				options.config.databasePath, options.backupPath, stdout, stderr);
		case ServerOptions::kServe:
			break;
	}

	// The stop signals are taken by sigwait below, never by a handler in some shard's thread.
	sigset_t stops;
	sigemptyset(&stops);
	sigaddset(&stops, SIGTERM);
	sigaddset(&stops, SIGINT);
	// A new thread inherits the mask of the thread that creates it, so this must stay ahead of
	// server.Start. A thread with SIGTERM unblocked could take it with the default action, which
	// ends the process without the orderly stop below.
	pthread_sigmask(SIG_BLOCK, &stops, nullptr);

	if (!UserAdmin::MakeFolderFor(options.config.databasePath, stderr))
		return 1;
	VeskLoginServer server(options.config);
	if (!server.Start(&error)) {
		fprintf(stderr, "vesk-server: %s\n", error.c_str());
		return 1;
	}
	if (!options.quiet) {
		printf("vesk-server: listening on %s:%u (database %s)\n", options.config.address.c_str(),
			server.Port(), options.config.databasePath.c_str());
		// Output to a pipe or file is buffered, so without the flush a program waiting for this
		// line might not see it.
		fflush(stdout);
	}

	std::unique_ptr<ServerAnnouncer> announcer;
	if (options.announce) {
		if (listens_on_loopback(options.config.address)) {
			fprintf(stderr,
				"vesk-server: warning: announcing a server that listens on %s only: other "
				"machines on the LAN cannot reach it (use --listen 0.0.0.0:%u)\n",
				options.config.address.c_str(), server.Port());
		}
		announcer = std::make_unique<ServerAnnouncer>(options.announceName, server.Port(), stderr);
		// A failed announcement is not fatal: the server goes on, and clients can still be given
		// its address by hand.
		if (!announcer->Start(&error))
			fprintf(stderr, "vesk-server: not announced: %s\n", error.c_str());
	}

	int signal = 0;
	// A stop signal that came during start-up stays pending while blocked, so it is taken here at
	// once and not lost.
	sigwait(&stops, &signal);
	// Withdrawn first, so that no client picks a server that is going.
	announcer.reset();
	server.Stop();
	if (!options.quiet) {
		printf("vesk-server: stopped; every user was told to go away\n%s",
			server.Statistics().Report().c_str());
		fflush(stdout);
	}
	return 0;
}
