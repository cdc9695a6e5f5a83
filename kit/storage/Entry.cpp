/*
 * Names a place in the file system without opening it: an entry is a host path plus a status, and
 * nothing need exist at that path. The SetTo overloads turn a path, a directory with a relative
 * path, or a ref into a host path; _SetToHost then checks the directory above it and settles fPath
 * and fCStatus together. Queries and moves refuse while fCStatus is not B_OK, and otherwise ask
 * the host afresh with the stored path. Rename and MoveTo each work out a target and share
 * _MoveToHost, which takes fPath along on success.
 */
#include "Entry.h"

#include "Directory.h"
#include "Path.h"
#include "StorageSupport.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

entry_ref::entry_ref() :
	device(-1),
	directory(-1),
	name(nullptr)
{
}

entry_ref::entry_ref(dev_t device, ino_t directory, const char* name) :
	device(device),
	directory(directory),
	name(nullptr)
{
	// set_name frees the old name first, which is why the initializer list has to null it.
	set_name(name);
}

entry_ref::entry_ref(const entry_ref& other) :
	device(other.device),
	directory(other.directory),
	name(nullptr),
	fDirectoryPath(other.fDirectoryPath)
{
	set_name(other.name);
}

entry_ref::~entry_ref()
{
	free(name);
}

// The ref owns its string: the old copy is freed and strdup makes a new one. A null argument
// leaves the ref unnamed with B_OK; when memory runs out the name is null as well, but the answer
// is B_NO_MEMORY.
status_t
entry_ref::set_name(const char* newName)
{
	free(name);
	name = nullptr;
	if (newName == nullptr)
		return B_OK;
	name = strdup(newName);
	return name != nullptr ? B_OK : B_NO_MEMORY;
}

bool
entry_ref::operator==(const entry_ref& other) const
{
	if (device != other.device || directory != other.directory)
		return false;
	// strcmp must not see null: two unnamed refs match, and an unnamed one differs from a named
	// one.
	if (name == nullptr || other.name == nullptr)
		return name == other.name;
	return strcmp(name, other.name) == 0;
}

entry_ref&
entry_ref::operator=(const entry_ref& other)
{
	// Without this check set_name would free the very string it is about to copy.
	if (this == &other)
		return *this;
	device = other.device;
	directory = other.directory;
	fDirectoryPath = other.fDirectoryPath;
	set_name(other.name);
	return *this;
}

BEntry::BEntry() :
	fCStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse) :
	fCStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const BDirectory* directory, const char* path, bool traverse) :
	fCStatus(B_NO_INIT)
{
	SetTo(directory, path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) :
	fCStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& other) :
	fPath(other.fPath),
	fCStatus(other.fCStatus)
{
}

BEntry::~BEntry()
{
}

BEntry&
BEntry::operator=(const BEntry& other)
{
	fPath = other.fPath;
	fCStatus = other.fCStatus;
	return *this;
}

// Compares path text, not inodes, so two hard links to one file are different entries. Unless both
// are B_OK, the status codes are compared instead, and two entries that failed alike are equal.
bool
BEntry::operator==(const BEntry& other) const
{
	if (fCStatus != B_OK || other.fCStatus != B_OK)
		return fCStatus == other.fCStatus;
	return fPath == other.fPath;
}

status_t
BEntry::InitCheck() const
{
	return fCStatus;
}

bool
BEntry::Exists() const
{
	struct stat info;
	// lstat does not follow a link at the end of the path, so a dangling link counts as existing.
	return fCStatus == B_OK && lstat(fPath.c_str(), &info) == 0;
}

status_t
BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	std::string hostPath;
	status_t status = host_path(path, &hostPath);
	if (status != B_OK)
		return fCStatus = status;
	return _SetToHost(hostPath, traverse);
}

