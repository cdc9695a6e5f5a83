/*
 * Opens a directory as a node, walks its entries and creates files and directories beneath it. The
 * SetTo variants turn their argument into a host path, which _OpenDirectory opens. Reading uses a
 * separate stream, fDir, opened on the first read; GetNextEntry, GetNextRef and GetNextDirents
 * share it, so each continues where the last one stopped, until Rewind. create_directory stands
 * apart and works on a path alone.
 */
#include "Directory.h"

#include "Entry.h"
#include "File.h"
#include "StorageSupport.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool
is_dot_name(const char* name)
{
	return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

} // namespace

BDirectory::BDirectory() :
	fDir(nullptr)
{
}

BDirectory::BDirectory(const char* path) :
	fDir(nullptr)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref) :
	fDir(nullptr)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry) :
	fDir(nullptr)
{
	SetTo(entry);
}

BDirectory::BDirectory(const BDirectory* directory, const char* path) :
	fDir(nullptr)
{
	SetTo(directory, path);
}

// fDir has to be null before the assignment, since operator= calls Unset, which closes a non-null
// stream.
BDirectory::BDirectory(const BDirectory& other) :
	BNode(),
	fDir(nullptr)
{
	*this = other;
}

BDirectory::~BDirectory()
{
	Unset();
}

// Opens the other's path again instead of sharing its stream, so the copy reads from the first
// entry whatever position the other has reached.
BDirectory&
BDirectory::operator=(const BDirectory& other)
{
	if (this == &other)
		return *this;
	Unset();
	if (other.InitCheck() == B_OK)
		_OpenDirectory(other.fPath);
	else
		fCStatus = other.fCStatus;
	return *this;
}

status_t
BDirectory::SetTo(const char* path)
{
	std::string hostPath;
	status_t status = host_path(path, &hostPath);
	return _SetToResolved(status, [&] { return _OpenDirectory(hostPath); });
}

status_t
BDirectory::SetTo(const entry_ref* ref)
{
	std::string hostPath;
	status_t status = _HostPath(ref, &hostPath);
	return _SetToResolved(status, [&] { return _OpenDirectory(hostPath); });
}

status_t
BDirectory::SetTo(const BEntry* entry)
{
	std::string hostPath;
	status_t status = _HostPath(entry, &hostPath);
	return _SetToResolved(status, [&] { return _OpenDirectory(hostPath); });
}

status_t
BDirectory::SetTo(const BDirectory* directory, const char* path)
{
	// The directory may be this one: take its path before closing it.
	std::string hostPath;
	status_t status = _HostPath(directory, path, &hostPath);
	return _SetToResolved(status, [&] { return _OpenDirectory(hostPath); });
}

void
BDirectory::Unset()
{
	if (fDir != nullptr)
		closedir(fDir);
	// Cleared so that a second Unset does not close the stream twice, and so that the next read
	// opens a new one.
	fDir = nullptr;
	BNode::Unset();
}

status_t
BDirectory::_OpenDirectory(const std::string& hostPath)
{
	return _Open(hostPath, O_RDONLY | O_DIRECTORY, true);
}

status_t
BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	return entry->_SetToHost(fPath, false);
}

bool
BDirectory::IsRootDirectory() const
{
	return fCStatus == B_OK && fPath == "/";
}

status_t
BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
	if (path == nullptr || entry == nullptr)
		return B_BAD_VALUE;
	status_t status = entry->SetTo(this, path, traverse);
	if (status != B_OK)
		return status;
	// Setting the entry can succeed for a name that is not there, so existence is checked
	// separately.
	if (!entry->Exists()) {
		entry->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	return B_OK;
}

status_t
BDirectory::_NextName(std::string* name)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (fDir == nullptr) {
		// The stream gets a descriptor of its own, so closing it leaves the node's open.
		int fd = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0)
			return status_for_errno(errno);
		fDir = fdopendir(fd);
		if (fDir == nullptr) {
			// close may change errno, so the cause is saved first. After a successful fdopendir
			// the stream owns fd, and closedir closes it.
			int error = errno;
			close(fd);
			return status_for_errno(error);
		}
	}
	for (;;) {
		// readdir returns null both at the end and on failure; only errno, cleared beforehand,
		// tells them apart.
		errno = 0;
		struct dirent* next = readdir(fDir);
		if (next == nullptr)
			return errno != 0 ? status_for_errno(errno) : B_ENTRY_NOT_FOUND;
		if (!is_dot_name(next->d_name)) {
			*name = next->d_name;
			return B_OK;
		}
	}
}

status_t
BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	std::string name;
	status_t status = _NextName(&name);
	if (status != B_OK) {
		entry->Unset();
		return status;
	}
	return entry->_SetToHost(join_path(fPath, name.c_str()), traverse);
}

