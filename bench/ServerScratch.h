#ifndef BENCH_SERVER_SCRATCH_H
#define BENCH_SERVER_SCRATCH_H

// A folder of the benchmark's own for a login server's database and the clients' settings,
// removed when the benchmark ends, with the users added the way an administrator adds them.

#include "ChildProcess.h"
#include "TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

class ServerScratch {
public:
	// `stem` names the folder under /tmp; Ready() says whether it was made and keeps the
	// user extended attributes the client's settings need.
	explicit ServerScratch(const char* stem) :
		fTemp(stem),
		fFolder(fTemp.Path())
	{
		if (fTemp.Path().empty()) {
			perror("mkdtemp");
			return;
		}
		if (!keeps_user_attributes(fTemp.Path())) {
			fprintf(stderr, "%s keeps no user extended attributes\n", fTemp.Path().c_str());
			return;
		}
		fReady = true;
	}

	ServerScratch(const ServerScratch&) = delete;
	ServerScratch& operator=(const ServerScratch&) = delete;

	bool
	Ready() const
	{
		return fReady;
	}

	const std::filesystem::path&
	Folder() const
	{
		return fFolder;
	}

	std::string
	Database() const
	{
		return (fFolder / "users.db").string();
	}

	// Adds each user with vesk-server add-user, the password on its standard input.
	bool
	AddUsers(
		const char* server, std::initializer_list<std::pair<unsigned, const char*>> users) const
	{
		for (auto [uin, password] : users) {
			if (run_child({ server, "--database", Database(), "add-user", std::to_string(uin) }, {},
					password)
				!= 0) {
				fprintf(stderr, "could not add user %u\n", uin);
				return false;
			}
		}
		return true;
	}

private:
	TempFolder fTemp;
	std::filesystem::path fFolder;
	bool fReady = false;
};

#endif // BENCH_SERVER_SCRATCH_H
