// The contact files and the in-memory store, on a temporary settings root, looked at through the
// raw extended attributes.

#include "VeskContactStore.h"

#include <Directory.h>
#include <RawAttributes.h>
#include <TempSettingsRoot.h>
#include <VeskPreferences.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>

namespace {

// Gives the four bytes in the machine's own order, which is how the contact files are expected to
// hold a UIN.
std::string
uin_bytes(uint32 uin)
{
	return std::string(reinterpret_cast<const char*>(&uin), sizeof(uin));
}

// Gives each test an empty contacts directory for user 4242 and a store that has not loaded
// anything yet. PutContact writes files without the store's help, and Text and Flag read them back
// the same way, so what the store writes is not judged by its own reading code.
class VeskContactStoreTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready(4242))
			return;
		// The number must be the one passed to Ready, or the tests would look in another directory
		// than the store uses.
		fUserDir = fRoot.Settings() + "/Vesk-4242";
		fContacts = fUserDir + "/contacts";
		std::filesystem::create_directories(fContacts);
	}

	// A contact file as another tool (or an earlier run) leaves it; attributes left out by
	// passing nullptr.
	void
	PutContact(const std::string& file, const char* type, const uint32* uin, const char* name,
		const char* nick = nullptr, const bool* authorised = nullptr)
	{
		std::string path = fContacts + "/" + file;
		ASSERT_TRUE(make_file(path));
		// A null argument makes its part true and skips that write. The chain stops at the first
		// write that fails, and the assertion below then names the file.
		bool written = (type == nullptr || write_raw_string(path, "BEOS:TYPE", type))
			&& (uin == nullptr || write_raw_attribute(path, "VESK:uin", "ULNG", uin_bytes(*uin)))
			&& (name == nullptr || write_raw_string(path, "META:name", name))
			&& (nick == nullptr || write_raw_string(path, "META:nickname", nick))
			&& (authorised == nullptr
				|| write_raw_attribute(
					path, "VESK:authorised", "BOOL", std::string(1, *authorised ? 1 : 0)));
		ASSERT_TRUE(written) << path;
	}

	// An absent attribute gives "<missing>" instead of a failure, so a test can also expect it to
	// be absent. The stored terminator is checked and then cut off.
	std::string
	Text(const std::string& file, const char* attribute)
	{
		auto value = read_raw_attribute(fContacts + "/" + file, attribute);
		if (!value)
			return "<missing>";
		EXPECT_EQ(value->type, "CSTR") << attribute;
		EXPECT_EQ(value->data.back(), '\0') << attribute;
		return value->data.substr(0, value->data.size() - 1);
	}

	// Only a single byte of 1 or 0 counts as a flag. Another value or length gives "<bad>", which
	// matches none of the expected answers.
	std::string
	Flag(const std::string& file, const char* attribute)
	{
		auto value = read_raw_attribute(fContacts + "/" + file, attribute);
		if (!value)
			return "<missing>";
		EXPECT_EQ(value->type, "BOOL") << attribute;
		return value->data == std::string(1, 1) ? "true"
			: value->data == std::string(1, 0)  ? "false"
												: "<bad>";
	}

	TempSettingsRoot fRoot;
	std::string fUserDir;
	std::string fContacts;
	VeskContactStore fStore;
};

} // namespace

