#include "File.h"

#include "Directory.h"
#include "Entry.h"
#include "StorageSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The files holding a descriptor, in shards each with its own lock: a file is listed in the shard
// of the thread that opened it, so threads reading files of their own side by side do not wait on
// each other. Each call stamps its file with the cache's clock, which moves on whenever a file
// takes a descriptor; a call on a file already listed takes no lock and writes nothing shared, and
// the least recently used file is found by its stamp only when a descriptor must be given back.
struct BFileCache {
	struct alignas(64) Shard {
		std::mutex lock;
		std::list<const BFile*> open;
	};

	static const size_t kShards = 16;
	static Shard sShards[kShards];
	// Each on a cache line of its own: the clock is read by every call, the count written by
	// every opening and closing.
	alignas(64) static std::atomic<size_t> sCount;
	alignas(64) static std::atomic<size_t> sLimit;
	alignas(64) static std::atomic<uint64> sClock;
	alignas(64) static std::atomic<size_t> sNextShard;

	static size_t
	ThreadShard()
	{
		thread_local size_t shard = sNextShard.fetch_add(1, std::memory_order_relaxed) % kShards;
		return shard;
	}

	static uint64
	Now()
	{
		return sClock.load(std::memory_order_relaxed);
	}

	static bool
	Full(size_t room)
	{
		return sCount.load(std::memory_order_relaxed) + room > sLimit.load();
	}

