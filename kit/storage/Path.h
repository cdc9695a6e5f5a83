#ifndef _PATH_H
#define _PATH_H

// An absolute path on the host. Platform paths are mapped (see FindDirectory.h), relative ones
// are taken from the working directory, and "." and ".." are folded away.

#include <StorageDefs.h>
#include <string>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* directory, const char* leaf, bool normalize = false);
	BPath(const BEntry* entry);
	BPath(const entry_ref* ref);
	BPath(const BPath& other);
	~BPath();

	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);
	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;

	bool
	operator!=(const BPath& other) const
	{
		return !(*this == other);
	}

	status_t InitCheck() const;

	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* directory, const char* leaf, bool normalize = false);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const entry_ref* ref);
	void Unset();

	status_t Append(const char* path, bool normalize = false);

	const char* Path() const;
	const char* Leaf() const;
	status_t GetParent(BPath* path) const;

private:
	friend class BEntry;

	std::string fPath;
	status_t fStatus;
};

#endif // _PATH_H
