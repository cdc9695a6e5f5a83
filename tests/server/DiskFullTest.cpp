// The login server with its database on a file system that fills up: what it acknowledged is
// stored, what it could not store is not acknowledged, and it writes again once there is room.
// Needs root for the small tmpfs; skipped otherwise.

#include "LoginServerFixture.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class DiskFull : public LoginServerFixture {
protected:
	void
	SetUp() override
	{
		LoginServerFixture::SetUp();
		if (HasFatalFailure())
			return;
		fSmall = fFolder + "/small";
		std::filesystem::create_directory(fSmall);
		if (mount("tmpfs", fSmall.c_str(), "tmpfs", 0, "size=1m") != 0)
			GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << strerror(errno);
		fMounted = true;
		std::filesystem::copy_file(fConfig.databasePath, fSmall + "/users.db");
		fConfig.databasePath = fSmall + "/users.db";
	}

	void
	TearDown() override
	{
		fServer.reset();
		if (fMounted)
			umount2(fSmall.c_str(), MNT_DETACH);
		LoginServerFixture::TearDown();
	}

	// Takes every free block of the small file system.
	void
	Fill()
	{
		int fd = open((fSmall + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		ASSERT_GE(fd, 0);
		std::vector<char> block(4096, 'f');
		while (write(fd, block.data(), block.size()) > 0) { }
		EXPECT_EQ(errno, ENOSPC);
		close(fd);
	}

	void
	Free()
	{
		std::filesystem::remove(fSmall + "/filler");
	}

	std::string fSmall;
	bool fMounted = false;
};

std::string
text_of(int i)
{
	return "message " + std::to_string(i) + " " + std::string(400, 'x');
}

} // namespace

TEST_F(DiskFull, NothingUnstoredIsAcknowledgedAndWritingResumesWhenThereIsRoom)
{
	StartServer();
	auto anna = LoggedIn(kAnna, "anna-pw");
	Fill();

	const int kCount = 300;
	std::vector<uint16> sequences;
	for (int i = 0; i < kCount; i++)
		sequences.push_back(anna->Message(kCleo, text_of(i).c_str()));
	// Packets from one client are handled in order: once this one is answered, every message
	// before it has been answered too, or never will be.
	ASSERT_TRUE(anna->WaitForAck(anna->Command(CLIENT_KEEP_ALIVE)));
	std::vector<uint16> unacknowledged;
	for (uint16 sequence : sequences) {
		if (!anna->WaitForAck(sequence, 0ms))
			unacknowledged.push_back(sequence);
	}
	EXPECT_GE(Counter(kCommitFailures), 1u);
	ASSERT_FALSE(unacknowledged.empty())
		<< "acknowledged although not stored, or the file system never filled";
	EXPECT_EQ(StoredFor(kCleo), kCount - static_cast<int64>(unacknowledged.size()))
		<< "every acknowledged message, and only those, is stored";

	// The client sends again what was not acknowledged; with room it is taken.
	Free();
	for (uint16 sequence : unacknowledged)
		anna->SendAgain(sequence);
	for (uint16 sequence : unacknowledged)
		ASSERT_TRUE(anna->WaitForAck(sequence)) << sequence;

	VeskUserStore store;
	std::string error;
	ASSERT_TRUE(store.Open(fConfig.databasePath, &error)) << error;
	std::multiset<std::string> texts;
	for (const StoredMessage& message : store.MessagesFor(kCleo, 0, 2 * kCount))
		texts.insert(message.text);
	EXPECT_EQ(texts.size(), static_cast<size_t>(kCount)) << "each once";
	for (int i = 0; i < kCount; i++)
		EXPECT_EQ(texts.count(text_of(i)), 1u) << i;
}
