/*
 * Tests preferences kept as extended attributes of a file below a temporary settings root. Most
 * tests save through VeskPreferences and look at the raw attributes, or plant raw attributes and
 * load them through the class, so the stored format and the interface are checked apart. The
 * global Vesk_uin_dir decides whether an object works on the root file or on one user's file, so
 * it has to be set before the object is constructed. Objects sit in inner scopes where a test
 * needs one to be gone before the next opens the same settings.
 */
#include <TempSettingsRoot.h>
#include <VeskPreferences.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// Each value is one byte, and a zero byte read as a C string would come out empty, so the test
// takes exactly one byte from each literal.
const char* const kFourteenDefaults[][2] = {
	{ "allworkspaces", "\x01" },
	{ "inworkspaces", "\x01" },
	{ "alwaysontop", "\x00" },
	{ "autohide", "\x00" },
	{ "snaptoedge", "\x00" },
	{ "entertosend", "\x00" },
	{ "incomingopen", "\x01" },
	{ "replyclose", "\x00" },
	{ "autologin", "\x01" },
	{ "authorizeadd", "\x00" },
	{ "hideip", "\x01" },
	{ "webaware", "\x00" },
	{ "dateshow", "\x01" },
	{ "serversend", "\x00" },
};

// Gives the stored bytes as they are: a four-character type code, then the data. The result is
// nullopt when the attribute is absent, and also when the value is larger than the 4096-byte
// buffer, because getxattr fails then too.
std::optional<std::string>
raw_attribute(const std::string& path, const std::string& key)
{
	char buffer[4096];
	ssize_t size = getxattr(path.c_str(), ("user." + key).c_str(), buffer, sizeof(buffer));
	if (size < 0)
		return std::nullopt;
	return std::string(buffer, size_t(size));
}

// Creates the attribute or replaces it, since the flags are 0. ASSERT_EQ needs a function
// returning void, and a failure here ends only this helper, not the test that called it.
void
put_raw_attribute(const std::string& path, const std::string& key, const std::string& value)
{
	ASSERT_EQ(setxattr(path.c_str(), ("user." + key).c_str(), value.data(), value.size(), 0), 0);
}

std::set<std::string>
attribute_names(const std::string& path)
{
	char list[8192];
	ssize_t size = listxattr(path.c_str(), list, sizeof(list));
	std::set<std::string> names;
	// listxattr returns the names back to back, each with its own terminator, so a step is the
	// name's length plus one. A failed call gives -1 and the loop never runs, which leaves the set
	// empty.
	for (ssize_t position = 0; position < size; position += strlen(list + position) + 1)
		names.insert(list + position);
	return names;
}

// Gives 0 if the file cannot be examined, so a missing file never passes for one with mode 0600 or
// 0700.
mode_t
permissions(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return 0;
	return info.st_mode & 07777;
}

class VeskPreferencesTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready())
			return;
	}

	std::string
	RootFile() const
	{
		return fRoot.Settings() + "/Vesk-preferences";
	}

	// Vesk_uin_dir as the application sets it once the UIN is known.
	std::string
	UseUINDirectory(uint32 uin)
	{
		// The global gets the path in the form that starts with kVeskSettingsRoot, while the
		// return value is the real path of the same directory, which the raw attribute helpers
		// need.
		snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%lu", kVeskSettingsRoot,
			(unsigned long)uin);
		return fRoot.Settings() + "/Vesk-" + std::to_string(uin);
	}

	TempSettingsRoot fRoot;
};

