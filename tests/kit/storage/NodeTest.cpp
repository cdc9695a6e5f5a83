/*
 * Checks attributes on BNode, BFile and BDirectory against the bytes the host keeps. An attribute
 * is stored as a host attribute with "user." before its name, holding four bytes of type code and
 * then the data; raw_xattr reads that form directly, while ReadAttr and GetAttrInfo must show the
 * data and type apart. SetUp makes one file for the tests, and its path is shared through fPath.
 */
#include "StorageTestSupport.h"

#include <Directory.h>
#include <File.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <TypeConstants.h>
#include <cstring>
#include <set>

namespace {

class NodeTest : public StorageTest {
protected:
	void
	SetUp() override
	{
		StorageTest::SetUp();
		// GTEST_SKIP in the base class returns from the base SetUp alone, so this one has to look
		// for the skip itself before it uses the root.
		if (IsSkipped())
			return;
		fPath = PathOf("node");
		BFile file(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
	}

	std::string fPath;
};

TEST_F(NodeTest, StoresTypeCodeBigEndianThenDataExactly)
{
	const uint32 uin = 12345;
	const bool yes = true;
	const rgb_color colour = make_color(10, 20, 30);

	// The expected string is the whole stored value. 12345 is 0x3039, so on a little-endian host
	// its bytes are 39 30 00 00 after the type. Lengths are given explicitly because a plain
	// literal would be cut at the first zero byte.
	struct Case {
		const char* name;
		type_code type;
		const void* data;
		size_t length;
		std::string expected;
	} cases[] = {
		{ "VESK:uin", B_UINT32_TYPE, &uin, 4, std::string("ULNG\x39\x30\0\0", 8) },
		{ "META:name", B_STRING_TYPE, "Ann", 4,
			std::string("CSTR"
						"Ann\0",
				8) },
		{ "VESK:authorised", B_BOOL_TYPE, &yes, 1, std::string("BOOL\x01", 5) },
		{ "Color_Online", B_RGB_COLOR_TYPE, &colour, 4, std::string("RGBC\x0a\x14\x1e\xff", 8) },
		// An empty value still records its type.
		{ "empty", B_RAW_TYPE, nullptr, 0, std::string("RAWT") },
	};

	BNode node(fPath.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	for (const Case& item : cases) {
		SCOPED_TRACE(item.name);
		// The four type bytes are counted neither in the returned length nor in the size reported
		// below.
		EXPECT_EQ(
			node.WriteAttr(item.name, item.type, 0, item.data, item.length), ssize_t(item.length));
		EXPECT_EQ(raw_xattr(fPath, std::string("user.") + item.name), item.expected);

		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(item.name, &info), B_OK);
		EXPECT_EQ(info.type, item.type);
		EXPECT_EQ(info.size, off_t(item.length));
	}
}

TEST_F(NodeTest, ReadCopiesAtMostTheLengthAskedFromTheOffset)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("text", B_STRING_TYPE, 0, "abcdefgh", 9), 9);

	char buffer[16];
	// The filler shows an overrun: after a read of 3 bytes the fourth must still be '#'.
	memset(buffer, '#', sizeof(buffer));
	EXPECT_EQ(node.ReadAttr("text", B_STRING_TYPE, 0, buffer, 3), 3);
	EXPECT_EQ(std::string(buffer, 4), "abc#");

