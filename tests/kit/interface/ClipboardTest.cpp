// be_clipboard against the desktop's clipboard: what is committed is what another program
// pastes, what the desktop holds is what Lock() gives, and only the locking thread sees Data().

#include <Clipboard.h>
#include <DesktopClipboard.h>
#include <TextControl.h>
#include <TypeConstants.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

std::string
text_of(BMessage* data)
{
	const void* bytes = nullptr;
	ssize_t length = 0;
	if (data == nullptr || data->FindData("text/plain", B_MIME_TYPE, &bytes, &length) != B_OK)
		return "(none)";
	return std::string(static_cast<const char*>(bytes), size_t(length));
}

} // namespace

TEST(Clipboard, CommittedTextReachesTheDesktopAndComesBackOnTheNextLock)
{
	ASSERT_TRUE(be_clipboard->Lock());
	EXPECT_TRUE(be_clipboard->IsLocked());
	bool lockedElsewhere = true;
	std::thread([&] { lockedElsewhere = be_clipboard->IsLocked(); }).join();
	EXPECT_FALSE(lockedElsewhere);
	be_clipboard->Clear();
	EXPECT_EQ(text_of(be_clipboard->Data()), "(none)");
	be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "one \xC3\xA9", 6);
	EXPECT_EQ(be_clipboard->Commit(), B_OK);
	be_clipboard->Unlock();
	EXPECT_EQ(be_clipboard->Data(), nullptr);
	EXPECT_EQ(be_clipboard->Commit(), B_NOT_ALLOWED);

	std::string desktop;
	ASSERT_EQ(BPrivate::desktop_clipboard_text(&desktop), B_OK);
	EXPECT_EQ(desktop, "one \xC3\xA9");

	// Uncommitted changes go on Revert, and never reach the desktop.
	ASSERT_TRUE(be_clipboard->Lock());
	EXPECT_EQ(text_of(be_clipboard->Data()), "one \xC3\xA9");
	be_clipboard->Clear();
	EXPECT_EQ(be_clipboard->Revert(), B_OK);
	EXPECT_EQ(text_of(be_clipboard->Data()), "one \xC3\xA9");
	// Committed empty, the desktop's clipboard holds no text.
	be_clipboard->Clear();
	EXPECT_EQ(be_clipboard->Commit(), B_OK);
	be_clipboard->Unlock();
	ASSERT_EQ(BPrivate::desktop_clipboard_text(&desktop), B_OK);
	EXPECT_EQ(desktop, "");
}