TEST_F(VeskPreferencesTest, FirstStartCreatesTheRootFileWithTheFourteenDefaults)
{
	// Both start with marker values: uin must be overwritten with 0, while password must stay as
	// it is because none is stored.
	uint32 uin = 99;
	char password[9] = "unset";
	{
		// Even a read-only open creates the file and writes the defaults when nothing is there
		// yet.
		VeskPreferences preferences(B_READ_ONLY);
		ASSERT_EQ(preferences.InitCheck(), B_OK);
		EXPECT_FALSE(preferences.Existed());
		// uidLoad prints a trace line, which is captured here to keep it out of the test's output.
		testing::internal::CaptureStdout();
		preferences.uidLoad(&uin, password);
		testing::internal::GetCapturedStdout();
	}
	EXPECT_EQ(uin, 0u);
	EXPECT_STREQ(password, "unset");

	std::set<std::string> expectedNames;
	for (const auto& setting : kFourteenDefaults) {
		SCOPED_TRACE(setting[0]);
		expectedNames.insert(std::string("user.") + setting[0]);
		EXPECT_EQ(raw_attribute(RootFile(), setting[0]),
			std::string("BOOL", 4) + std::string(setting[1], 1));
	}
	// Comparing the whole set also shows that a first start stores nothing else, such as an empty
	// uin or password.
	EXPECT_EQ(attribute_names(RootFile()), expectedNames);
	EXPECT_EQ(permissions(RootFile()), 0600u);

	VeskPreferences again(B_READ_ONLY);
	EXPECT_TRUE(again.Existed());
	EXPECT_TRUE(again.LoadBool("autologin"));
	EXPECT_FALSE(again.LoadBool("webaware"));
}

TEST_F(VeskPreferencesTest, UserDirectoryAndFileAreOwnerOnly)
{
	// This must come before the constructor, or the object would open the root file instead.
	const std::string directory = UseUINDirectory(12345);
	{
		VeskPreferences preferences(B_READ_WRITE);
		ASSERT_EQ(preferences.InitCheck(), B_OK);
		EXPECT_FALSE(preferences.Existed());
		EXPECT_EQ(preferences.uidSave(12345, "secret"), B_OK);
	}
	EXPECT_EQ(permissions(directory), 0700u);
	EXPECT_EQ(permissions(directory + "/Vesk-preferences"), 0600u);
	// A new user file receives the defaults just as the root file does.
	EXPECT_TRUE(raw_attribute(directory + "/Vesk-preferences", "dateshow"));

	// A file that an earlier version left readable is narrowed before a password goes in.
	chmod((directory + "/Vesk-preferences").c_str(), 0644);
	VeskPreferences preferences(B_WRITE_ONLY);
	EXPECT_TRUE(preferences.Existed());
	EXPECT_EQ(preferences.uidSave(12345, "secret"), B_OK);
	EXPECT_EQ(permissions(directory + "/Vesk-preferences"), 0600u);
}