TEST_F(VeskContactStoreTest, LoadsContactsAndSkipsFilesThatAreNotContacts)
{
	const uint32 ann = 1001, bob = 1002, other = 1003;
	const bool yes = true;
	PutContact("Ann", "application/x-person", &ann, "Ann Example", "annie", &yes);
	// No "VESK:authorised": not yet authorised.
	PutContact("Bob", "application/x-person", &bob, "Bob Example");
	// A Person file of the desktop's own, without a UIN.
	PutContact("Carol", "application/x-person", nullptr, "Carol Example");
	// A UIN on a file of another type.
	PutContact("notes", "text/plain", &other, "not a contact");
	PutContact("untyped", nullptr, &other, "no type");
	std::filesystem::create_directory(fContacts + "/a folder");

	ASSERT_EQ(fStore.Load(), 2);
	// A directory is listed in no fixed order, so the positions are looked up and not assumed.
	int32 a = fStore.IndexOfContact(ann);
	int32 b = fStore.IndexOfContact(bob);
	ASSERT_GE(a, 0);
	ASSERT_GE(b, 0);
	EXPECT_EQ(fStore.IndexOfContact(other), -1);
	EXPECT_STREQ(fStore.ContactAt(a)->name, "Ann Example");
	EXPECT_STREQ(fStore.ContactAt(a)->nickname, "annie");
	EXPECT_STREQ(fStore.ContactAt(a)->email, "");
	EXPECT_TRUE(fStore.ContactAt(a)->authorised);
	EXPECT_FALSE(fStore.ContactAt(a)->shownick);
	EXPECT_FALSE(fStore.ContactAt(a)->onlinealert);
	EXPECT_FALSE(fStore.ContactAt(b)->authorised);
	// UINs() runs parallel to the records: the same index gives the same contact in both.
	EXPECT_EQ(fStore.UINs()[a], ann);

	// Loading again starts from an empty store.
	EXPECT_EQ(fStore.Load(), 2);
}

TEST_F(VeskContactStoreTest, AMissingContactsDirectoryIsCreatedAndAnUnreadableOneGivesNoContacts)
{
	std::filesystem::remove_all(fContacts);
	testing::internal::CaptureStdout();
	EXPECT_EQ(fStore.Load(), 0);
	std::string trace = testing::internal::GetCapturedStdout();
	// The trace line shows the directory as Vesk_uin_dir holds it, not the resolved path used by
	// the checks on disk.
	EXPECT_NE(
		trace.find("List:\tCreating directory = '" + std::string(Vesk_uin_dir) + "/contacts'\n"),
		std::string::npos)
		<< trace;
	EXPECT_TRUE(std::filesystem::is_directory(fContacts));

	std::filesystem::remove_all(fContacts);
	// With a plain file of that name in the way there is nothing to list, and Load reports 0
	// contacts, not an error code.
	ASSERT_TRUE(make_file(fContacts));
	EXPECT_EQ(fStore.Load(), 0);
}

TEST_F(VeskContactStoreTest, AddContactWritesEveryAttributeOfTheContactFile)
{
	// The name has to be a writable array because AddContact may change it in place.
	char name[] = "Dora Example";
	int32 index = -1;
	ASSERT_EQ(fStore.AddContact(name, 0x01020304, "dora@example.org", "dee", true, &index), B_OK);
	EXPECT_EQ(index, 0);

	auto type = read_raw_attribute(fContacts + "/Dora Example", "BEOS:TYPE");
	ASSERT_TRUE(type);
	EXPECT_EQ(type->type, "CSTR");
	// The count is 20 characters plus the terminator.
	EXPECT_EQ(type->data, std::string("application/x-person", 21));
	// The desktop's file manager reads the type from here.
	char mime[64] = {};
	// This copy of the type has neither type code nor terminator, hence 20 bytes. Reading at most
	// 63 into a zeroed array of 64 leaves it terminated for the comparison.
	EXPECT_EQ(getxattr((fContacts + "/Dora Example").c_str(), "user.mime_type", mime, 63), 20);
	EXPECT_STREQ(mime, "application/x-person");
	auto uin = read_raw_attribute(fContacts + "/Dora Example", "VESK:uin");
	ASSERT_TRUE(uin);
	EXPECT_EQ(uin->type, "ULNG");
	EXPECT_EQ(uin->data, uin_bytes(0x01020304));
	EXPECT_EQ(Text("Dora Example", "META:name"), "Dora Example");
	EXPECT_EQ(Text("Dora Example", "META:email"), "dora@example.org");
	EXPECT_EQ(Text("Dora Example", "META:nickname"), "dee");
	EXPECT_EQ(Flag("Dora Example", "VESK:authorised"), "true");
	EXPECT_EQ(Flag("Dora Example", "VESK:onlinealert"), "false");
	// AddContact sets shownick in the record but does not write it to the file. Until SaveNick has
	// stored it, a later Load finds no attribute and takes it as false.
	EXPECT_EQ(Flag("Dora Example", "META:shownick"), "<missing>");

	const Person* person = fStore.ContactAt(0);
	EXPECT_EQ(person->uin, 0x01020304u);
	EXPECT_TRUE(person->authorised);
	EXPECT_TRUE(person->shownick);
	EXPECT_FALSE(person->onlinealert);
	EXPECT_EQ(fStore.UINs()[0], 0x01020304u);
}