int32
BDirectory::GetNextDirents(dirent* buffer, size_t bufferSize, int32 count)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	if (fDir == nullptr) {
		std::string ignored;
		// Opens the stream; the first name is read again below.
		status_t status = _NextName(&ignored);
		if (status == B_ENTRY_NOT_FOUND)
			return 0;
		if (status != B_OK)
			return status;
		rewinddir(fDir);
	}
	char* next = reinterpret_cast<char*>(buffer);
	size_t left = bufferSize;
	int32 copied = 0;
	while (copied < count) {
		// Remembered before the read so that a record that does not fit can be put back.
		long position = telldir(fDir);
		errno = 0;
		struct dirent* entry = readdir(fDir);
		if (entry == nullptr) {
			if (errno != 0 && copied == 0)
				return status_for_errno(errno);
			break;
		}
		if (is_dot_name(entry->d_name))
			continue;
		// Whole records, aligned as the system lays them out.
		size_t length = offsetof(struct dirent, d_name) + strlen(entry->d_name) + 1;
		// Rounds up so the next record starts aligned: with d_name at offset 19 and alignment 8,
		// "notes.txt" needs 19 + 9 + 1 = 29 bytes and takes 32.
		length = (length + alignof(struct dirent) - 1) & ~(alignof(struct dirent) - 1);
		if (length > left) {
			// Not taken: the next call starts with it.
			seekdir(fDir, position);
			// Not even one record fits. Returning 0 would look like the end of the directory.
			if (copied == 0)
				return B_BAD_VALUE;
			break;
		}
		memcpy(next, entry, offsetof(struct dirent, d_name));
		strcpy(next + offsetof(struct dirent, d_name), entry->d_name);
		// The system's own length may differ from the space used here; callers step to the next
		// record by this one.
		reinterpret_cast<struct dirent*>(next)->d_reclen = static_cast<unsigned short>(length);
		next += length;
		left -= length;
		copied++;
	}
	return copied;
}

status_t
BDirectory::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	BEntry entry;
	status_t status = GetNextEntry(&entry, false);
	if (status != B_OK)
		return status;
	return entry.GetRef(ref);
}

status_t
BDirectory::Rewind()
{
	if (fCStatus != B_OK)
		return fCStatus;
	// Without a stream there is nothing to rewind, as the next read opens one at the first entry.
	if (fDir != nullptr)
		rewinddir(fDir);
	return B_OK;
}

int32
BDirectory::CountEntries() const
{
	if (fCStatus != B_OK)
		return fCStatus;
	// Opening "." anew gives a separate read position, which a dup of fFd would not, so counting
	// does not disturb a walk in progress.
	int fd = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return status_for_errno(errno);
	DIR* stream = fdopendir(fd);
	if (stream == nullptr) {
		int error = errno;
		close(fd);
		return status_for_errno(error);
	}
	int32 count = 0;
	while (struct dirent* next = readdir(stream)) {
		if (!is_dot_name(next->d_name))
			count++;
	}
	closedir(stream);
	return count;
}

status_t
BDirectory::CreateDirectory(const char* path, BDirectory* directory)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string hostPath;
	status_t status = _HostPath(this, path, &hostPath);
	if (status != B_OK)
		return status;
	if (mkdir(hostPath.c_str(), 0777) != 0)
		return status_for_errno(errno);
	if (directory != nullptr)
		return directory->SetTo(hostPath.c_str());
	return B_OK;
}

status_t
BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string hostPath;
	status_t status = _HostPath(this, path, &hostPath);
	if (status != B_OK)
		return status;
	uint32 openMode = B_READ_WRITE | B_CREATE_FILE | (failIfExists ? B_FAIL_IF_EXISTS : 0);
	// Stands in when the caller passes no file, so the file on disk is still created.
	BFile scratch;
	BFile* target = file != nullptr ? file : &scratch;
	status = target->_OpenHost(hostPath, openMode);
	if (status != B_OK)
		target->Unset();
	return status;
}

// Creates missing parents too. Each pass cuts the path at the next slash: /a/b gives /a, then,
// with no slash left, the whole of /a/b, which ends the loop. Directories made before a failure
// stay.
status_t
create_directory(const char* path, mode_t mode)
{
	std::string hostPath;
	status_t status = host_path(path, &hostPath);
	if (status != B_OK)
		return status;

	size_t position = 0;
	while (position != std::string::npos) {
		position = hostPath.find('/', position + 1);
		std::string partial = hostPath.substr(0, position);
		if (mkdir(partial.c_str(), mode) == 0)
			continue;
		// An existing component is accepted if it is a directory; stat follows links, so a link to
		// one counts as well.
		if (errno != EEXIST)
			return status_for_errno(errno);
		struct stat info;
		if (stat(partial.c_str(), &info) != 0)
			return status_for_errno(errno);
		if (!S_ISDIR(info.st_mode))
			return B_NOT_A_DIRECTORY;
	}
	return B_OK;
}