TEST_F(VeskPreferencesTest, ValuesAreStoredWithTheirTypeAndExactBytes)
{
	{
		VeskPreferences preferences(B_WRITE_ONLY);
		EXPECT_EQ(preferences.SaveBool("enablesounds", true), B_OK);
		EXPECT_EQ(preferences.SaveInt("count", 0x01020304), B_OK);
		// SaveString returns the number of data bytes written, not B_OK: 12 characters and the
		// terminator make 13.
		EXPECT_EQ(preferences.SaveString("Sound_Incoming Message", "/snd/msg.wav"), 13);
		EXPECT_EQ(preferences.SaveColor("Color_Online", make_color(1, 2, 3, 4)), B_OK);
		EXPECT_EQ(preferences.winSave("main", BRect(1.5f, 2, 3, -4)), B_OK);
		EXPECT_EQ(preferences.uidSave(0x00BC614E, "pass"), B_OK);
	}

	// Lengths are given explicitly because the data contains zero bytes, at which a plain literal
	// would end. Numbers are stored low byte first, so the uin 0x00BC614E becomes 4e 61 bc 00.
	// winSave spreads one frame over four attributes, named after the window plus _Left, _Top,
	// _Right and _Bottom.
	struct Case {
		const char* key;
		std::string bytes;
	} cases[] = {
		{ "enablesounds", std::string("BOOL\x01", 5) },
		{ "count", std::string("LONG\x04\x03\x02\x01", 8) },
		{ "Sound_Incoming Message", std::string("CSTR/snd/msg.wav\0", 17) },
		{ "Color_Online", std::string("RGBC\x01\x02\x03\x04", 8) },
		// 1.5, 2, 3 and -4 as little-endian IEEE floats.
		{ "main_Left", std::string("FLOT\x00\x00\xc0\x3f", 8) },
		{ "main_Top", std::string("FLOT\x00\x00\x00\x40", 8) },
		{ "main_Right", std::string("FLOT\x00\x00\x40\x40", 8) },
		{ "main_Bottom", std::string("FLOT\x00\x00\x80\xc0", 8) },
		{ "uin", std::string("LONG\x4e\x61\xbc\x00", 8) },
		{ "password", std::string("CSTRpass\0", 9) },
	};

	for (const Case& item : cases)
		EXPECT_EQ(raw_attribute(RootFile(), item.key), item.bytes) << item.key;

	VeskPreferences preferences(B_READ_ONLY);
	EXPECT_TRUE(preferences.LoadBool("enablesounds"));
	EXPECT_EQ(preferences.LoadInt("count"), 0x01020304);
	char path[512];
	EXPECT_EQ(preferences.LoadString("Sound_Incoming Message", path, sizeof(path)), 13);
	EXPECT_STREQ(path, "/snd/msg.wav");
	rgb_color colour = {};
	EXPECT_TRUE(preferences.LoadColor("Color_Online", &colour));
	EXPECT_EQ(colour, make_color(1, 2, 3, 4));
	BRect frame = preferences.winLoad("main", BRect(0, 0, 0, 0));
	EXPECT_EQ(frame.left, 1.5f);
	EXPECT_EQ(frame.top, 2.0f);
	EXPECT_EQ(frame.right, 3.0f);
	EXPECT_EQ(frame.bottom, -4.0f);
}

TEST_F(VeskPreferencesTest, AbsentKeysGiveEmptyValuesAndLeaveBuffersAlone)
{
	VeskPreferences preferences(B_READ_ONLY);
	EXPECT_FALSE(preferences.LoadBool("enablesounds"));
	EXPECT_EQ(preferences.LoadInt("nothing"), 0);
	char buffer[8] = "keep";
	// Zero and a negative result both count as absent here, so a caller should test for a result
	// above zero before it uses the buffer.
	EXPECT_LE(preferences.LoadString("Sound_Online Alert", buffer, sizeof(buffer)), 0);
	EXPECT_STREQ(buffer, "keep");
	rgb_color colour = make_color(9, 9, 9);
	EXPECT_FALSE(preferences.LoadColor("Color_ListBackground", &colour));
	EXPECT_EQ(colour, make_color(9, 9, 9));
}

TEST_F(VeskPreferencesTest, StoredNegativeIntegersReadAsZero)
{
	VeskPreferences preferences(B_READ_WRITE);

	// Negative values come back as 0, which is also what an absent key gives, so LoadInt cannot
	// tell the two apart.
	const struct {
		int32 stored;
		int32 read;
	} cases[] = { { -1, 0 }, { INT32_MIN, 0 }, { 0, 0 }, { 1, 1 }, { INT32_MAX, INT32_MAX } };

	for (const auto& item : cases) {
		ASSERT_EQ(preferences.SaveInt("value", item.stored), B_OK);
		EXPECT_EQ(preferences.LoadInt("value"), item.read) << item.stored;
	}
	// A value shorter than four bytes is no integer.
	put_raw_attribute(RootFile(), "short", std::string("LONG\x05\x00", 6));
	// The type code is followed by only two data bytes. The result is 0 and not the 5 that those
	// bytes would make.
	EXPECT_EQ(preferences.LoadInt("short"), 0);
}

