/*
 * Builds and takes apart absolute host paths held as a string with a status. The constructors and
 * SetTo forms meet in host_path or in BEntry::GetPath, and the directory form first obtains the
 * directory's own path and then uses the string form. SetTo clears the object before it starts, so
 * a failure leaves it unset with the error as status, whereas Append changes nothing unless it
 * succeeds. Path() and Leaf() return pointers into the stored string, which hold only until the
 * object changes or is destroyed.
 */
#include "Path.h"

#include "Directory.h"
#include "Entry.h"
#include "StorageSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Resolves links in what exists of the path; a missing leaf is kept as it stands.
status_t
resolve_links(std::string* path)
{
	char resolved[PATH_MAX];
	if (realpath(path->c_str(), resolved) != nullptr) {
		*path = resolved;
		return B_OK;
	}
	// Only a missing component is tolerated; errors such as a refused permission or a link loop
	// are returned.
	if (errno != ENOENT)
		return status_for_errno(errno);

	// The parent must exist. If "/a/link" points to "/b" and "new" is missing, "/a/link/new"
	// becomes "/b/new". A slash at position 0 means the parent is the root, which substr would
	// turn into an empty string.
	size_t slash = path->rfind('/');
	std::string parent = slash == 0 ? "/" : path->substr(0, slash);
	if (realpath(parent.c_str(), resolved) == nullptr)
		return status_for_errno(errno);
	*path = join_path(resolved, path->c_str() + slash + 1);
	return B_OK;
}

} // namespace

BPath::BPath() :
	fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize) :
	fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BDirectory* directory, const char* leaf, bool normalize) :
	fStatus(B_NO_INIT)
{
	SetTo(directory, leaf, normalize);
}

BPath::BPath(const BEntry* entry) :
	fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const entry_ref* ref) :
	fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BPath& other) :
	fPath(other.fPath),
	fStatus(other.fStatus)
{
}

BPath::~BPath()
{
}

BPath&
BPath::operator=(const BPath& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	return *this;
}

BPath&
BPath::operator=(const char* path)
{
	SetTo(path);
	return *this;
}

bool
BPath::operator==(const BPath& other) const
{
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus == other.fStatus;
	return fPath == other.fPath;
}

// A null pointer equals an uninitialised path. The text is compared as given, without mapping or
// folding it first.
bool
BPath::operator==(const char* path) const
{
	if (fStatus != B_OK || path == nullptr)
		return fStatus != B_OK && path == nullptr;
	return fPath == path;
}

status_t
BPath::InitCheck() const
{
	return fStatus;
}

status_t
BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	// The leaf must be relative, because an absolute one would not name anything below path.
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;

	std::string result;
	status_t status = host_path(path, &result);
	if (status == B_OK && leaf != nullptr && leaf[0] != '\0')
		status = host_path(join_path(result, leaf).c_str(), &result, false);
	// Links are resolved last, on the joined path, so those in the leaf are followed too.
	if (status == B_OK && normalize)
		status = resolve_links(&result);
	if (status != B_OK)
		return fStatus = status;

	fPath = result;
	return fStatus = B_OK;
}

status_t
BPath::SetTo(const BDirectory* directory, const char* leaf, bool normalize)
{
	Unset();
	if (directory == nullptr)
		return fStatus = B_BAD_VALUE;
	BEntry entry;
	status_t status = directory->GetEntry(&entry);
	if (status != B_OK)
		return fStatus = status;
	BPath directoryPath;
	status = entry.GetPath(&directoryPath);
	if (status != B_OK)
		return fStatus = status;
	return SetTo(directoryPath.Path(), leaf, normalize);
}

status_t
BPath::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr)
		return fStatus = B_BAD_VALUE;
	return fStatus = entry->GetPath(this);
}

status_t
BPath::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == nullptr)
		return fStatus = B_BAD_VALUE;
	BEntry entry(ref);
	return SetTo(&entry);
}

void
BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t
BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return B_BAD_VALUE;
	if (path == nullptr || path[0] == '\0')
		return B_OK;
	if (path[0] == '/')
		return B_BAD_VALUE;
	// Working on a local copy keeps the old path and its B_OK status when resolution fails.
	std::string result;
	status_t status = host_path(join_path(fPath, path).c_str(), &result, false);
	if (status == B_OK && normalize)
		status = resolve_links(&result);
	if (status != B_OK)
		return status;
	fPath = result;
	return B_OK;
}

const char*
BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char*
BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// The root has no leaf and gives an empty string, while an unset path gives null.
	if (fPath == "/")
		return "";
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t
BPath::GetParent(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fPath == "/") {
		path->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	size_t slash = fPath.rfind('/');
	// "/a/b" gives "/a", and "/a", whose only slash is at 0, gives "/". The object may be passed
	// as its own result, since the parent is computed before it is assigned.
	path->fPath = slash == 0 ? "/" : fPath.substr(0, slash);
	path->fStatus = B_OK;
	return B_OK;
}
