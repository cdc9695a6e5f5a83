#ifndef _DIRECTORY_H
#define _DIRECTORY_H

// A directory held open: its entries, one by one, and new files and directories in it. Iteration
// skips "." and ".." and never follows links unless asked to.

#include <Node.h>
#include <dirent.h>

class BEntry;
class BFile;
struct entry_ref;

class BDirectory : public BNode {
public:
	BDirectory();
	BDirectory(const char* path);
	BDirectory(const entry_ref* ref);
	BDirectory(const BEntry* entry);
	BDirectory(const BDirectory* directory, const char* path);
	BDirectory(const BDirectory& other);
	virtual ~BDirectory();

	BDirectory& operator=(const BDirectory& other);

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* directory, const char* path);
	virtual void Unset() override;

	status_t GetEntry(BEntry* entry) const;
	bool IsRootDirectory() const;
	status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;

	// B_ENTRY_NOT_FOUND after the last entry.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	// Copies up to count entries, "." and ".." left out, into the buffer, one dirent each (its
	// d_reclen apart from the next); returns how many, 0 at the end, or an error. Cheaper than
	// an entry each where only the names are wanted.
	int32 GetNextDirents(dirent* buffer, size_t bufferSize, int32 count = INT32_MAX);
	status_t Rewind();
	// Counts without disturbing an iteration in progress.
	int32 CountEntries() const;

	// One level, relative to this directory unless absolute; B_FILE_EXISTS when the name is
	// taken.
	status_t CreateDirectory(const char* path, BDirectory* directory);
	// Opens the file read-write, creating it when missing; an existing file is opened as it is,
	// or refused with B_FILE_EXISTS when `failIfExists`.
	status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);

private:
	friend class BEntry;
	friend class BNode;

	status_t _OpenDirectory(const std::string& hostPath);
	status_t _NextName(std::string* name);

	DIR* fDir;
};

// Creates every missing directory of the path with the given permissions.
status_t create_directory(const char* path, mode_t mode);

#endif // _DIRECTORY_H
