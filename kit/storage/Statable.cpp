/*
 * Answers questions about a node's kind, times and permissions from one GetStat call each, which
 * derived classes implement. The kind tests return false when GetStat fails; the getters return
 * its error and leave the output untouched.
 */
#include "Statable.h"

BStatable::~BStatable()
{
}

bool
BStatable::IsFile() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISREG(info.st_mode);
}

bool
BStatable::IsDirectory() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISDIR(info.st_mode);
}

bool
BStatable::IsSymLink() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISLNK(info.st_mode);
}

status_t
BStatable::GetModificationTime(time_t* time) const
{
	if (time == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	status_t status = GetStat(&info);
	if (status == B_OK)
		*time = info.st_mtime;
	return status;
}

status_t
BStatable::GetPermissions(mode_t* permissions) const
{
	if (permissions == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	status_t status = GetStat(&info);
	// Drops the file type bits: a regular file's 0100644 becomes 0644.
	if (status == B_OK)
		*permissions = info.st_mode & 07777;
	return status;
}
