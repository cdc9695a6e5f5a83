/*
 * Opens a file system node by descriptor and stores typed attributes on it as host extended
 * attributes. The SetTo forms first resolve their argument to a host path, then close the old node
 * and open the new one; the outcome stays in fCStatus, which the later calls check before touching
 * the descriptor. Those calls borrow the descriptor through _DescriptorUse, so a subclass can
 * supply it on demand. Attribute calls share one value layout, four type bytes and then the data.
 * Listing works on a snapshot of names that lasts until RewindAttrs or Unset.
 */
#include "Node.h"

#include "Directory.h"
#include "Entry.h"
#include "Path.h"
#include "StorageSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char kUserPrefix[] = "user.";
const char kTypeAttribute[] = "BEOS:TYPE";
const char kMimeMirror[] = "user.mime_type";
// Bytes the type code takes at the front of a stored value; data offsets given by callers start
// after them.
const size_t kTypeSize = 4;
// Values up to this size are read in one call, without asking the host for the size first.
const size_t kQuickReadSize = 4096;
// The host's limit on an extended attribute's name, prefix included.
const size_t kHostNameMax = 255;

// The prefix counts toward the limit: with its 5 characters, a name of 250 passes and one of 251
// gives B_NAME_TOO_LONG.
status_t
host_attribute_name(const char* name, std::string* out)
{
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	*out = kUserPrefix;
	*out += name;
	if (out->size() > kHostNameMax)
		return B_NAME_TOO_LONG;
	return B_OK;
}

// Shifts rather than copying memory, so the stored order does not depend on the machine:
// 0x43535452 is written as 43 53 54 52.
void
put_type(char* destination, type_code type)
{
	destination[0] = char(type >> 24);
	destination[1] = char(type >> 16);
	destination[2] = char(type >> 8);
	destination[3] = char(type);
}

type_code
get_type(const char* source)
{
	// Read as unsigned: a byte of 0x80 or more in a signed char would turn negative and spill ones
	// into the higher bytes.
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source);
	return (type_code(bytes[0]) << 24) | (type_code(bytes[1]) << 16) | (type_code(bytes[2]) << 8)
		| type_code(bytes[3]);
}

} // namespace

// The other constructors delegate here first, because SetTo begins with Unset, which closes fFd
// unless it is negative.
BNode::BNode() :
	fFd(-1),
	fCStatus(B_NO_INIT),
	fNextAttr(0),
	fAttrsListed(false)
{
}

BNode::BNode(const char* path) :
	BNode()
{
	SetTo(path);
}

BNode::BNode(const entry_ref* ref) :
	BNode()
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) :
	BNode()
{
	SetTo(entry);
}

BNode::BNode(const BDirectory* directory, const char* path) :
	BNode()
{
	SetTo(directory, path);
}

BNode::BNode(const BNode& other) :
	BNode()
{
	*this = other;
}

BNode::~BNode()
{
	// In a destructor this runs BNode's own Unset, not an override; a subclass has to release its
	// own state in its own destructor.
	Unset();
}

BNode&
BNode::operator=(const BNode& other)
{
	if (this == &other)
		return *this;
	Unset();
	_DescriptorUse theirs(&other);
	if (theirs.Fd() >= 0) {
		// The copy gets a descriptor of its own, so each object closes only what it holds. Both
		// still refer to the same open file and share its position. The attribute listing is not
		// copied; the copy starts from the first name.
		fFd = fcntl(theirs.Fd(), F_DUPFD_CLOEXEC, 0);
		fCStatus = fFd >= 0 ? B_OK : status_for_errno(errno);
		if (fCStatus == B_OK)
			fPath = other.fPath;
	} else {
		fCStatus = other.fCStatus;
	}
	return *this;
}

