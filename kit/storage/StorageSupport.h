#ifndef _STORAGE_SUPPORT_H
#define _STORAGE_SUPPORT_H

// Helpers shared by the storage classes: the one place where the host's errno values become the
// platform's status codes, and the one way a caller's path becomes a host path.

#include <SupportDefs.h>
#include <string>

status_t status_for_errno(int error);

// Maps a platform path (unless it is known to be a host path already), makes it absolute against
// the working directory and folds "//", "." and ".." lexically. Null or empty paths give
// B_BAD_VALUE.
status_t host_path(const char* path, std::string* out, bool mapPlatform = true);

// `base` joined with a relative `leaf`; an absolute leaf stands alone.
std::string join_path(const std::string& base, const char* leaf);

#endif // _STORAGE_SUPPORT_H