status_t
BEntry::SetTo(const BDirectory* directory, const char* path, bool traverse)
{
	Unset();
	if (directory == nullptr)
		return fCStatus = B_BAD_VALUE;
	if (directory->InitCheck() != B_OK)
		return fCStatus = directory->InitCheck();
	// No path means the directory itself.
	if (path == nullptr || path[0] == '\0')
		return _SetToHost(directory->fPath, traverse);
	if (path[0] == '/')
		return SetTo(path, traverse);
	std::string hostPath;
	status_t status = host_path(join_path(directory->fPath, path).c_str(), &hostPath, false);
	if (status != B_OK)
		return fCStatus = status;
	return _SetToHost(hostPath, traverse);
}

status_t
BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	if (ref == nullptr || ref->name == nullptr || ref->name[0] == '\0')
		return fCStatus = B_BAD_VALUE;
	if (ref->fDirectoryPath.empty())
		return fCStatus = B_ENTRY_NOT_FOUND;
	// GetRef names the root "."; using the directory path alone turns such a ref back into "/".
	if (strcmp(ref->name, ".") == 0)
		return _SetToHost(ref->fDirectoryPath, traverse);
	return _SetToHost(join_path(ref->fDirectoryPath, ref->name), traverse);
}

void
BEntry::Unset()
{
	fPath.clear();
	fCStatus = B_NO_INIT;
}

// Final step of setting an entry; expects a path that is already a host path. On failure fPath is
// emptied and fCStatus keeps the reason.
status_t
BEntry::_SetToHost(std::string hostPath, bool traverse)
{
	if (traverse) {
		struct stat info;
		if (lstat(hostPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
			// A dangling link stays the link itself, so that it cannot end a directory walk.
			char resolved[PATH_MAX];
			if (realpath(hostPath.c_str(), resolved) != nullptr)
				hostPath = resolved;
		}
	}

	fPath = hostPath;
	// The root has no directory above it to check and no name to measure.
	if (fPath == "/")
		return fCStatus = B_OK;

	// The entry need not exist, but its directory must.
	struct stat parent;
	std::string directory = _DirectoryPath();
	if (stat(directory.c_str(), &parent) != 0) {
		fCStatus = status_for_errno(errno);
		fPath.clear();
		return fCStatus;
	}
	if (!S_ISDIR(parent.st_mode)) {
		fPath.clear();
		return fCStatus = B_NOT_A_DIRECTORY;
	}
	// Measures the bytes after the last slash. The name must leave room for the terminator in the
	// B_FILE_NAME_LENGTH buffer that GetName fills.
	if (strlen(fPath.c_str() + fPath.rfind('/') + 1) >= B_FILE_NAME_LENGTH) {
		fPath.clear();
		return fCStatus = B_NAME_TOO_LONG;
	}
	return fCStatus = B_OK;
}

// Cuts the path at its last slash: "/a/b" gives "/a" and "/a" gives "/". The root gives "/" again,
// which GetRef relies on.
std::string
BEntry::_DirectoryPath() const
{
	size_t slash = fPath.rfind('/');
	return slash == 0 ? std::string("/") : fPath.substr(0, slash);
}

status_t
BEntry::GetStat(struct stat* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	if (lstat(fPath.c_str(), info) != 0)
		return status_for_errno(errno);
	return B_OK;
}

status_t
BEntry::SetPermissions(mode_t permissions)
{
	if (fCStatus != B_OK)
		return fCStatus;
	// The mask drops the file type bits, so an st_mode can be passed as it is: 0100644 becomes
	// 0644. chmod follows a link, whereas GetStat reports the link itself.
	if (chmod(fPath.c_str(), permissions & 07777) != 0)
		return status_for_errno(errno);
	return B_OK;
}

status_t
BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;

	std::string directory = _DirectoryPath();
	struct stat info;
	if (stat(directory.c_str(), &info) != 0)
		return status_for_errno(errno);
	// These numbers belong to the directory, not to the entry, so a ref can be made for a name
	// that does not exist yet.
	ref->device = info.st_dev;
	ref->directory = info.st_ino;
	ref->fDirectoryPath = directory;
	// The root has no directory above it; "." stands for the directory itself.
	return ref->set_name(fPath == "/" ? "." : fPath.c_str() + fPath.rfind('/') + 1);
}

