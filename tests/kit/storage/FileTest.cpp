#include "FileContents.h"
#include "StorageTestSupport.h"

#include <Directory.h>
#include <File.h>
#include <TypeConstants.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

class FileTest : public StorageTest {
protected:
	void
	Put(const std::string& path, const std::string& text)
	{
		// The temporary stream closes at the end of the statement, so the text has reached the
		// file before a BFile opens it. Earlier contents are replaced.
		std::ofstream(path) << text;
	}
};

TEST_F(FileTest, ExclusiveCreateAnswersFileExists)
{
	const std::string path = PathOf("event");
	const uint32 exclusive = B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS;
	BFile first(path.c_str(), exclusive);
	ASSERT_EQ(first.InitCheck(), B_OK);
	BFile second(path.c_str(), exclusive);
	EXPECT_EQ(second.InitCheck(), B_FILE_EXISTS);

	BDirectory directory(fRoot.c_str());
	BFile created;
	EXPECT_EQ(directory.CreateFile("event", &created, true), B_FILE_EXISTS);
	EXPECT_EQ(created.InitCheck(), B_NO_INIT);
	// A trailing dot makes a different name, so exclusive creation succeeds, and the object that
	// just failed can be used again.
	EXPECT_EQ(directory.CreateFile("event.", &created, true), B_OK);
	EXPECT_TRUE(created.IsWritable());
}

TEST_F(FileTest, CreateFileOpensAnExistingFileAsItIs)
{
	Put(PathOf("settings"), "kept");
	BDirectory directory(fRoot.c_str());
	BFile file;
	ASSERT_EQ(directory.CreateFile("settings", &file), B_OK);
	EXPECT_EQ(file_contents(PathOf("settings")), "kept");
}

TEST_F(FileTest, OpenModesAsTheClientPassesThem)
{
	struct Case {
		const char* what;
		uint32 mode;
		bool exists;
		status_t status;
		bool readable;
		bool writable;
		const char* after; // the file's contents after writing "new"
	} cases[] = {
		{ "read only", B_READ_ONLY, true, B_OK, true, false, "old" },
		{ "write only", B_WRITE_ONLY, true, B_OK, false, true, "new" },
		{ "read write", B_READ_WRITE, true, B_OK, true, true, "new" },
		{ "create, write only (0x201)", 0x201, false, B_OK, false, true, "new" },
		{ "missing without create", B_WRITE_ONLY, false, B_ENTRY_NOT_FOUND, false, false, nullptr },
		{ "erase", B_WRITE_ONLY | B_ERASE_FILE, true, B_OK, false, true, "new" },
		{ "open at end", B_WRITE_ONLY | B_OPEN_AT_END, true, B_OK, false, true, "oldnew" },
		// Exclusive without create has nothing to be exclusive about.
		{ "fail-if-exists alone", B_READ_WRITE | B_FAIL_IF_EXISTS, true, B_OK, true, true, "new" },
	};

	int index = 0;
	for (const Case& item : cases) {
		SCOPED_TRACE(item.what);
		const std::string path = PathOf("mode" + std::to_string(index++));
		if (item.exists)
			Put(path, "old");
		BFile file(path.c_str(), item.mode);
		ASSERT_EQ(file.InitCheck(), item.status);
		EXPECT_EQ(file.IsReadable(), item.readable);
		EXPECT_EQ(file.IsWritable(), item.writable);
		if (item.status != B_OK)
			continue;
		ssize_t written = file.Write("new", 3);
		if (item.writable)
			EXPECT_EQ(written, 3);
		else
			EXPECT_LT(written, 0);
		EXPECT_EQ(file_contents(path), item.after);
	}
}

