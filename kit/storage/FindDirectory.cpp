/*
 * Translates the platform's home and settings paths into the host's, using the environment and,
 * for a missing home, the user database. map_platform_path swaps a known prefix for the host
 * directory and keeps the tail; find_directory runs the platform's fixed paths through it and can
 * create the result.
 */
#include "FindDirectory.h"

#include "Path.h"
#include "StorageSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPlatformHome[] = "/boot/home";
const char kPlatformSettings[] = "/boot/home/config/settings";

// The environment is read on every call: the settings root must follow a changed $HOME.
std::string
home_directory()
{
	const char* home = getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return home;
	struct passwd* entry = getpwuid(getuid());
	if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
		return entry->pw_dir;
	return "/";
}

std::string
settings_directory()
{
	// An empty or relative $XDG_CONFIG_HOME is to be ignored, as if unset.
	const char* config = getenv("XDG_CONFIG_HOME");
	if (config != nullptr && config[0] == '/')
		return config;
	// One trailing slash is dropped, and a home of "/" counts as empty: "/home/me/" gives
	// "/home/me/.config" and "/" gives "/.config".
	std::string home = home_directory();
	if (home.size() > 1 && home.back() == '/')
		home.pop_back();
	return (home == "/" ? "" : home) + "/.config";
}

// The tail of `path` after `prefix` when the prefix ends at a path boundary, else null.
const char*
tail_after(const char* path, const char* prefix)
{
	size_t length = strlen(prefix);
	if (strncmp(path, prefix, length) != 0)
		return nullptr;
	if (path[length] != '\0' && path[length] != '/')
		return nullptr;
	return path + length;
}

// The tail is empty or starts with a slash, so base slashes are trimmed and a base of "/" adds
// nothing: "/" with "/a" is "/a".
std::string
joined(std::string base, const char* tail)
{
	while (base.size() > 1 && base.back() == '/')
		base.pop_back();
	if (tail[0] == '\0')
		return base;
	if (base == "/")
		return tail;
	return base + tail;
}

status_t
create_all(const std::string& path)
{
	std::string partial;
	size_t position = 0;
	while (position != std::string::npos) {
		// Searching from position + 1 steps over the leading slash: "/a/b" makes "/a", then the
		// whole path when no slash is left.
		position = path.find('/', position + 1);
		partial = path.substr(0, position);
		if (partial.empty())
			continue;
		if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
			return status_for_errno(errno);
	}
	return B_OK;
}

} // namespace

std::string
map_platform_path(const char* path)
{
	if (path == nullptr)
		return std::string();
	// Settings lie inside home, so the longer prefix must be tried first.
	if (const char* tail = tail_after(path, kPlatformSettings))
		return joined(settings_directory(), tail);
	if (const char* tail = tail_after(path, kPlatformHome))
		return joined(home_directory(), tail);
	return path;
}

status_t
find_directory(directory_which which, BPath* path, bool createIt)
{
	if (path == nullptr)
		return B_BAD_VALUE;

	const char* platformPath;
	switch (which) {
		case B_USER_DIRECTORY:
			platformPath = kPlatformHome;
			break;
		case B_USER_SETTINGS_DIRECTORY:
			platformPath = kPlatformSettings;
			break;
		default:
			return B_BAD_VALUE;
	}

	std::string mapped = map_platform_path(platformPath);
	if (createIt) {
		// A failure here returns before the caller's path is touched.
		status_t status = create_all(mapped);
		if (status != B_OK)
			return status;
	}
	return path->SetTo(mapped.c_str());
}