	EXPECT_EQ(node.ReadAttr("text", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 9);
	EXPECT_STREQ(buffer, "abcdefgh");
	// The value is 9 bytes with its terminator, so offset 6 leaves "gh" and the zero: 3 bytes.
	// Offsets at or past the end read nothing and are no error, but a negative one is.
	EXPECT_EQ(node.ReadAttr("text", B_STRING_TYPE, 6, buffer, sizeof(buffer)), 3);
	EXPECT_STREQ(buffer, "gh");
	EXPECT_EQ(node.ReadAttr("text", B_STRING_TYPE, 9, buffer, sizeof(buffer)), 0);
	EXPECT_EQ(node.ReadAttr("text", B_STRING_TYPE, 100, buffer, sizeof(buffer)), 0);
	EXPECT_EQ(node.ReadAttr("text", B_STRING_TYPE, -1, buffer, sizeof(buffer)), B_BAD_VALUE);
}

TEST_F(NodeTest, LargeValuesRoundTrip)
{
	// Larger than the first read's buffer, so the read has to ask for the size. ext4 keeps
	// values up to a block only; tmpfs keeps larger ones.
	std::string large(6000, 'q');
	// A running alphabet, unlike one repeated letter, also shows bytes that come back in the wrong
	// place.
	for (size_t i = 0; i < large.size(); i++)
		large[i] = char('a' + i % 26);
	// The second candidate lies outside fRoot, where TearDown does not reach, so the loop has to
	// unlink it on each way out once it exists. The process id keeps parallel runs apart.
	std::string candidates[] = { fPath, "/dev/shm/vesk-storage-large-" + std::to_string(getpid()) };
	for (const std::string& path : candidates) {
		SCOPED_TRACE(path);
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		if (file.InitCheck() != B_OK)
			continue;
		ssize_t written = file.WriteAttr("large", B_RAW_TYPE, 0, large.data(), large.size());
		// These two statuses mean the file system declines a value this large, so the next
		// candidate is tried. Any other short or failed write goes on to the checks and fails the
		// test.
		if (written == B_DEVICE_FULL || written == B_NOT_SUPPORTED) {
			if (path != fPath)
				unlink(path.c_str());
			continue;
		}
		EXPECT_EQ(written, ssize_t(large.size()));
		std::string back(large.size(), '\0');
		EXPECT_EQ(
			file.ReadAttr("large", B_RAW_TYPE, 0, back.data(), back.size()), ssize_t(large.size()));
		EXPECT_EQ(back, large);
		attr_info info;
		EXPECT_EQ(file.GetAttrInfo("large", &info), B_OK);
		EXPECT_EQ(info.size, off_t(large.size()));
		if (path != fPath)
			unlink(path.c_str());
		return;
	}
	GTEST_SKIP() << "no file system here keeps a 6000-byte attribute";
}

TEST_F(NodeTest, MissingAttributeIsEntryNotFound)
{
	BNode node(fPath.c_str());
	char buffer[8] = "keep";
	EXPECT_EQ(node.ReadAttr("absent", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
	// A failed read must leave the caller's buffer as it was, so a default placed there beforehand
	// survives.
	EXPECT_STREQ(buffer, "keep");
	attr_info info;
	EXPECT_EQ(node.GetAttrInfo("absent", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.RemoveAttr("absent"), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeTest, WriteAtZeroReplacesWholeAndOffsetWritesInto)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("value", B_STRING_TYPE, 0, "long value", 11), 11);
	// Writing at offset 0 discards the old value and its type: 11 bytes of CSTR become 2 bytes of
	// RAWT, with no tail of "long value" left.
	ASSERT_EQ(node.WriteAttr("value", B_RAW_TYPE, 0, "ab", 2), 2);
	EXPECT_EQ(raw_xattr(fPath, "user.value"), std::string("RAWTab"));

	// Offset 1 keeps the 'a', overwrites the 'b' and grows the value from 2 bytes to 3.
	ASSERT_EQ(node.WriteAttr("value", B_RAW_TYPE, 1, "XY", 2), 2);
	EXPECT_EQ(raw_xattr(fPath, "user.value"), std::string("RAWTaXY"));

	// Past the end: the gap is filled with zeros.
	ASSERT_EQ(node.WriteAttr("fresh", B_RAW_TYPE, 2, "Z", 1), 1);
	EXPECT_EQ(raw_xattr(fPath, "user.fresh"), std::string("RAWT\0\0Z", 7));
}

TEST_F(NodeTest, FileTypeIsMirroredAsPlainText)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "application/x-person", 21), 21);
	// The 25 bytes are 4 of type code, 20 of text and the terminator. The mirror below carries
	// neither the type code nor the terminator.
	EXPECT_EQ(raw_xattr(fPath, "user.BEOS:TYPE"), std::string("MIMSapplication/x-person\0", 25));
	EXPECT_EQ(raw_xattr(fPath, "user.mime_type"), std::string("application/x-person"));

