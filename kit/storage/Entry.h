#ifndef _ENTRY_H
#define _ENTRY_H

// A name in a directory, which may or may not exist yet, and a reference to one.

#include <Statable.h>
#include <StorageDefs.h>
#include <string>

class BDirectory;
class BPath;

struct entry_ref {
	entry_ref();
	entry_ref(dev_t device, ino_t directory, const char* name);
	entry_ref(const entry_ref& other);
	~entry_ref();

	status_t set_name(const char* name);

	bool operator==(const entry_ref& other) const;

	bool
	operator!=(const entry_ref& other) const
	{
		return !(*this == other);
	}

	entry_ref& operator=(const entry_ref& other);

	dev_t device;
	ino_t directory;
	char* name;

private:
	friend class BEntry;

	// The host cannot open a directory by its inode number, so a ref made by the kit also
	// keeps the directory's path; a ref built from numbers alone does not resolve.
	std::string fDirectoryPath;
};

class BEntry : public BStatable {
public:
	BEntry();
	// With `traverse`, a link stands for what it points to; a dangling link stays itself.
	BEntry(const char* path, bool traverse = false);
	BEntry(const BDirectory* directory, const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BEntry& other);
	virtual ~BEntry();

	BEntry& operator=(const BEntry& other);
	bool operator==(const BEntry& other) const;

	bool
	operator!=(const BEntry& other) const
	{
		return !(*this == other);
	}

	// B_OK when the entry's directory exists, whether or not the entry itself does.
	status_t InitCheck() const;
	bool Exists() const;

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const BDirectory* directory, const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();

	// Stats the entry itself: a link is reported as a link.
	virtual status_t GetStat(struct stat* info) const override;
	virtual status_t SetPermissions(mode_t permissions) override;

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetParent(BEntry* entry) const;
	status_t GetParent(BDirectory* directory) const;
	// `buffer` holds B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;

	// A relative path is taken from the entry's directory; an existing target is replaced only
	// with `clobber`, else the answer is B_FILE_EXISTS.
	status_t Rename(const char* path, bool clobber = false);
	status_t MoveTo(BDirectory* directory, const char* path = nullptr, bool clobber = false);
	// Removes a file, a link or an empty directory; the entry keeps its name, which no longer
	// exists.
	status_t Remove();

private:
	friend class BDirectory;

	status_t _SetToHost(std::string hostPath, bool traverse);
	std::string _DirectoryPath() const;
	status_t _MoveToHost(const std::string& target, bool clobber);

	std::string fPath;
	status_t fCStatus;
};

#endif // _ENTRY_H
