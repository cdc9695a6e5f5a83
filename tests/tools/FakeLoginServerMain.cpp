// The tests' fake login server as a program of its own, so the live test can be run against it
// from outside: it prints "host:port" and serves, with presence and relaying on, until it gets
// SIGINT or SIGTERM.

#include "FakeLoginServer.h"

#include <csignal>
#include <cstdio>

int
main()
{
	sigset_t stop;
	sigemptyset(&stop);
	sigaddset(&stop, SIGINT);
	sigaddset(&stop, SIGTERM);
	// Blocked before the server's thread starts, so only sigwait below sees them.
	pthread_sigmask(SIG_BLOCK, &stop, NULL);

	FakeLoginServer server;
	server.SetPresence(true);
	printf("%s:%u\n", FakeLoginServer::Host(), server.Port());
	fflush(stdout);

	int signal = 0;
	sigwait(&stop, &signal);
	return 0;
}