TEST_F(FileTest, ReadWritePositionAndSize)
{
	BFile file(PathOf("body").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.Write("Hello, world", 12), 12);
	EXPECT_EQ(file.Position(), 12);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 12);

	char buffer[16] = {};
	EXPECT_EQ(file.Seek(7, SEEK_SET), 7);
	// From position 7 of 12 there are 5 bytes left, so asking for 16 returns 5. The zeroed buffer
	// supplies the terminator.
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "world");
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);

	EXPECT_EQ(file.WriteAt(0, "J", 1), 1);
	memset(buffer, 0, sizeof(buffer));
	EXPECT_EQ(file.ReadAt(0, buffer, 5), 5);
	EXPECT_STREQ(buffer, "Jello");
	EXPECT_EQ(file.Position(), 12); // the positional calls leave it alone

	ASSERT_EQ(file.SetSize(5), B_OK);
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	EXPECT_EQ(file.Seek(-2, SEEK_END), 3);
	EXPECT_EQ(file.Seek(-100, SEEK_SET), B_BAD_VALUE);
	EXPECT_EQ(file.Sync(), B_OK);
}

TEST_F(FileTest, DirectoriesAndUnsetFilesAreRefused)
{
	BFile directory(fRoot.c_str(), B_READ_ONLY);
	EXPECT_EQ(directory.InitCheck(), B_IS_A_DIRECTORY);

	BFile unset;
	char buffer[4];
	EXPECT_EQ(unset.Read(buffer, 4), B_FILE_ERROR);
	EXPECT_EQ(unset.Write("x", 1), B_FILE_ERROR);
	EXPECT_FALSE(unset.IsReadable());

	// "plain" does not exist yet, so the lookup finds nothing; once Put makes it an ordinary file,
	// the same path fails because a file cannot have children.
	BFile underFile((PathOf("plain") + "/child").c_str(), B_CREATE_FILE | B_WRITE_ONLY);
	EXPECT_EQ(underFile.InitCheck(), B_ENTRY_NOT_FOUND);
	Put(PathOf("plain"), "x");
	underFile.SetTo((PathOf("plain") + "/child").c_str(), B_CREATE_FILE | B_WRITE_ONLY);
	EXPECT_EQ(underFile.InitCheck(), B_NOT_A_DIRECTORY);
}

TEST_F(FileTest, CopiesShareTheFileButNotTheDescriptor)
{
	BFile original(PathOf("shared").c_str(), B_READ_WRITE | B_CREATE_FILE);
	BFile copy(original);
	ASSERT_EQ(copy.InitCheck(), B_OK);
	EXPECT_TRUE(copy == original);
	original.Unset();
	EXPECT_EQ(copy.Write("still open", 10), 10);
	EXPECT_EQ(file_contents(PathOf("shared")), "still open");
}

} // namespace

