/*
 * Joins a node of the file system to the positioned read and write interface, so one object is
 * both a node and a stream. Constructors hand their arguments to SetTo, and InitCheck tells
 * afterwards whether the file is open.
 */
#ifndef _FILE_H
#define _FILE_H

// A regular file open for reading and/or writing, with the open modes of StorageDefs.h.

#include <DataIO.h>
#include <Node.h>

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

private:
	friend class BDirectory;

	// Expects a resolved host path; the SetTo overloads end here.
	status_t _OpenHost(const std::string& hostPath, uint32 openMode);

	// The open mode as passed by the caller, or 0 while no file is open. IsReadable and IsWritable
	// test its access bits together with InitCheck.
	uint32 fMode;
};

#endif // _FILE_H