status_t
BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	// Already a host path: it must not be mapped a second time.
	path->fPath = fPath;
	path->fStatus = B_OK;
	return B_OK;
}

status_t
BEntry::GetParent(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	// The root is its own _DirectoryPath, so without this answer a walk upwards would never end.
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	entry->Unset();
	return entry->_SetToHost(_DirectoryPath(), false);
}

status_t
BEntry::GetParent(BDirectory* directory) const
{
	if (directory == nullptr)
		return B_BAD_VALUE;
	BEntry parent;
	status_t status = GetParent(&parent);
	if (status != B_OK)
		return status;
	return directory->SetTo(&parent);
}

status_t
BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	const char* name = fPath == "/" ? "/" : fPath.c_str() + fPath.rfind('/') + 1;
	snprintf(buffer, B_FILE_NAME_LENGTH, "%s", name);
	return B_OK;
}

status_t
BEntry::Rename(const char* path, bool clobber)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	std::string target;
	// A relative path is joined to a directory that is a host path already, hence the false, as in
	// SetTo.
	status_t status = path[0] == '/'
		? host_path(path, &target)
		: host_path(join_path(_DirectoryPath(), path).c_str(), &target, false);
	if (status != B_OK)
		return status;
	return _MoveToHost(target, clobber);
}

status_t
BEntry::MoveTo(BDirectory* directory, const char* path, bool clobber)
{
	if (directory == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	if (directory->InitCheck() != B_OK)
		return directory->InitCheck();
	// Without a path the entry keeps its own name: "/a/f" moved to the directory "/b" aims at
	// "/b/f".
	std::string leaf = path != nullptr ? std::string(path) : fPath.substr(fPath.rfind('/') + 1);
	std::string target;
	status_t status = leaf[0] == '/'
		? host_path(leaf.c_str(), &target)
		: host_path(join_path(directory->fPath, leaf.c_str()).c_str(), &target, false);
	if (status != B_OK)
		return status;
	return _MoveToHost(target, clobber);
}

// Changes fPath after the host has done the move, so a failed move leaves the entry on its old
// name.
status_t
BEntry::_MoveToHost(const std::string& target, bool clobber)
{
	// Moving onto itself counts as done; a rename with RENAME_NOREPLACE would report the entry's
	// own name as taken.
	if (target == fPath)
		return B_OK;
	int result = renameat2(
		AT_FDCWD, fPath.c_str(), AT_FDCWD, target.c_str(), clobber ? 0 : RENAME_NOREPLACE);
	if (result != 0 && !clobber && errno == EINVAL) {
		// A file system without RENAME_NOREPLACE: a hard link fails on an existing name.
		if (link(fPath.c_str(), target.c_str()) == 0) {
			// result is still the failure of renameat2, so unlink has to overwrite it for the move
			// to count as done.
			result = unlink(fPath.c_str());
		} else if (errno != EEXIST) {
			// Directories cannot be hard linked, and some file systems have no hard links at all.
			// A plain rename could replace an existing target, so the target is looked up first.
			struct stat info;
			if (lstat(target.c_str(), &info) == 0)
				errno = EEXIST;
			else
				result = rename(fPath.c_str(), target.c_str());
		}
	}
	if (result != 0)
		return status_for_errno(errno);
	fPath = target;
	return B_OK;
}

status_t
BEntry::Remove()
{
	if (fCStatus != B_OK)
		return fCStatus;
	struct stat info;
	if (lstat(fPath.c_str(), &info) != 0)
		return status_for_errno(errno);
	// The type comes from lstat, so a link to a directory is unlinked as a link. rmdir refuses a
	// directory that still has entries.
	int result = S_ISDIR(info.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
	if (result != 0)
		return status_for_errno(errno);
	return B_OK;
}