TEST_F(VeskPreferencesTest, OnlyTheBottomDecidesWhetherAFrameIsStored)
{
	const BRect fallback(10, 20, 110, 220);
	VeskPreferences preferences(B_READ_WRITE);
	ASSERT_EQ(preferences.winSave("SM", BRect(1, 2, 3, 4)), B_OK);
	// Left, top and right are still stored as 1, 2 and 3, yet without the bottom the whole default
	// frame is returned.
	ASSERT_EQ(removexattr(RootFile().c_str(), "user.SM_Bottom"), 0);
	BRect frame = preferences.winLoad("SM", fallback);
	EXPECT_EQ(frame, fallback);

	// With the bottom alone, the missing edges come from the default too.
	put_raw_attribute(RootFile(), "Hist-42_Bottom", std::string("FLOT\x00\x00\x80\x3f", 8));
	// The four bytes are 1.0 as a float, so the bottom becomes 1 while the other edges stay 10, 20
	// and 110.
	frame = preferences.winLoad("Hist-42", fallback);
	EXPECT_EQ(frame, BRect(10, 20, 110, 1));

	EXPECT_EQ(preferences.winLoad("never", fallback), fallback);
}

TEST_F(VeskPreferencesTest, PasswordsRoundTripUnchanged)
{
	// These cover the longest password kept whole (eight characters), percent signs that would be
	// altered if the text were ever used as a format, and an empty password, which is stored as a
	// lone terminator.
	const char* const passwords[] = { "12345678", "a%s%n%d", "%", "", "p w\t!" };
	for (const char* stored : passwords) {
		SCOPED_TRACE(stored);
		{
			VeskPreferences preferences(B_WRITE_ONLY);
			ASSERT_EQ(preferences.uidSave(777, stored), B_OK);
		}
		EXPECT_EQ(raw_attribute(RootFile(), "password"),
			std::string("CSTR") + stored + std::string(1, '\0'));
		VeskPreferences preferences(B_READ_ONLY);
		uint32 uin = 0;
		char password[9];
		// The filler leaves no zero byte in the buffer, so a terminator found there must have been
		// written by uidLoad.
		memset(password, '#', sizeof(password));
		testing::internal::CaptureStdout();
		preferences.uidLoad(&uin, password);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(uin, 777u);
		// One byte more than the length is compared, so that the terminator is part of the check.
		EXPECT_EQ(std::string(password, strlen(stored) + 1), std::string(stored) + '\0');
	}
}

TEST_F(VeskPreferencesTest, LongPasswordsKeepTheirFirstEightCharacters)
{
	{
		VeskPreferences preferences(B_WRITE_ONLY);
		ASSERT_EQ(preferences.uidSave(1, "123456789abc"), B_OK);
	}
	EXPECT_EQ(raw_attribute(RootFile(), "password"), std::string("CSTR12345678\0", 13));

	// A longer password stored by other means is read as its first eight characters, terminated.
	put_raw_attribute(RootFile(), "password", std::string("CSTRabcdefghijk\0", 16));
	// This is one byte more than the nine uidLoad may fill (eight characters and a terminator),
	// and the spare byte shows an overrun.
	char password[10];
	memset(password, '#', sizeof(password));
	VeskPreferences preferences(B_READ_ONLY);
	testing::internal::CaptureStdout();
	// The uin pointer may be null when only the password is wanted.
	preferences.uidLoad(nullptr, password);
	testing::internal::GetCapturedStdout();
	EXPECT_STREQ(password, "abcdefgh");
	EXPECT_EQ(password[9], '#'); // nothing written past the 9 bytes
}

