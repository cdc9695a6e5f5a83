/*
 * Runs BDirectory against a real folder on the host: iterating, counting, raw dirent batches,
 * refs, and creating directories. The fixture fills a new root with one file, one subdirectory, a
 * link to the file and a link to nothing, so a test starts from four known entries. Iteration
 * calls move a position kept in the directory object, which is why several tests check what a
 * count, a rewind or a refused call does to it.
 */
#include "StorageTestSupport.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

class DirectoryTest : public StorageTest {
protected:
	void
	SetUp() override
	{
		StorageTest::SetUp();
		// The skip in the base SetUp returns only from that function, so it has to be asked for
		// again here.
		if (IsSkipped())
			return;
		std::ofstream(PathOf("contact")) << "x";
		ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
		// The target is relative, so it resolves from the link's own folder.
		ASSERT_EQ(symlink("contact", PathOf("link").c_str()), 0);
		ASSERT_EQ(symlink("nowhere", PathOf("dangling").c_str()), 0);
	}
};

TEST_F(DirectoryTest, IteratesEveryEntryOnceWithoutDotsOrFollowingLinks)
{
	BDirectory directory(fRoot.c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	EXPECT_EQ(directory.CountEntries(), 4);

	// The second pass sees the same four entries only because Rewind() put the position back at
	// the start.
	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass);
		std::map<std::string, char> kinds;
		BEntry entry;
		while (directory.GetNextEntry(&entry) == B_OK) {
			char name[B_FILE_NAME_LENGTH];
			ASSERT_EQ(entry.GetName(name), B_OK);
			char kind = entry.IsSymLink() ? 'l'
				: entry.IsDirectory()     ? 'd'
				: entry.IsFile()          ? 'f'
										  : '?';
			EXPECT_TRUE(kinds.emplace(name, kind).second) << name << " seen twice";
		}
		// The call that ended the loop also unset the entry, so it no longer holds the last one
		// found.
		EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
		EXPECT_EQ(kinds,
			(std::map<std::string, char> {
				{ "contact", 'f' }, { "sub", 'd' }, { "link", 'l' }, { "dangling", 'l' } }));
		EXPECT_EQ(directory.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
		ASSERT_EQ(directory.Rewind(), B_OK);
	}
}

TEST_F(DirectoryTest, CountingLeavesAnIterationWhereItWas)
{
	BDirectory directory(fRoot.c_str());
	std::set<std::string> names;
	entry_ref ref;
	// One entry is taken first, so the count happens in the middle of an iteration. Had counting
	// used up the position, the set would end with this one name.
	ASSERT_EQ(directory.GetNextRef(&ref), B_OK);
	names.insert(ref.name);
	EXPECT_EQ(directory.CountEntries(), 4);
	while (directory.GetNextRef(&ref) == B_OK)
		names.insert(ref.name);
	EXPECT_EQ(names.size(), 4u);
}

TEST_F(DirectoryTest, DirentsListEveryNameOnceInBatchesOfAnySize)
{
	// Long names, so that a small buffer holds only a few and the rest wait for the next call.
	for (int i = 0; i < 40; i++)
		std::ofstream(PathOf("event-with-a-rather-long-name-" + std::to_string(i))) << "x";
	const std::string first = "event-with-a-rather-long-name-0";
	for (size_t size : { size_t(4096), size_t(300) }) {
		SCOPED_TRACE(size);
		BDirectory directory(fRoot.c_str());
		// The spare bytes leave room to shift the start to a dirent boundary. With an alignment of
		// 8, an address with remainder 3 moves by 5, and an aligned one moves by a full 8.
		std::vector<char> storage(size + alignof(dirent));
		dirent* buffer = reinterpret_cast<dirent*>(
			storage.data() + (alignof(dirent) - uintptr_t(storage.data()) % alignof(dirent)));
		std::multiset<std::string> names;
		int32 count;
		int calls = 0;
		while ((count = directory.GetNextDirents(buffer, size)) > 0) {
			calls++;
			const char* next = reinterpret_cast<const char*>(buffer);
			for (int32 i = 0; i < count; i++) {
				const dirent* entry = reinterpret_cast<const dirent*>(next);
				names.insert(entry->d_name);
				// Records vary in length with their names, so only d_reclen leads to the next one.
				next += entry->d_reclen;
			}
		}
		// Zero is the end of the directory; a negative count would be an error, and both leave the
		// loop.
		EXPECT_EQ(count, 0);
		EXPECT_EQ(names.size(), 44u);
		EXPECT_EQ(names.count(first), 1u);
		EXPECT_EQ(names.count("contact") + names.count("sub") + names.count("link"), 3u);
		EXPECT_EQ(names.count("."), 0u);
		// A long name takes at least 32 bytes with its terminator, so 300 bytes hold nine at most,
		// and forty of them need five calls or more.
		EXPECT_GT(calls, size < 1000 ? 4 : 0);
	}
	// Too small for even one record: said so, and the entry is not lost.
	BDirectory directory(fRoot.c_str());
	alignas(dirent) char tiny[16];
	EXPECT_EQ(directory.GetNextDirents(reinterpret_cast<dirent*>(tiny), sizeof(tiny)), B_BAD_VALUE);
	BEntry entry;
	int entries = 0;
	while (directory.GetNextEntry(&entry) == B_OK)
		entries++;
	EXPECT_EQ(entries, 44);
}

