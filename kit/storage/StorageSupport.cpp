/*
 * Turns host errno values into status codes and callers' paths into absolute host paths. host_path
 * works in three steps: the optional platform mapping, a join with the working directory when the
 * result is still relative, and a fold of the components. The fold is purely textual, so it
 * neither resolves symbolic links nor needs the path to exist. A failing getcwd comes back through
 * status_for_errno.
 */
#include "StorageSupport.h"

#include "FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <vector>

status_t
status_for_errno(int error)
{
	switch (error) {
		case 0:
			return B_OK;
		case ENOENT:
		case ENODATA:
			// ENODATA is what the host answers for a missing extended attribute.
			return B_ENTRY_NOT_FOUND;
		case EEXIST:
			return B_FILE_EXISTS;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case ENOSPC:
		case EDQUOT:
			return B_DEVICE_FULL;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOTEMPTY:
			return B_DIRECTORY_NOT_EMPTY;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case EMFILE:
		case ENFILE:
			return B_NO_MORE_FDS;
		case EXDEV:
			return B_CROSS_DEVICE_LINK;
		case ELOOP:
			return B_LINK_LIMIT;
		case EPIPE:
			return B_BUSTED_PIPE;
		// Where the host gives both names one value, as Linux does, a second case label would not
		// compile, hence the guard.
		case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
		case EOPNOTSUPP:
#endif
			return B_NOT_SUPPORTED;
		case ENOMEM:
			return B_NO_MEMORY;
		case EINVAL:
		case ERANGE:
		case E2BIG:
			return B_BAD_VALUE;
		case EBADF:
			return B_FILE_ERROR;
		case EBUSY:
			return B_BUSY;
		case EINTR:
			return B_INTERRUPTED;
		case EAGAIN:
			return B_WOULD_BLOCK;
		case EIO:
			return B_IO_ERROR;
		default:
			return B_ERROR;
	}
}

std::string
join_path(const std::string& base, const char* leaf)
{
	if (leaf == nullptr || leaf[0] == '\0')
		return base;
	if (leaf[0] == '/' || base.empty())
		return leaf;
	if (base.back() == '/')
		return base + leaf;
	return base + "/" + leaf;
}

status_t
host_path(const char* path, std::string* out, bool mapPlatform)
{
	if (path == nullptr || path[0] == '\0' || out == nullptr)
		return B_BAD_VALUE;

	std::string mapped = mapPlatform ? map_platform_path(path) : std::string(path);
	if (mapped[0] != '/') {
		// With a null buffer getcwd allocates the string itself, so it is freed here once
		// join_path has copied it.
		char* cwd = getcwd(nullptr, 0);
		if (cwd == nullptr)
			return status_for_errno(errno);
		mapped = join_path(cwd, mapped.c_str());
		free(cwd);
	}

	std::vector<std::string> parts;
	size_t start = 0;
	// The <= allows one last pass with an empty part when the path ends in a slash; end + 1 then
	// passes the size and ends the loop.
	while (start <= mapped.size()) {
		size_t end = mapped.find('/', start);
		if (end == std::string::npos)
			end = mapped.size();
		std::string part = mapped.substr(start, end - start);
		// "/a/b/../c" folds to "/a/c". At the root there is nothing to drop, so "/../a" gives
		// "/a".
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}

	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	*out = result.empty() ? "/" : result;
	return B_OK;
}
