// The password in the desktop's keyring: a real gnome-keyring-daemon on a private session bus
// (tests/tools/with-private-keyring), and the owner-only settings file where there is none.

#include "VeskKeyring.h"
#include "VeskPreferences.h"

#include <RawAttributes.h>
#include <TempSettingsRoot.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

const uint32 kUser = 4242;

class KeyringTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
		fFile = fRoot.Settings() + "/Vesk-preferences";
	}

	// The password attribute's text as the file holds it, "(none)" when missing.
	std::string
	FilePassword()
	{
		std::optional<RawAttribute> stored = read_raw_attribute(fFile, "password");
		if (!stored)
			return "(none)";
		return std::string(stored->data.c_str());
	}

	std::string
	Load(uint32* uin = nullptr)
	{
		char password[9] = "";
		uint32 ignored = 0;
		VeskPreferences prefs(B_READ_ONLY);
		prefs.uidLoad(uin != nullptr ? uin : &ignored, password);
		return password;
	}

	TempSettingsRoot fRoot;
	std::string fFile;
};

// Needs the keyring the wrapper starts.
class WithKeyring : public KeyringTest {
protected:
	void
	SetUp() override
	{
		if (const char* why = getenv("VESK_KEYRING_UNAVAILABLE"))
			GTEST_SKIP() << "no keyring to test against: " << why;
		if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
			GTEST_SKIP() << "no keyring to test against: not run by with-private-keyring";
		ASSERT_TRUE(VeskKeyring::Available());
		KeyringTest::SetUp();
		VeskKeyring::Remove(kUser);
	}
};

TEST_F(WithKeyring, ThePasswordIsKeptInTheKeyringAndTheSettingsHoldNone)
{
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.uidSave(kUser, "s3cr\xC3\xA9t"), B_OK);
	}
	EXPECT_EQ(FilePassword(), "");
	char found[9] = "";
	ASSERT_EQ(VeskKeyring::Lookup(kUser, found, sizeof(found)), B_OK);
	EXPECT_STREQ(found, "s3cr\xC3\xA9t");
	uint32 uin = 0;
	EXPECT_EQ(Load(&uin), "s3cr\xC3\xA9t");
	EXPECT_EQ(uin, kUser);

	// Another user's password is another entry.
	EXPECT_EQ(VeskKeyring::Lookup(kUser + 1, found, sizeof(found)), B_ENTRY_NOT_FOUND);

	// A password cleared is cleared in the keyring too.
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.uidSave(kUser, ""), B_OK);
	}
	EXPECT_EQ(VeskKeyring::Lookup(kUser, found, sizeof(found)), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(Load(), "");
}

TEST_F(WithKeyring, OldSettingsWithAPasswordMoveItToTheKeyring)
{
	std::filesystem::create_directories(fRoot.Settings());
	ASSERT_TRUE(make_file(fFile));
	uint32 uin = kUser;
	ASSERT_TRUE(write_raw_attribute(
		fFile, "uin", "LONG", std::string(reinterpret_cast<const char*>(&uin), sizeof(uin))));
	ASSERT_TRUE(write_raw_string(fFile, "password", "oldpass"));

	EXPECT_EQ(Load(), "oldpass");
	EXPECT_EQ(FilePassword(), "");
	char found[9] = "";
	ASSERT_EQ(VeskKeyring::Lookup(kUser, found, sizeof(found)), B_OK);
	EXPECT_STREQ(found, "oldpass");
	// From then on it comes from the keyring.
	EXPECT_EQ(Load(), "oldpass");
}

// No Secret Service on the bus (here: no bus at all): the password stays in the settings file,
// which only its owner may read.
TEST_F(KeyringTest, WithoutAKeyringThePasswordStaysInTheOwnerOnlyFile)
{
	std::string bus = getenv("DBUS_SESSION_BUS_ADDRESS") ? getenv("DBUS_SESSION_BUS_ADDRESS") : "";
	setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + fRoot.Base() + "/no-bus").c_str(), 1);
	EXPECT_FALSE(VeskKeyring::Available());
	{
		VeskPreferences prefs(B_READ_WRITE);
		ASSERT_EQ(prefs.uidSave(kUser, "secret"), B_OK);
	}
	EXPECT_EQ(FilePassword(), "secret");
	struct stat info;
	ASSERT_EQ(stat(fFile.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_EQ(Load(), "secret");
	if (bus.empty())
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
	else
		setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
}

} // namespace