TEST_F(VeskPreferencesTest, UinTraceNeverShowsThePassword)
{
	{
		VeskPreferences preferences(B_WRITE_ONLY);
		ASSERT_EQ(preferences.uidSave(12345, "hunter2%"), B_OK);
	}
	VeskPreferences preferences(B_READ_WRITE);
	uint32 uin = 0;
	char password[9] = "";
	// Capturing starts before both the load and the save, so the check for the password covers the
	// trace of each.
	testing::internal::CaptureStdout();
	preferences.uidLoad(&uin, password);
	EXPECT_EQ(preferences.uidSave(12345, password), B_OK);
	// A failed save names the key but not the secret.
	std::string tooLong(300, 'k');
	// Linux limits an attribute name to 255 bytes, so the 300-character key makes the save fail.
	// The expected message quotes the value as well as the key.
	preferences.SaveString(tooLong.c_str(), "visible");
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("Prefer: Prefer: hSize = 4; uin = 12345\n"), std::string::npos);
	EXPECT_NE(output.find("Prefer: Sorry, could not save 'visible' with attribute name '" + tooLong
				  + "'\n"),
		std::string::npos);
	EXPECT_EQ(output.find("hunter2"), std::string::npos);
	EXPECT_STREQ(password, "hunter2%");
}

TEST_F(VeskPreferencesTest, StringsAreTerminatedWhateverIsStored)
{
	VeskPreferences preferences(B_READ_WRITE);
	ASSERT_EQ(preferences.SaveString("Sound_Incoming URL", "/a/long/sound/path.wav"), 23);
	char small[8];
	// The result is the number of bytes put into the buffer, here seven characters and the
	// terminator, not the 23 bytes stored. A result equal to the buffer size can therefore mean
	// that the text was cut.
	EXPECT_EQ(preferences.LoadString("Sound_Incoming URL", small, sizeof(small)), 8);
	EXPECT_STREQ(small, "/a/long");

	put_raw_attribute(RootFile(), "bare", std::string("CSTRabc", 7));
	char buffer[16];
	memset(buffer, '#', sizeof(buffer));
	// The stored text has no terminator: the result counts its three bytes, and the terminator
	// added in the buffer is not included.
	EXPECT_EQ(preferences.LoadString("bare", buffer, sizeof(buffer)), 3);
	EXPECT_STREQ(buffer, "abc");
}

TEST_F(VeskPreferencesTest, AFailedDirectoryCreationIsReportedAndReadsStayEmpty)
{
	// A plain file where the settings root's parent directory should be.
	std::ofstream(fRoot.Base() + "/blocker") << "x";
	// A path that leads through a plain file cannot be created, which gives the same error for any
	// user, root included.
	ASSERT_EQ(setenv("XDG_CONFIG_HOME", (fRoot.Base() + "/blocker/config").c_str(), 1), 0);

	// The second round shows that a new object meets and reports the same error again.
	for (int attempt = 0; attempt < 2; attempt++) {
		SCOPED_TRACE(attempt);
		VeskPreferences preferences(B_READ_WRITE);
		EXPECT_EQ(preferences.InitCheck(), B_NOT_A_DIRECTORY);
		EXPECT_FALSE(preferences.LoadBool("autologin"));
		EXPECT_EQ(preferences.LoadInt("count"), 0);
		EXPECT_NE(preferences.SaveBool("autologin", true), B_OK);
		EXPECT_NE(preferences.uidSave(5, "pw"), B_OK);
		uint32 uin = 8;
		char password[9] = "same";
		testing::internal::CaptureStdout();
		preferences.uidLoad(&uin, password);
		testing::internal::GetCapturedStdout();
		// The outcome matches that of absent keys: uin is cleared, and the password buffer is not
		// touched.
		EXPECT_EQ(uin, 0u);
		EXPECT_STREQ(password, "same");
		EXPECT_EQ(preferences.winLoad("main", BRect(1, 2, 3, 4)), BRect(1, 2, 3, 4));
	}
}