bool
BNode::operator==(const BNode& other) const
{
	// Nodes that are not open compare by status alone: two that failed with the same error are
	// equal, and an open one never equals a failed one.
	if (fCStatus != B_OK || other.fCStatus != B_OK)
		return fCStatus == other.fCStatus;

	struct stat mine, theirs;
	{
		_DescriptorUse myUse(this);
		_DescriptorUse theirUse(&other);
		if (fstat(myUse.Fd(), &mine) != 0 || fstat(theirUse.Fd(), &theirs) != 0)
			return false;
	}

	// Device and inode together identify a node, so two paths to the same file, such as hard
	// links, compare equal.
	return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

status_t
BNode::InitCheck() const
{
	return fCStatus;
}

status_t
BNode::SetTo(const char* path)
{
	// Non-blocking so that a FIFO does not hang the open; it changes nothing for other nodes.
	std::string hostPath;
	status_t status = host_path(path, &hostPath);
	// The open follows a symbolic link, so the node is the link's target. Reading access is enough
	// for attribute writes and fchmod too: the host checks those against the file itself, not the
	// descriptor's mode.
	return _SetToResolved(status, [&] { return _Open(hostPath, O_RDONLY | O_NONBLOCK, true); });
}

status_t
BNode::SetTo(const entry_ref* ref)
{
	std::string hostPath;
	status_t status = _HostPath(ref, &hostPath);
	return _SetToResolved(status, [&] { return _Open(hostPath, O_RDONLY | O_NONBLOCK, true); });
}

status_t
BNode::SetTo(const BEntry* entry)
{
	std::string hostPath;
	status_t status = _HostPath(entry, &hostPath);
	return _SetToResolved(status, [&] { return _Open(hostPath, O_RDONLY | O_NONBLOCK, true); });
}

status_t
BNode::SetTo(const BDirectory* directory, const char* path)
{
	// Closed before resolving, so a directory that is this very node resolves as unset.
	Unset();
	std::string hostPath;
	status_t status = _HostPath(directory, path, &hostPath);
	return _SetToResolved(status, [&] { return _Open(hostPath, O_RDONLY | O_NONBLOCK, true); });
}

void
BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fCStatus = B_NO_INIT;
	fPath.clear();
	fAttrNames.clear();
	fNextAttr = 0;
	fAttrsListed = false;
}

status_t
BNode::GetStat(struct stat* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	_DescriptorUse use(this);
	if (fstat(use.Fd(), info) != 0)
		return status_for_errno(errno);
	return B_OK;
}

status_t
BNode::SetPermissions(mode_t permissions)
{
	if (fCStatus != B_OK)
		return fCStatus;
	_DescriptorUse use(this);
	// The mask drops the file type bits, so an st_mode taken from GetStat can be passed as it is:
	// 0100644 becomes 0644.
	if (fchmod(use.Fd(), permissions & 07777) != 0)
		return status_for_errno(errno);
	return B_OK;
}

status_t
BNode::Sync()
{
	if (fCStatus != B_OK)
		return fCStatus;
	_DescriptorUse use(this);
	if (fsync(use.Fd()) != 0)
		return status_for_errno(errno);
	return B_OK;
}

// Fetches the whole stored value, type code included, and sizes the vector to it. A value of 10000
// bytes fails the first call with ERANGE, is measured, and is read into a buffer of 14096 that is
// then cut to 10000. The extra room lets the value grow a little between the two calls without
// another round.
status_t
BNode::_ReadValue(const char* name, std::vector<char>* value) const
{
	std::string hostName;
	status_t status = host_attribute_name(name, &hostName);
	if (status != B_OK)
		return status;

	_DescriptorUse use(this);
	value->resize(kQuickReadSize);
	for (;;) {
		ssize_t size = fgetxattr(use.Fd(), hostName.c_str(), value->data(), value->size());
		if (size >= 0) {
			value->resize(size);
			return B_OK;
		}
		if (errno != ERANGE)
			return status_for_errno(errno);
		// Larger than the buffer: ask for the size; the value may grow again in between.
		size = fgetxattr(use.Fd(), hostName.c_str(), nullptr, 0);
		if (size < 0)
			return status_for_errno(errno);
		value->resize(size_t(size) + kQuickReadSize);
	}
}