TEST_F(DirectoryTest, TraversingIterationResolvesLinksAndGoesPastDanglingOnes)
{
	BDirectory directory(fRoot.c_str());
	std::multiset<std::string> names;
	BEntry entry;
	// With links resolved, "link" is reported as "contact", which therefore appears twice and
	// needs a multiset. The dangling link keeps its own name and does not end the loop.
	while (directory.GetNextEntry(&entry, true) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		ASSERT_EQ(entry.GetName(name), B_OK);
		names.insert(name);
	}
	EXPECT_EQ(names, (std::multiset<std::string> { "contact", "contact", "sub", "dangling" }));
}

TEST_F(DirectoryTest, RefsLeadBackToTheirEntries)
{
	BDirectory directory(fRoot.c_str());
	entry_ref ref;
	while (directory.GetNextRef(&ref) == B_OK) {
		if (std::string(ref.name) == "contact")
			break;
	}
	// The loop also ends when nothing matched, so the name is checked before the ref is used.
	ASSERT_STREQ(ref.name, "contact");
	struct stat parent;
	ASSERT_EQ(stat(fRoot.c_str(), &parent), 0);
	// A ref holds the device and inode of the containing directory, not those of the file.
	EXPECT_EQ(ref.device, parent.st_dev);
	EXPECT_EQ(ref.directory, parent.st_ino);

	BFile file(&ref, B_READ_ONLY);
	char byte = 0;
	EXPECT_EQ(file.Read(&byte, 1), 1);
	EXPECT_EQ(byte, 'x');
	EXPECT_EQ(BPath(&ref), BPath(PathOf("contact").c_str()));

	// Equality looks the same for a ref built by hand from the three visible values, yet such a
	// ref does not open an entry, while the one from the iteration does.
	entry_ref numbersOnly(ref.device, ref.directory, "contact");
	EXPECT_TRUE(numbersOnly == ref);
	EXPECT_EQ(BEntry(&numbersOnly).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(DirectoryTest, CreatesOneLevelAndRefusesTakenNames)
{
	BDirectory root(fRoot.c_str());
	BDirectory created;
	ASSERT_EQ(root.CreateDirectory("events", &created), B_OK);
	EXPECT_EQ(created.InitCheck(), B_OK);
	EXPECT_EQ(root.CreateDirectory("events", nullptr), B_FILE_EXISTS);
	// The missing "a" is not made on the way; only create_directory() makes several levels.
	EXPECT_EQ(root.CreateDirectory("a/b", nullptr), B_ENTRY_NOT_FOUND);

	BDirectory child(&root, "events");
	EXPECT_EQ(child.InitCheck(), B_OK);
	BDirectory notADirectory(&root, "contact");
	EXPECT_EQ(notADirectory.InitCheck(), B_NOT_A_DIRECTORY);
	BDirectory missing(PathOf("absent").c_str());
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	// A directory that failed to open answers a count with its open error, not with zero.
	EXPECT_EQ(missing.CountEntries(), B_ENTRY_NOT_FOUND);
}

TEST_F(DirectoryTest, CreateDirectoryMakesEveryLevelWithTheMode)
{
	const std::string deep = PathOf("one/two/three");
	ASSERT_EQ(create_directory(deep.c_str(), 0700), B_OK);
	for (const std::string& level : { PathOf("one"), PathOf("one/two"), deep }) {
		struct stat info;
		ASSERT_EQ(stat(level.c_str(), &info), 0) << level;
		EXPECT_TRUE(S_ISDIR(info.st_mode));
		// 0700 grants nothing to group or others, so a usual umask such as 022 takes nothing away
		// from it.
		EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
	}
	// A directory that is already there counts as success, unlike with
	// BDirectory::CreateDirectory().
	EXPECT_EQ(create_directory(deep.c_str(), 0700), B_OK);
	EXPECT_EQ(create_directory(PathOf("contact/below").c_str(), 0700), B_NOT_A_DIRECTORY);
}

} // namespace
