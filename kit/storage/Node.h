#ifndef _NODE_H
#define _NODE_H

// A file system node (file, directory, link target) held open, with its typed attributes.
// Attributes are host extended attributes "user.<name>" whose value is the type code in
// big-endian order followed by the data bytes exactly; "BEOS:TYPE" is mirrored to
// "user.mime_type" as plain text for the desktop's tools.

#include <Statable.h>
#include <StorageDefs.h>
#include <string>
#include <vector>

class BDirectory;
class BEntry;
struct entry_ref;

struct attr_info {
	uint32 type;
	off_t size;
};

class BNode : public BStatable {
public:
	BNode();
	BNode(const char* path);
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	BNode(const BDirectory* directory, const char* path);
	BNode(const BNode& other);
	virtual ~BNode();

	BNode& operator=(const BNode& other);
	bool operator==(const BNode& other) const;

	bool
	operator!=(const BNode& other) const
	{
		return !(*this == other);
	}

	status_t InitCheck() const;

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* directory, const char* path);
	virtual void Unset();

	virtual status_t GetStat(struct stat* info) const override;
	virtual status_t SetPermissions(mode_t permissions) override;

	status_t Sync();

	// Offset 0 replaces the attribute whole; a larger offset writes into the existing value and
	// extends it with zeros as needed. Returns the bytes written or an error.
	ssize_t WriteAttr(
		const char* name, type_code type, off_t offset, const void* buffer, size_t length);
	// Copies at most `length` bytes from `offset` and returns the count; B_ENTRY_NOT_FOUND when
	// the attribute is missing. The type is not compared, as on the original platform.
	ssize_t ReadAttr(
		const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info) const;

	// `buffer` holds B_ATTR_NAME_LENGTH bytes; B_ENTRY_NOT_FOUND after the last name.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();

protected:
	// Opens the host path with open(2) flags; a directory is refused unless `allowDirectory`.
	// `info`, when given, receives the opened file's status.
	status_t _Open(const std::string& hostPath, int flags, bool allowDirectory,
		mode_t createMode = 0666, struct stat* info = nullptr);
	// Resolves the forms every SetTo takes to one host path.
	static status_t _HostPath(const entry_ref* ref, std::string* out);
	static status_t _HostPath(const BEntry* entry, std::string* out);
	static status_t _HostPath(const BDirectory* directory, const char* path, std::string* out);

	// Ends every SetTo: closes what was open, then records a failed resolution or opens.
	// Callers resolve first where the directory they were given may be this very node.
	template <typename Open>
	status_t
	_SetToResolved(status_t resolved, Open open)
	{
		Unset();
		if (resolved != B_OK)
			return fCStatus = resolved;
		return open();
	}

	status_t _ReadValue(const char* name, std::vector<char>* value) const;

	// The descriptor for one call, held open until the use ends. A BFile may have given its
	// descriptor back while idle; it opens it again here (-1 when it cannot).
	class _DescriptorUse {
	public:
		explicit _DescriptorUse(const BNode* node) :
			fNode(node),
			fDescriptor(node->_AcquireDescriptor())
		{
		}

		~_DescriptorUse() { fNode->_ReleaseDescriptor(); }

		_DescriptorUse(const _DescriptorUse&) = delete;
		_DescriptorUse& operator=(const _DescriptorUse&) = delete;

		int
		Fd() const
		{
			return fDescriptor;
		}

	private:
		const BNode* fNode;
		int fDescriptor;
	};

	virtual int _AcquireDescriptor() const;
	virtual void _ReleaseDescriptor() const;

	int fFd;
	status_t fCStatus;
	std::string fPath;

private:
	std::vector<std::string> fAttrNames;
	size_t fNextAttr;
	bool fAttrsListed;
};

#endif // _NODE_H