ssize_t
BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer, size_t length) const
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;

	// Most attributes are short: read on the stack, with no buffer to clear or allocate, and
	// only a longer one through the value read whole.
	const char* data = nullptr;
	ssize_t size = -1;
	char quick[1024];
	std::vector<char> value;
	std::string hostName;
	status_t status = host_attribute_name(name, &hostName);
	if (status != B_OK)
		return status;
	int error = 0;
	{
		// A file that gave its descriptor back while idle opens it again for the read.
		_DescriptorUse use(this);
		size = fgetxattr(use.Fd(), hostName.c_str(), quick, sizeof(quick));
		// Kept before the block ends, since releasing the descriptor may change errno.
		error = errno;
	}
	if (size >= 0)
		data = quick;
	else if (error != ERANGE)
		return status_for_errno(error);
	else {
		status = _ReadValue(name, &value);
		if (status != B_OK)
			return status;
		data = value.data();
		size = ssize_t(value.size());
	}
	// Written by something other than this kit: no type code to strip.
	if (size_t(size) < kTypeSize)
		return B_BAD_DATA;

	// The offset counts data bytes only. With 14 bytes stored there are 10 of data: offset 6 and
	// length 20 copy 4 bytes, and offset 10 returns 0.
	size_t dataSize = size_t(size) - kTypeSize;
	if (uint64(offset) >= dataSize)
		return 0;
	size_t count = min_c(length, dataSize - size_t(offset));
	memcpy(buffer, data + kTypeSize + offset, count);
	return ssize_t(count);
}

ssize_t
BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer, size_t length)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;

	std::string hostName;
	status_t status = host_attribute_name(name, &hostName);
	if (status != B_OK)
		return status;

	std::vector<char> value;
	// Only a write past the start needs the old value; at offset 0 the vector stays empty and the
	// old data is dropped.
	if (offset > 0) {
		status = _ReadValue(name, &value);
		if (status == B_ENTRY_NOT_FOUND)
			value.clear();
		else if (status != B_OK)
			return status;
		// Too short to hold a type code, or missing: starts again from an empty value with room
		// for the type.
		if (value.size() < kTypeSize)
			value.assign(kTypeSize, 0);
	}
	// Writing 4 bytes at offset 6 to a missing attribute gives 14 bytes: type, 6 zeros, then the
	// data. A longer existing value keeps its tail, but its type is replaced by the one passed.
	size_t end = kTypeSize + size_t(offset) + length;
	if (value.size() < end)
		value.resize(end, 0);
	put_type(value.data(), type);
	if (length > 0)
		memcpy(value.data() + kTypeSize + offset, buffer, length);

	_DescriptorUse use(this);
	if (fsetxattr(use.Fd(), hostName.c_str(), value.data(), value.size(), 0) != 0)
		return status_for_errno(errno);

	if (strcmp(name, kTypeAttribute) == 0) {
		// The mirror is the type as plain text, without the NUL the attribute carries.
		const char* text = value.data() + kTypeSize;
		// Bounded by the data size, because the caller's bytes need not end in a NUL.
		size_t textLength = strnlen(text, value.size() - kTypeSize);
		if (fsetxattr(use.Fd(), kMimeMirror, text, textLength, 0) != 0)
			return status_for_errno(errno);
	}
	return ssize_t(length);
}

status_t
BNode::RemoveAttr(const char* name)
{
	if (fCStatus != B_OK)
		return fCStatus;
	std::string hostName;
	status_t status = host_attribute_name(name, &hostName);
	if (status != B_OK)
		return status;
	_DescriptorUse use(this);
	if (fremovexattr(use.Fd(), hostName.c_str()) != 0)
		return status_for_errno(errno);
	// A missing mirror is no error: the type attribute may have been set by a program that wrote
	// none.
	if (strcmp(name, kTypeAttribute) == 0 && fremovexattr(use.Fd(), kMimeMirror) != 0
		&& errno != ENODATA)
		return status_for_errno(errno);
	return B_OK;
}

status_t
BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (info == nullptr)
		return B_BAD_VALUE;
	std::vector<char> value;
	status_t status = _ReadValue(name, &value);
	if (status != B_OK)
		return status;
	if (value.size() < kTypeSize)
		return B_BAD_DATA;
	info->type = get_type(value.data());
	info->size = off_t(value.size() - kTypeSize);
	return B_OK;
}