TEST_F(VeskContactStoreTest, NamesAndNicknamesAsAdded)
{
	// The shown flag follows the stored nickname. A null nickname is replaced by "who?", which
	// goes into both the record and the file, whereas an empty one is kept empty and turns the
	// flag off.
	const struct {
		const char* name;
		const char* nick;
		const char* file;
		const char* storedNick;
		bool shownick;
		const char* why;
	} kCases[] = {
		{ "AC/DC", "band", "AC\\DC", "band", true, "a slash cannot be in a file name" },
		{ "a/b/c", "x", "a\\b\\c", "x", true, "every slash" },
		{ "No Nick", nullptr, "No Nick", "who?", true, "no nickname: who?, shown" },
		{ "Empty Nick", "", "Empty Nick", "", false, "an empty nickname is not shown" },
	};

	uint32 uin = 500;
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.why);
		char name[64];
		strcpy(name, entry.name);
		int32 index = -1;
		ASSERT_EQ(fStore.AddContact(name, uin++, "", entry.nick, false, &index), B_OK);
		// The caller's string changes in place, and the record and file use the changed name.
		EXPECT_STREQ(name, entry.file);
		EXPECT_STREQ(fStore.ContactAt(index)->name, entry.file);
		EXPECT_TRUE(std::filesystem::exists(fContacts + "/" + entry.file));
		EXPECT_EQ(Text(entry.file, "META:nickname"), entry.storedNick);
		EXPECT_STREQ(fStore.ContactAt(index)->nickname, entry.storedNick);
		EXPECT_EQ(fStore.ContactAt(index)->shownick, entry.shownick);
	}
}

TEST_F(VeskContactStoreTest, AddingANameThatExistsRewritesThatFile)
{
	char first[] = "Same Name";
	char second[] = "Same Name";
	ASSERT_EQ(fStore.AddContact(first, 11, "old@example.org", "old", true, nullptr), B_OK);
	ASSERT_EQ(fStore.AddContact(second, 22, "new@example.org", "new", false, nullptr), B_OK);
	// The store now has two records that share one file, because records are appended without a
	// check for the name while the file is named after it. Only a reload brings the two into line,
	// and the values written last remain.
	EXPECT_EQ(fStore.CountContacts(), 2);

	VeskContactStore reloaded;
	ASSERT_EQ(reloaded.Load(), 1);
	EXPECT_EQ(reloaded.ContactAt(0)->uin, 22u);
	EXPECT_STREQ(reloaded.ContactAt(0)->email, "new@example.org");
	EXPECT_FALSE(reloaded.ContactAt(0)->authorised);
}

TEST_F(VeskContactStoreTest, IndexOfContactGivesTheLowerIndexOfADuplicateUIN)
{
	char a[] = "First", b[] = "Other", c[] = "Second";
	fStore.AddContact(a, 77, "", "one", true, nullptr);
	fStore.AddContact(b, 78, "", "two", true, nullptr);
	fStore.AddContact(c, 77, "", "three", true, nullptr);
	// The same UIN may be held by several records with different names, and a lookup by UIN
	// reaches only the first of them.
	EXPECT_EQ(fStore.IndexOfContact(77), 0);
	EXPECT_EQ(fStore.IndexOfContact(78), 1);
	EXPECT_EQ(fStore.IndexOfContact(79), -1);
}