// Many files open at once hold only a bounded set of descriptors; each one given back opens
// again on its next call, at the position it had, with its attributes, and one whose path now
// names another file is not confused with it.
TEST_F(FileTest, ManyOpenFilesShareABoundedSetOfDescriptors)
{
	size_t saved = BPrivate::open_file_limit();
	BPrivate::set_open_file_limit(8);
	const int kFiles = 200;
	std::vector<std::unique_ptr<BFile>> files;
	for (int index = 0; index < kFiles; index++) {
		auto file = std::make_unique<BFile>(
			PathOf("f" + std::to_string(index)).c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(file->InitCheck(), B_OK);
		std::string head = "head" + std::to_string(index);
		ASSERT_EQ(file->Write(head.data(), head.size()), ssize_t(head.size()));
		ASSERT_EQ(file->WriteAttr("VESK:n", B_INT32_TYPE, 0, &index, sizeof(index)), 4);
		files.push_back(std::move(file));
		EXPECT_LE(BPrivate::open_file_count(), 8u);
	}

	// The first file's path now names another file; the first is renamed away.
	ASSERT_EQ(rename(PathOf("f0").c_str(), PathOf("moved").c_str()), 0);
	Put(PathOf("f0"), "someone else");
	char byte;
	EXPECT_LT(files[0]->Read(&byte, 1), 0);
	EXPECT_EQ(file_contents(PathOf("f0")), "someone else");

	for (int index = 1; index < kFiles; index++) {
		SCOPED_TRACE(index);
		EXPECT_EQ(files[index]->InitCheck(), B_OK);
		ASSERT_EQ(files[index]->Write("+tail", 5), 5);
		int32 stored = -1;
		EXPECT_EQ(files[index]->ReadAttr("VESK:n", B_INT32_TYPE, 0, &stored, sizeof(stored)), 4);
		EXPECT_EQ(stored, index);
		EXPECT_EQ(file_contents(PathOf("f" + std::to_string(index))),
			"head" + std::to_string(index) + "+tail");
	}
	// An attribute read alone opens a file that gave its descriptor back, too.
	for (int index = 1; index < kFiles; index++) {
		int32 stored = -1;
		EXPECT_EQ(files[index]->ReadAttr("VESK:n", B_INT32_TYPE, 0, &stored, sizeof(stored)), 4)
			<< index;
		EXPECT_EQ(stored, index);
	}
	EXPECT_LE(BPrivate::open_file_count(), 8u);
	files.clear();
	EXPECT_EQ(BPrivate::open_file_count(), 0u);
	BPrivate::set_open_file_limit(saved);
}

// The descriptor given back is that of the file used least recently: a file used between every
// opening of another keeps its own, so it still reads after its path was renamed away (opened
// again it would not be found).
TEST_F(FileTest, AFileInUseKeepsItsDescriptorWhileOthersAreOpened)
{
	size_t saved = BPrivate::open_file_limit();
	BPrivate::set_open_file_limit(4);
	Put(PathOf("busy"), "busy");
	BFile busy(PathOf("busy").c_str(), B_READ_ONLY);
	ASSERT_EQ(busy.InitCheck(), B_OK);
	ASSERT_EQ(rename(PathOf("busy").c_str(), PathOf("renamed").c_str()), 0);
	std::vector<std::unique_ptr<BFile>> others;
	for (int index = 0; index < 20; index++) {
		others.push_back(std::make_unique<BFile>(
			PathOf("other" + std::to_string(index)).c_str(), B_READ_WRITE | B_CREATE_FILE));
		char bytes[4];
		ASSERT_EQ(busy.ReadAt(0, bytes, sizeof(bytes)), 4) << "after " << index + 1 << " others";
		EXPECT_LE(BPrivate::open_file_count(), 4u);
	}
	// The others took turns: the first one's descriptor was given back, and it opens again.
	EXPECT_EQ(others[0]->Write("x", 1), 1);
	others.clear();
	BPrivate::set_open_file_limit(saved);
}

// Threads using files of their own take descriptors from each other's idle files, never from
// one in the middle of a call: every write lands whole in its own file.
TEST_F(FileTest, FilesOfSeveralThreadsShareTheDescriptorsSafely)
{
	size_t saved = BPrivate::open_file_limit();
	BPrivate::set_open_file_limit(4);
	const int kThreads = 4;
	const int kFiles = 16;
	const int kRounds = 20;
	std::vector<std::thread> threads;
	for (int thread = 0; thread < kThreads; thread++) {
		threads.emplace_back([this, thread] {
			std::vector<std::unique_ptr<BFile>> files;
			for (int index = 0; index < kFiles; index++) {
				files.push_back(std::make_unique<BFile>(
					PathOf("t" + std::to_string(thread) + "-" + std::to_string(index)).c_str(),
					B_READ_WRITE | B_CREATE_FILE));
			}
			for (int round = 0; round < kRounds; round++) {
				for (auto& file : files)
					file->Write("x", 1);
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int thread = 0; thread < kThreads; thread++) {
		for (int index = 0; index < kFiles; index++)
			EXPECT_EQ(
				file_contents(PathOf("t" + std::to_string(thread) + "-" + std::to_string(index))),
				std::string(kRounds, 'x'));
	}
	EXPECT_EQ(BPrivate::open_file_count(), 0u);
	BPrivate::set_open_file_limit(saved);
}