status_t
BNode::GetNextAttrName(char* buffer)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (buffer == nullptr)
		return B_BAD_VALUE;

	// The names are read once, on the first call; attributes added or removed later show up only
	// after RewindAttrs or a new SetTo. A failure leaves fAttrsListed false, so the next call
	// tries again.
	if (!fAttrsListed) {
		std::vector<char> list;
		_DescriptorUse use(this);
		for (;;) {
			ssize_t size = flistxattr(use.Fd(), nullptr, 0);
			if (size < 0)
				return status_for_errno(errno);
			list.resize(size_t(size));
			size = flistxattr(use.Fd(), list.data(), list.size());
			if (size >= 0) {
				list.resize(size_t(size));
				break;
			}
			// ERANGE means the list grew after it was measured, so it is measured again.
			if (errno != ERANGE)
				return status_for_errno(errno);
		}
		fAttrNames.clear();
		const size_t prefixLength = strlen(kUserPrefix);
		// The host returns names back to back, each ended by a NUL, from every namespace it shows.
		// "user.BEOS:TYPE" has 14 characters: 9 remain without the prefix, and the next name
		// starts 15 further on.
		for (size_t position = 0; position < list.size();) {
			const char* hostName = list.data() + position;
			size_t hostLength = strnlen(hostName, list.size() - position);
			// The MIME mirror is a copy, not an attribute of its own.
			if (strncmp(hostName, kUserPrefix, prefixLength) == 0
				&& strcmp(hostName, kMimeMirror) != 0)
				fAttrNames.emplace_back(hostName + prefixLength, hostLength - prefixLength);
			position += hostLength + 1;
		}
		fNextAttr = 0;
		fAttrsListed = true;
	}

	if (fNextAttr >= fAttrNames.size())
		return B_ENTRY_NOT_FOUND;
	const std::string& next = fAttrNames[fNextAttr++];
	size_t count = min_c(next.size(), size_t(B_ATTR_NAME_LENGTH - 1));
	memcpy(buffer, next.data(), count);
	buffer[count] = '\0';
	return B_OK;
}

status_t
BNode::RewindAttrs()
{
	if (fCStatus != B_OK)
		return fCStatus;
	fAttrNames.clear();
	fNextAttr = 0;
	fAttrsListed = false;
	return B_OK;
}

// A plain node keeps its descriptor open until Unset, so there is nothing to reopen here or to
// give back in _ReleaseDescriptor.
int
BNode::_AcquireDescriptor() const
{
	return fFd;
}

void
BNode::_ReleaseDescriptor() const
{
}

// Takes over fFd without closing an earlier descriptor, so Unset must have run first, as
// _SetToResolved does. On failure the new descriptor is closed and only fCStatus changes.
status_t
BNode::_Open(const std::string& hostPath, int flags, bool allowDirectory, mode_t createMode,
	struct stat* info)
{
	int fd = open(hostPath.c_str(), flags | O_CLOEXEC, createMode);
	if (fd < 0)
		return fCStatus = status_for_errno(errno);
	if (!allowDirectory || info != nullptr) {
		struct stat own;
		struct stat* status = info != nullptr ? info : &own;
		if (fstat(fd, status) != 0) {
			// Saved first, because close may overwrite errno.
			int error = errno;
			close(fd);
			return fCStatus = status_for_errno(error);
		}
		if (!allowDirectory && S_ISDIR(status->st_mode)) {
			close(fd);
			return fCStatus = B_IS_A_DIRECTORY;
		}
	}
	fFd = fd;
	fPath = hostPath;
	return fCStatus = B_OK;
}

status_t
BNode::_HostPath(const entry_ref* ref, std::string* out)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	BEntry entry(ref);
	return _HostPath(&entry, out);
}

status_t
BNode::_HostPath(const BEntry* entry, std::string* out)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	BPath path;
	status_t status = entry->GetPath(&path);
	if (status != B_OK)
		return status;
	*out = path.Path();
	return B_OK;
}

status_t
BNode::_HostPath(const BDirectory* directory, const char* path, std::string* out)
{
	if (directory == nullptr || path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	// An absolute path does not need the directory, which may even be unset, and is still mapped
	// as a platform path.
	if (path[0] == '/')
		return host_path(path, out);
	if (directory->InitCheck() != B_OK)
		return directory->InitCheck();
	// The directory's fPath is a host path already, so mapping is turned off; mapping it again
	// could change it.
	return host_path(join_path(directory->fPath, path).c_str(), out, false);
}