TEST_F(VeskContactStoreTest, TheHundredAndFirstContactIsRefusedAndNothingWritten)
{
	for (int i = 0; i < kMaxContacts; i++) {
		char name[32];
		snprintf(name, sizeof(name), "Contact %03d", i);
		ASSERT_EQ(fStore.AddContact(name, 1000 + i, "", "n", true, nullptr), B_OK) << i;
	}
	// The slash matters for the check below: a file left behind would carry the changed name, with
	// a backslash.
	char extra[] = "One/Too Many";
	int32 index = -7;
	EXPECT_EQ(fStore.AddContact(extra, 9999, "", "n", true, &index), kContactListFull);
	// On a refusal the caller's index keeps its old value, so the result has to be checked before
	// the index is used.
	EXPECT_EQ(index, -7);
	EXPECT_EQ(fStore.CountContacts(), kMaxContacts);
	EXPECT_FALSE(std::filesystem::exists(fContacts + "/One\\Too Many"));
	EXPECT_EQ(fStore.IndexOfContact(9999), -1);

	// A 101st file put there by hand is left out of a load, with a trace line.
	const uint32 uin = 9999;
	PutContact("Zed", "application/x-person", &uin, "Zed");
	VeskContactStore reloaded;
	testing::internal::CaptureStdout();
	// There are now 101 contact files, and which one is left out depends on the order of the
	// listing, so the trace is not checked for a name.
	EXPECT_EQ(reloaded.Load(), kMaxContacts);
	std::string trace = testing::internal::GetCapturedStdout();
	EXPECT_NE(trace.find("List:\t"), std::string::npos);
	EXPECT_NE(trace.find("is not loaded"), std::string::npos) << trace;
}

TEST_F(VeskContactStoreTest, LongTextsAreCutAtACharacterBoundaryAndTheFileKeepsThemWhole)
{
	// 30 two-byte characters: 60 bytes, of which 49 fit; the cut falls inside the 25th.
	std::string longName;
	for (int i = 0; i < 30; i++)
		longName += "\xc3\xa9";
	std::string longNick = "n" + longName;
	std::string longEmail = std::string(70, 'e') + "@example.org";

	std::vector<char> name(longName.begin(), longName.end());
	name.push_back('\0');
	int32 index = -1;
	ASSERT_EQ(
		fStore.AddContact(name.data(), 5, longEmail.c_str(), longNick.c_str(), true, &index), B_OK);
	// Runs once on the store that added the contact and once on a store that loaded it, so both
	// ways of filling a record must cut alike.
	auto check = [&](const VeskContactStore& store, int32 at) {
		const Person* person = store.ContactAt(at);
		// A cut at 49 bytes would split the 25th character, so the name ends after 24 characters,
		// at 48 bytes.
		EXPECT_EQ(std::string(person->name), longName.substr(0, 48));
		// "n" and 24 whole characters: 49 bytes.
		EXPECT_EQ(std::string(person->nickname), longNick.substr(0, 49));
		// The address is 82 bytes of plain ASCII, so it is cut at exactly 64.
		EXPECT_EQ(std::string(person->email), longEmail.substr(0, 64));
		// The uncut texts are kept beside the record, and the name and nickname can be had from
		// the store by index.
		EXPECT_EQ(std::string(store.FullName(at)), longName);
		EXPECT_EQ(std::string(store.FullNickname(at)), longNick);
	};
	check(fStore, index);
	EXPECT_EQ(Text(longName, "META:name"), longName);
	EXPECT_EQ(Text(longName, "META:nickname"), longNick);
	EXPECT_EQ(Text(longName, "META:email"), longEmail);

	VeskContactStore reloaded;
	ASSERT_EQ(reloaded.Load(), 1);
	check(reloaded, 0);

	// The options reach the file the contact lives in, not one named after the cut name.
	EXPECT_EQ(reloaded.SaveNick(0, true), B_OK);
	EXPECT_EQ(reloaded.SaveOnlineAlert(0, true), B_OK);
	EXPECT_EQ(Flag(longName, "META:shownick"), "true");
	EXPECT_EQ(Flag(longName, "VESK:onlinealert"), "true");
	// A save that built its path from the shortened name in the record would miss the real file or
	// leave a second one here.
	EXPECT_FALSE(std::filesystem::exists(fContacts + "/" + longName.substr(0, 48)));
	int files = 0;
	for (auto& entry : std::filesystem::directory_iterator(fContacts)) {
		(void)entry;
		files++;
	}
	// Counting the entries also catches a stray file under a name that the test does not foresee.
	EXPECT_EQ(files, 1);
}

