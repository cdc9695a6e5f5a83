/*
 * Opens files on the host and moves bytes through the inherited descriptor fFd. The SetTo
 * overloads resolve their argument to a host path, and _OpenHost translates the open mode, opens
 * the path and records the mode in fMode. Reads and writes go through transfer_all, which turns
 * the host's partial transfers into whole ones. The I/O calls answer B_FILE_ERROR while InitCheck
 * is not B_OK.
 */
#include "File.h"

#include "Directory.h"
#include "Entry.h"
#include "StorageSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The access bits hold one value rather than separate flags, so they are masked out and compared
// whole; any value besides write-only and read-write opens read-only.
int
host_open_flags(uint32 openMode)
{
	int flags;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_WRITE_ONLY:
			flags = O_WRONLY;
			break;
		case B_READ_WRITE:
			flags = O_RDWR;
			break;
		default:
			flags = O_RDONLY;
			break;
	}
	if ((openMode & B_CREATE_FILE) != 0) {
		flags |= O_CREAT;
		// Exclusive only means something together with creation.
		if ((openMode & B_FAIL_IF_EXISTS) != 0)
			flags |= O_EXCL;
	}
	if ((openMode & B_ERASE_FILE) != 0)
		flags |= O_TRUNC;
	if ((openMode & B_OPEN_AT_END) != 0)
		flags |= O_APPEND;
	return flags;
}

// Repeats one read or write step until `size` bytes are done, an error comes, or a read meets
// the end. Once bytes have moved their count is returned rather than a later error.
template <typename Step>
ssize_t
transfer_all(size_t size, bool endsOnZero, Step step)
{
	// The step gets the count done so far and asks for the rest: if 60 of 100 bytes come first, it
	// next asks for 40 at offset 60. With size 0 it is not called at all and the result is 0.
	size_t done = 0;
	while (done < size) {
		ssize_t count = step(done);
		if (count < 0) {
			// A signal arrived before anything was moved; the same step is tried again.
			if (errno == EINTR)
				continue;
			return done > 0 ? ssize_t(done) : status_for_errno(errno);
		}
		if (count == 0 && endsOnZero)
			break;
		done += size_t(count);
	}
	return ssize_t(done);
}

} // namespace

BFile::BFile() :
	fMode(0)
{
}

BFile::BFile(const char* path, uint32 openMode) :
	fMode(0)
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) :
	fMode(0)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) :
	fMode(0)
{
	SetTo(entry, openMode);
}

BFile::BFile(const BDirectory* directory, const char* path, uint32 openMode) :
	fMode(0)
{
	SetTo(directory, path, openMode);
}

// BPositionIO is started afresh; what a copy takes over is the node and the mode.
BFile::BFile(const BFile& other) :
	BNode(other),
	BPositionIO(),
	fMode(other.fMode)
{
}

BFile::~BFile()
{
}

BFile&
BFile::operator=(const BFile& other)
{
	if (this != &other) {
		BNode::operator=(other);
		// The node's assignment can fail, and then the mode of the other file must not be kept for
		// a file that is not open.
		fMode = InitCheck() == B_OK ? other.fMode : 0;
	}
	return *this;
}

// The path is resolved into a local string before _OpenHost unsets the current file. The other
// overloads do the same, differing in how they find the path.
status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	std::string hostPath;
	status_t status = host_path(path, &hostPath);
	return _SetToResolved(status, [&] { return _OpenHost(hostPath, openMode); });
}

status_t
BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	std::string hostPath;
	status_t status = _HostPath(ref, &hostPath);
	return _SetToResolved(status, [&] { return _OpenHost(hostPath, openMode); });
}

status_t
BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	std::string hostPath;
	status_t status = _HostPath(entry, &hostPath);
	return _SetToResolved(status, [&] { return _OpenHost(hostPath, openMode); });
}

status_t
BFile::SetTo(const BDirectory* directory, const char* path, uint32 openMode)
{
	std::string hostPath;
	status_t status = _HostPath(directory, path, &hostPath);
	return _SetToResolved(status, [&] { return _OpenHost(hostPath, openMode); });
}

void
BFile::Unset()
{
	fMode = 0;
	BNode::Unset();
}

// Drops the current file first, so a failed open leaves fMode at 0. On success the whole open mode
// is kept, not just its access bits.
status_t
BFile::_OpenHost(const std::string& hostPath, uint32 openMode)
{
	Unset();
	status_t status = _Open(hostPath, host_open_flags(openMode), false);
	if (status == B_OK)
		fMode = openMode;
	return status;
}

bool
BFile::IsReadable() const
{
	// Testing for "not write-only" agrees with host_open_flags, where unknown access values open
	// read-only.
	return InitCheck() == B_OK && (fMode & B_ACCESS_MODE_MASK) != B_WRITE_ONLY;
}

bool
BFile::IsWritable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return InitCheck() == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

// Starts at the descriptor's own position and advances it. A short count means the end was met or
// an error came after some bytes; 0 for a nonzero size means the end.
ssize_t
BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	char* bytes = static_cast<char*>(buffer);
	return transfer_all(
		size, true, [&](size_t done) { return read(fFd, bytes + done, size - done); });
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	const char* bytes = static_cast<const char*>(buffer);
	return transfer_all(
		size, false, [&](size_t done) { return write(fFd, bytes + done, size - done); });
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	char* bytes = static_cast<char*>(buffer);
	// pread leaves the file position alone, so each step must add what is done: ReadAt(100,
	// buffer, 50) that gets 20 bytes goes on with 30 at 120.
	return transfer_all(size, true,
		[&](size_t done) { return pread(fFd, bytes + done, size - done, position + off_t(done)); });
}

ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	const char* bytes = static_cast<const char*>(buffer);
	return transfer_all(size, false, [&](size_t done) {
		return pwrite(fFd, bytes + done, size - done, position + off_t(done));
	});
}

off_t
BFile::Seek(off_t position, uint32 seekMode)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	// seekMode reaches lseek unchanged, so its values must equal the host's SEEK_SET, SEEK_CUR and
	// SEEK_END.
	off_t result = lseek(fFd, position, int(seekMode));
	return result < 0 ? off_t(status_for_errno(errno)) : result;
}

off_t
BFile::Position() const
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	// Seeking by 0 from the current position reports the offset without moving it.
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result < 0 ? off_t(status_for_errno(errno)) : result;
}

status_t
BFile::SetSize(off_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	if (size < 0)
		return B_BAD_VALUE;
	// Growing the file fills the new part with zero bytes; the file position stays where it was,
	// even beyond a new, smaller end.
	if (ftruncate(fFd, size) != 0)
		return status_for_errno(errno);
	return B_OK;
}

status_t
BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	// On failure the caller's size is left untouched.
	status_t status = GetStat(&info);
	if (status == B_OK)
		*size = info.st_size;
	return status;
}