	ASSERT_EQ(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "text/x-email", 13), 13);
	EXPECT_EQ(raw_xattr(fPath, "user.mime_type"), std::string("text/x-email"));

	ASSERT_EQ(node.RemoveAttr("BEOS:TYPE"), B_OK);
	// raw_xattr gives an empty optional for a missing attribute, so this tests for absence and
	// would fail on a value of length zero.
	EXPECT_FALSE(raw_xattr(fPath, "user.BEOS:TYPE"));
	EXPECT_FALSE(raw_xattr(fPath, "user.mime_type"));
}

TEST_F(NodeTest, NamesListOnlyOwnAttributesWithoutTheMirror)
{
	BNode node(fPath.c_str());
	ASSERT_EQ(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "text/plain", 11), 11);
	ASSERT_EQ(node.WriteAttr("META:name", B_STRING_TYPE, 0, "x", 2), 2);
	// Something else's attribute outside the user namespace stays out of the list.
	setxattr(fPath.c_str(), "trusted.other", "x", 1, 0);

	// The second pass shows that RewindAttrs starts the listing again. Names are gathered in a set
	// because their order is not promised, and asking once more after the end must still answer
	// not found.
	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass);
		std::set<std::string> names;
		char name[B_ATTR_NAME_LENGTH];
		while (node.GetNextAttrName(name) == B_OK)
			names.insert(name);
		EXPECT_EQ(names, (std::set<std::string> { "BEOS:TYPE", "META:name" }));
		EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
		ASSERT_EQ(node.RewindAttrs(), B_OK);
	}
}

TEST_F(NodeTest, DirectoriesCarryAttributesToo)
{
	BDirectory directory(fRoot.c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	const int32 value = -7;
	ASSERT_EQ(directory.WriteAttr("count", B_INT32_TYPE, 0, &value, 4), 4);
	int32 back = 0;
	EXPECT_EQ(directory.ReadAttr("count", B_INT32_TYPE, 0, &back, 4), 4);
	EXPECT_EQ(back, -7);
	EXPECT_TRUE(raw_xattr(fRoot, "user.count"));
}

TEST_F(NodeTest, BadNamesAndUnsetNodesAreRefused)
{
	BNode node(fPath.c_str());
	// With the five characters of "user." this makes 256, one more than the 255 bytes Linux allows
	// for an attribute name.
	std::string tooLong(251, 'n');
	EXPECT_EQ(node.WriteAttr(tooLong.c_str(), B_RAW_TYPE, 0, "x", 1), B_NAME_TOO_LONG);
	EXPECT_EQ(node.WriteAttr("", B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(node.WriteAttr(nullptr, B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);

	// A value some other tool left without a type code is not taken for data.
	ASSERT_EQ(setxattr(fPath.c_str(), "user.foreign", "ab", 2, 0), 0);
	char buffer[4];
	// Two bytes cannot even hold the four-byte type code, so the read reports bad data instead of
	// returning "ab".
	EXPECT_EQ(node.ReadAttr("foreign", B_RAW_TYPE, 0, buffer, sizeof(buffer)), B_BAD_DATA);

	BNode unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_LT(unset.ReadAttr("x", B_RAW_TYPE, 0, buffer, 4), 0);
	EXPECT_LT(unset.WriteAttr("x", B_RAW_TYPE, 0, "x", 1), 0);

	BNode missing(PathOf("missing").c_str());
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
}

// Needs no directory of its own, so it does not use the fixture. All three calls must give the
// same status, distinct from that of a missing attribute.
TEST(NodeWithoutAttributes, FileSystemWithoutUserAttributesIsNotSupported)
{
	// procfs is a real file system that refuses user extended attributes.
	BNode node("/proc/version");
	if (node.InitCheck() != B_OK)
		GTEST_SKIP() << "no /proc here to stand for a file system without attributes";
	char buffer[8];
	EXPECT_EQ(node.WriteAttr("META:name", B_STRING_TYPE, 0, "x", 2), B_NOT_SUPPORTED);
	EXPECT_EQ(
		node.ReadAttr("META:name", B_STRING_TYPE, 0, buffer, sizeof(buffer)), B_NOT_SUPPORTED);
	EXPECT_EQ(node.RemoveAttr("META:name"), B_NOT_SUPPORTED);
}

} // namespace
