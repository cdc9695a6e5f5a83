#ifndef _FILE_H
#define _FILE_H

// A regular file open for reading and/or writing, with the open modes of StorageDefs.h.
//
// A program may keep many files open for a long time (one per unread event), more than the
// process has descriptors. So at most open_file_limit() of them hold a descriptor at once: the
// least recently used one (to the nearest file opened) gives its descriptor back and opens its path
// again on its next call, at the same position. A file renamed or removed meanwhile is not found
// again (another file now at its path is never taken for it); its calls then fail. Descriptor-wise
// a copy is a file of its own.

#include <DataIO.h>
#include <Node.h>
#include <atomic>
#include <list>
#include <mutex>
#include <sys/types.h>

class BDirectory;
class BEntry;
struct entry_ref;

class BFile : public BNode, public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const BDirectory* directory, const char* path, uint32 openMode);
	BFile(const BFile& other);
	virtual ~BFile();

	BFile& operator=(const BFile& other);

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(const BDirectory* directory, const char* path, uint32 openMode);
	virtual void Unset() override;

	bool IsReadable() const;
	bool IsWritable() const;

	virtual ssize_t Read(void* buffer, size_t size) override;
	virtual ssize_t Write(const void* buffer, size_t size) override;
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	virtual off_t Seek(off_t position, uint32 seekMode) override;
	virtual off_t Position() const override;
	virtual status_t SetSize(off_t size) override;
	virtual status_t GetSize(off_t* size) const override;

protected:
	virtual int _AcquireDescriptor() const override;
	virtual void _ReleaseDescriptor() const override;

private:
	friend class BDirectory;
	friend struct BFileCache;

	status_t _OpenHost(const std::string& hostPath, uint32 openMode);
	void _Adopt() const;
	void _Park() const;
	int _Reopen() const;

	// The open mode as passed by the caller, or 0 while no file is open. IsReadable and IsWritable
	// test its access bits together with InitCheck.
	uint32 fMode;

	// Held for each call, and by whoever gives the descriptor back; recursive for calls made
	// inside calls. fUsers counts the calls under way, so a file in use is never closed.
	mutable std::recursive_mutex fUse;
	mutable int32 fUsers = 0;
	mutable bool fListed = false;
	mutable std::list<const BFile*>::iterator fListEntry;
	// When a call last used the descriptor, on the cache's clock.
	mutable std::atomic<uint64> fLastUse { 0 };
	// The cache's shard the file is listed in.
	mutable size_t fShard = 0;
	mutable bool fParked = false;
	mutable off_t fParkedAt = 0;
	int fReopenFlags = 0;
	dev_t fDevice = 0;
	ino_t fInode = 0;
};

namespace BPrivate {

// How many files hold a descriptor at once (64 unless set).
size_t open_file_limit();
void set_open_file_limit(size_t limit);
// Files holding a descriptor now.
size_t open_file_count();

} // namespace BPrivate

#endif // _FILE_H