TEST_F(VeskContactStoreTest, SavingTheOptionsWritesOneByteAndFailuresLeaveTheRecord)
{
	char name[] = "Eve";
	ASSERT_EQ(fStore.AddContact(name, 42, "", "evie", true, nullptr), B_OK);

	EXPECT_EQ(fStore.SaveNick(0, false), B_OK);
	EXPECT_EQ(Flag("Eve", "META:shownick"), "false");
	EXPECT_FALSE(fStore.ContactAt(0)->shownick);
	EXPECT_EQ(fStore.SaveOnlineAlert(0, true), B_OK);
	EXPECT_EQ(Flag("Eve", "VESK:onlinealert"), "true");
	EXPECT_TRUE(fStore.ContactAt(0)->onlinealert);

	// With one contact only index 0 is valid, so 1 tests the upper bound and -1 the lower.
	EXPECT_EQ(fStore.SaveNick(1, true), B_BAD_INDEX);
	EXPECT_EQ(fStore.SaveOnlineAlert(-1, true), B_BAD_INDEX);

	// The file is gone: the online alert opens without creating and fails; the record stays.
	std::filesystem::remove(fContacts + "/Eve");
	EXPECT_NE(fStore.SaveOnlineAlert(0, false), B_OK);
	// The record changes only after the file has been written, so memory and disk do not drift
	// apart when a save fails.
	EXPECT_TRUE(fStore.ContactAt(0)->onlinealert);
	EXPECT_FALSE(std::filesystem::exists(fContacts + "/Eve"));
}

TEST_F(VeskContactStoreTest, AddingIntoAReadOnlyDirectoryFailsAndAddsNothing)
{
	ReadOnlyDirectory readOnly(fContacts);
	// Permission bits do not stop root from writing, so under such an account the failure cannot
	// be provoked and the test is skipped.
	if (!readOnly.IsReadOnly())
		GTEST_SKIP() << "cannot make " << fContacts << " read-only here";
	char name[] = "Frank";
	int32 index = -5;
	EXPECT_NE(fStore.AddContact(name, 3, "", "f", true, &index), B_OK);
	EXPECT_EQ(index, -5);
	// The file is written before the record is added, so a failed write leaves no contact in
	// memory that would be gone after the next load.
	EXPECT_EQ(fStore.CountContacts(), 0);
	EXPECT_EQ(fStore.IndexOfContact(3), -1);
}

TEST_F(VeskContactStoreTest, MarkAuthorisedMarksEveryFileAndRecordOfThatUIN)
{
	const uint32 granting = 808, other = 809;
	PutContact("One", "application/x-person", &granting, "One");
	PutContact("Two", "application/x-person", &granting, "Two");
	PutContact("Three", "application/x-person", &other, "Three");
	PutContact("Text", "text/plain", &granting, "Text");
	ASSERT_EQ(fStore.Load(), 3);

	// The result counts the contacts marked. The plain text file carries the same UIN but is not a
	// contact, so it is neither counted nor written.
	EXPECT_EQ(fStore.MarkAuthorised(granting), 2);
	EXPECT_EQ(Flag("One", "VESK:authorised"), "true");
	EXPECT_EQ(Flag("Two", "VESK:authorised"), "true");
	// Missing, not false: a contact with another UIN is not written to at all.
	EXPECT_EQ(Flag("Three", "VESK:authorised"), "<missing>");
	EXPECT_EQ(Flag("Text", "VESK:authorised"), "<missing>");
	// Checks the records as well as the files, so that the change is visible without another Load.
	for (int32 i = 0; i < fStore.CountContacts(); i++)
		EXPECT_EQ(fStore.ContactAt(i)->authorised, fStore.ContactAt(i)->uin == granting) << i;
}