	// With the file's fUse held: it holds a descriptor now.
	static void
	List(const BFile* file)
	{
		size_t index = ThreadShard();
		{
			Shard& shard = sShards[index];
			std::lock_guard<std::mutex> guard(shard.lock);
			file->fLastUse.store(
				sClock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
			shard.open.push_front(file);
			file->fListEntry = shard.open.begin();
			file->fShard = index;
			file->fListed = true;
		}
		sCount.fetch_add(1, std::memory_order_relaxed);
		if (Full(0))
			MakeRoom(file, 0);
	}

	// With the file's fUse held, and the file listed.
	static void
	Unlist(const BFile* file)
	{
		Shard& shard = sShards[file->fShard];
		std::lock_guard<std::mutex> guard(shard.lock);
		shard.open.erase(file->fListEntry);
		file->fListed = false;
		sCount.fetch_sub(1, std::memory_order_relaxed);
	}

	// Gives back descriptors of idle files, least recently used first (to the nearest file
	// that took a descriptor), until `room` more fit under the limit; a file in use (its lock
	// taken or calls under way) is passed over. Called with no shard's lock held.
	static void
	MakeRoom(const BFile* keep, size_t room)
	{
		std::vector<const BFile*> passed;
		while (Full(room)) {
			const BFile* oldest = nullptr;
			size_t oldestShard = 0;
			uint64 oldestUse = 0;
			for (size_t index = 0; index < kShards; index++) {
				Shard& shard = sShards[index];
				std::lock_guard<std::mutex> guard(shard.lock);
				for (const BFile* file : shard.open) {
					if (file == keep
						|| std::find(passed.begin(), passed.end(), file) != passed.end())
						continue;
					uint64 use = file->fLastUse.load(std::memory_order_relaxed);
					if (oldest == nullptr || use < oldestUse) {
						oldest = file;
						oldestShard = index;
						oldestUse = use;
					}
				}
			}
			if (oldest == nullptr)
				return;
			Shard& shard = sShards[oldestShard];
			std::lock_guard<std::mutex> guard(shard.lock);
			// Still listed, so still alive: a file leaves its shard, under the shard's lock,
			// before it goes.
			if (std::find(shard.open.begin(), shard.open.end(), oldest) == shard.open.end())
				continue;
			if (!oldest->fUse.try_lock()) {
				passed.push_back(oldest);
				continue;
			}
			if (oldest->fUsers == 0) {
				shard.open.erase(oldest->fListEntry);
				oldest->fListed = false;
				sCount.fetch_sub(1, std::memory_order_relaxed);
				oldest->_Park();
			} else
				passed.push_back(oldest);
			oldest->fUse.unlock();
		}
	}
};

BFileCache::Shard BFileCache::sShards[BFileCache::kShards];
alignas(64) std::atomic<size_t> BFileCache::sCount { 0 };
alignas(64) std::atomic<size_t> BFileCache::sLimit { 64 };
alignas(64) std::atomic<uint64> BFileCache::sClock { 0 };
alignas(64) std::atomic<size_t> BFileCache::sNextShard { 0 };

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

BFile::BFile(const BFile& other) :
	BFile()
{
	*this = other;
}

BFile::~BFile()
{
	Unset();
}

BFile&
BFile::operator=(const BFile& other)
{
	if (this != &other) {
		std::lock_guard<std::recursive_mutex> guard(fUse);
		BNode::operator=(other);
		fMode = InitCheck() == B_OK ? other.fMode : 0;
		fReopenFlags = other.fReopenFlags;
		fDevice = other.fDevice;
		fInode = other.fInode;
		if (fFd >= 0)
			_Adopt();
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
	std::lock_guard<std::recursive_mutex> guard(fUse);
	if (fListed)
		BFileCache::Unlist(this);
	fParked = false;
	fMode = 0;
	BNode::Unset();
}

status_t
BFile::_OpenHost(const std::string& hostPath, uint32 openMode)
{
	std::lock_guard<std::recursive_mutex> guard(fUse);
	Unset();
	if (BFileCache::Full(1))
		BFileCache::MakeRoom(this, 1);
	int flags = host_open_flags(openMode);
	// The one look at the opened file: not a directory, and which file it is.
	struct stat info;
	status_t status = _Open(hostPath, flags, false, 0666, &info);
	if (status != B_OK)
		return status;
	fMode = openMode;
	// Opened again as it is now: never created, emptied or required to be new a second time.
	fReopenFlags = flags & ~(O_CREAT | O_EXCL | O_TRUNC);
	fDevice = info.st_dev;
	fInode = info.st_ino;
	_Adopt();
	return B_OK;
}

void
BFile::_Adopt() const
{
	// Called with fUse held: this file is the most recently used one. Every change of fListed
	// holds fUse, so reading it here needs no other lock.
	if (fListed) {
		fLastUse.store(BFileCache::Now(), std::memory_order_relaxed);
		return;
	}
	BFileCache::List(this);
}

void
BFile::_Park() const
{
	// fUse is held and nobody is inside a call.
	if (fFd < 0)
		return;
	off_t position = lseek(fFd, 0, SEEK_CUR);
	fParkedAt = position < 0 ? 0 : position;
	close(fFd);
	const_cast<BFile*>(this)->fFd = -1;
	fParked = true;
}

int
BFile::_Reopen() const
{
	if (BFileCache::Full(1))
		BFileCache::MakeRoom(this, 1);
	int fd = open(fPath.c_str(), fReopenFlags | O_CLOEXEC);
	if (fd < 0)
		return -1;
	struct stat info;
	if (fstat(fd, &info) != 0 || info.st_dev != fDevice || info.st_ino != fInode) {
		// Another file at the old path, not this one.
		close(fd);
		errno = ENOENT;
		return -1;
	}
	if ((fReopenFlags & O_APPEND) == 0)
		lseek(fd, fParkedAt, SEEK_SET);
	const_cast<BFile*>(this)->fFd = fd;
	fParked = false;
	return fd;
}

int
BFile::_AcquireDescriptor() const
{
	fUse.lock();
	fUsers++;
	if (fParked && _Reopen() < 0)
		return -1;
	if (fFd >= 0)
		_Adopt();
	return fFd;
}

void
BFile::_ReleaseDescriptor() const
{
	fUsers--;
	fUse.unlock();
}

size_t
BPrivate::open_file_limit()
{
	return BFileCache::sLimit.load();
}

void
BPrivate::set_open_file_limit(size_t limit)
{
	BFileCache::sLimit = limit < 1 ? 1 : limit;
	BFileCache::MakeRoom(nullptr, 0);
}

size_t
BPrivate::open_file_count()
{
	return BFileCache::sCount.load();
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

ssize_t
BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	char* bytes = static_cast<char*>(buffer);
	_DescriptorUse use(this);
	return transfer_all(
		size, true, [&](size_t done) { return read(use.Fd(), bytes + done, size - done); });
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	const char* bytes = static_cast<const char*>(buffer);
	_DescriptorUse use(this);
	return transfer_all(
		size, false, [&](size_t done) { return write(use.Fd(), bytes + done, size - done); });
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	char* bytes = static_cast<char*>(buffer);
	_DescriptorUse use(this);
	return transfer_all(size, true, [&](size_t done) {
		return pread(use.Fd(), bytes + done, size - done, position + off_t(done));
	});
}

ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	const char* bytes = static_cast<const char*>(buffer);
	_DescriptorUse use(this);
	return transfer_all(size, false, [&](size_t done) {
		return pwrite(use.Fd(), bytes + done, size - done, position + off_t(done));
	});
}

off_t
BFile::Seek(off_t position, uint32 seekMode)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	_DescriptorUse use(this);
	off_t result = lseek(use.Fd(), position, int(seekMode));
	return result < 0 ? off_t(status_for_errno(errno)) : result;
}

off_t
BFile::Position() const
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	_DescriptorUse use(this);
	off_t result = lseek(use.Fd(), 0, SEEK_CUR);
	return result < 0 ? off_t(status_for_errno(errno)) : result;
}

status_t
BFile::SetSize(off_t size)
{
	if (InitCheck() != B_OK)
		return B_FILE_ERROR;
	if (size < 0)
		return B_BAD_VALUE;
	_DescriptorUse use(this);
	if (ftruncate(use.Fd(), size) != 0)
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
