/*
 * Compares BEntry with the host's own view of the same names. The tests make files, links and
 * directories with stream and POSIX calls under the per-test root, act on them through BEntry,
 * then check status codes, kinds, names and paths, often through a second object built from the
 * path.
 */
#include "StorageTestSupport.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>
#include <fstream>
#include <sys/stat.h>

namespace {

class EntryTest : public StorageTest { };

TEST_F(EntryTest, StatGivesTheStatusChangeTimeAndKind)
{
	const std::string path = PathOf("bookmark");
	std::ofstream(path) << "x";
	BEntry entry(path.c_str());
	// Nothing touches the file between the two calls, so the times must be equal to the second,
	// with no tolerance.
	struct stat mine, host;
	ASSERT_EQ(entry.GetStat(&mine), B_OK);
	ASSERT_EQ(stat(path.c_str(), &host), 0);
	EXPECT_EQ(mine.st_ctime, host.st_ctime);
	EXPECT_EQ(mine.st_ino, host.st_ino);
	time_t modified = 0;
	ASSERT_EQ(entry.GetModificationTime(&modified), B_OK);
	EXPECT_EQ(modified, host.st_mtime);
	EXPECT_TRUE(entry.IsFile());
	EXPECT_FALSE(entry.IsDirectory());

	BNode node(&entry);
	struct stat viaNode;
	ASSERT_EQ(node.GetStat(&viaNode), B_OK);
	EXPECT_EQ(viaNode.st_ctime, host.st_ctime);
}

TEST_F(EntryTest, NamesThatDoNotExistYet)
{
	BEntry entry(PathOf("later").c_str());
	EXPECT_EQ(entry.InitCheck(), B_OK);
	EXPECT_FALSE(entry.Exists());
	struct stat info;
	EXPECT_EQ(entry.GetStat(&info), B_ENTRY_NOT_FOUND);

	// The leaf may be missing but its parent may not: "later" lies in the existing root, while
	// "no" is absent and fails the entry at construction.
	BEntry orphan(PathOf("no/such").c_str());
	EXPECT_EQ(orphan.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(orphan.Exists());
}

TEST_F(EntryTest, NamePathAndParent)
{
	std::ofstream(PathOf("file")) << "x";
	// No "sub" is ever made, so the host could not resolve this path; it works because the ".." is
	// folded in the text first.
	BEntry entry(PathOf("sub/../file").c_str());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	EXPECT_STREQ(name, "file");
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), PathOf("file").c_str());

	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	ASSERT_EQ(parent.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), fRoot.c_str());
	BDirectory directory;
	ASSERT_EQ(entry.GetParent(&directory), B_OK);
	// One file was made in the root, so a count of 1 also shows that "." and ".." are left out.
	EXPECT_EQ(directory.CountEntries(), 1);

	BEntry root("/");
	EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, RenameKeepsAnExistingTargetUnlessClobbering)
{
	std::ofstream(PathOf("a")) << "a";
	std::ofstream(PathOf("b")) << "b";
	BEntry entry(PathOf("a").c_str());
	EXPECT_EQ(entry.Rename("b"), B_FILE_EXISTS);
	EXPECT_TRUE(BEntry(PathOf("a").c_str()).Exists());

	ASSERT_EQ(entry.Rename("c"), B_OK);
	char name[B_FILE_NAME_LENGTH];
	entry.GetName(name);
	EXPECT_STREQ(name, "c");
	EXPECT_FALSE(BEntry(PathOf("a").c_str()).Exists());

	// The entry is now "c" and still holds "a"; after the clobbering rename, "b" must read 'a'
	// instead of its own 'b'.
	ASSERT_EQ(entry.Rename("b", true), B_OK);
	std::ifstream in(PathOf("b"));
	EXPECT_EQ(in.get(), 'a');

	ASSERT_EQ(mkdir(PathOf("dir").c_str(), 0755), 0);
	BDirectory directory(PathOf("dir").c_str());
	// No new name is given, so the entry keeps its current leaf and lands at dir/b.
	ASSERT_EQ(entry.MoveTo(&directory), B_OK);
	EXPECT_TRUE(BEntry(PathOf("dir/b").c_str()).Exists());
}

TEST_F(EntryTest, RemoveTakesFilesLinksAndEmptyDirectories)
{
	std::ofstream(PathOf("file")) << "x";
	ASSERT_EQ(symlink("file", PathOf("link").c_str()), 0);
	ASSERT_EQ(mkdir(PathOf("empty").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(PathOf("full").c_str(), 0755), 0);
	std::ofstream(PathOf("full/x")) << "x";

	BEntry link(PathOf("link").c_str());
	ASSERT_EQ(link.Remove(), B_OK);
	EXPECT_FALSE(link.Exists());
	EXPECT_TRUE(BEntry(PathOf("file").c_str()).Exists()); // the link went, not its target

	for (const char* name : { "file", "empty" }) {
		BEntry entry(PathOf(name).c_str());
		EXPECT_EQ(entry.Remove(), B_OK) << name;
		EXPECT_FALSE(entry.Exists()) << name;
		EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND) << name;
	}
	EXPECT_EQ(BEntry(PathOf("full").c_str()).Remove(), B_DIRECTORY_NOT_EMPTY);
}

TEST_F(EntryTest, TraversalFollowsLinksOnlyWhenAsked)
{
	std::ofstream(PathOf("target")) << "x";
	ASSERT_EQ(symlink("target", PathOf("link").c_str()), 0);
	EXPECT_TRUE(BEntry(PathOf("link").c_str()).IsSymLink());
	BEntry traversed(PathOf("link").c_str(), true);
	EXPECT_TRUE(traversed.IsFile());
	char name[B_FILE_NAME_LENGTH];
	traversed.GetName(name);
	EXPECT_STREQ(name, "target");
}

} // namespace