TEST_F(VeskPreferencesTest, StartUpCopiesTheRootIdentityIntoTheUserFile)
{
	{
		VeskPreferences root(B_WRITE_ONLY);
		ASSERT_EQ(root.uidSave(4242, "pw"), B_OK);
	}
	uint32 uin = 0;
	char password[9] = "";
	testing::internal::CaptureStdout();
	{
		// The root file has to be read before UseUINDirectory is called, because from then on a
		// new object opens the user's file.
		VeskPreferences root(B_READ_ONLY);
		root.uidLoad(&uin, password);
	}
	ASSERT_EQ(uin, 4242u);
	const std::string directory = UseUINDirectory(uin);
	{
		VeskPreferences user(B_READ_WRITE);
		EXPECT_FALSE(user.Existed());
		uint32 stored = 0;
		char unused[9] = "";
		// The new user file has defaults but no uin yet, so 0 here tells the caller that the
		// identity still has to be saved.
		user.uidLoad(&stored, unused);
		EXPECT_EQ(stored, 0u);
		user.uidSave(uin, password);
	}
	testing::internal::GetCapturedStdout();
	// 4242 is 0x1092, stored low byte first as 92 10 00 00.
	EXPECT_EQ(raw_attribute(directory + "/Vesk-preferences", "uin"),
		std::string("LONG\x92\x10\x00\x00", 8));
	EXPECT_EQ(
		raw_attribute(directory + "/Vesk-preferences", "password"), std::string("CSTRpw\0", 7));
	VeskPreferences again(B_READ_ONLY);
	EXPECT_TRUE(again.Existed());
}

TEST_F(VeskPreferencesTest, ServerSettingGivesHostAndPort)
{
	// An absent or empty setting gives the default host and port, and a host alone gives port
	// 4000. Several colons without brackets are taken as an IPv6 address with no port, so "::1" is
	// accepted whole, while "icq.example:40:00" is no such address and is refused. Brackets are
	// needed to give an IPv6 address a port, as in "[::1]:4002".
	const struct {
		const char* stored; // null: absent
		status_t status;
		const char* host;
		uint16 port;
	} cases[] = {
		{ nullptr, B_OK, "127.0.0.1", 4000 },
		{ "", B_OK, "127.0.0.1", 4000 },
		{ "login.icq.example", B_OK, "login.icq.example", 4000 },
		{ "10.0.0.1:5190", B_OK, "10.0.0.1", 5190 },
		{ "  host:4001 ", B_OK, "host", 4001 },
		{ "[::1]:4002", B_OK, "::1", 4002 },
		{ "[fe80::1]", B_OK, "fe80::1", 4000 },
		{ "::1", B_OK, "::1", 4000 },
		{ "host:", B_BAD_VALUE, "old", 1 },
		{ "host:0", B_BAD_VALUE, "old", 1 },
		{ "host:65536", B_BAD_VALUE, "old", 1 },
		{ "host:12x", B_BAD_VALUE, "old", 1 },
		{ "host:-1", B_BAD_VALUE, "old", 1 },
		{ ":4000", B_BAD_VALUE, "old", 1 },
		{ "[::1", B_BAD_VALUE, "old", 1 },
		{ "two words", B_BAD_VALUE, "old", 1 },
		{ "host/path:4000", B_BAD_VALUE, "old", 1 },
		{ "icq.example:40:00", B_BAD_VALUE, "old", 1 },
		{ "fe80::1%eth0", B_OK, "fe80::1%eth0", 4000 },
		{ "a-host-name-longer-than-the-buffer", B_NAME_TOO_LONG, "old", 1 },
	};

	VeskPreferences preferences(B_READ_WRITE);
	for (const auto& item : cases) {
		SCOPED_TRACE(item.stored ? item.stored : "(absent)");
		if (item.stored != nullptr)
			preferences.SaveString("server", item.stored);
		else
			removexattr(RootFile().c_str(), "user.server");
		// Both are reset for each case, so "old" and 1 after an error show that a refused setting
		// changes neither output. The buffer holds 23 characters and a terminator, too little for
		// the 34-character name in the last case.
		char host[24] = "old";
		uint16 port = 1;
		EXPECT_EQ(preferences.GetServer(host, sizeof(host), &port), item.status);
		EXPECT_STREQ(host, item.host);
		EXPECT_EQ(port, item.port);
	}
}

} // namespace
