/*
 * Checks how paths under /boot/home are turned into host paths from HOME and XDG_CONFIG_HOME, and
 * how BPath normalises, splits and joins paths. The mapping is first compared as plain strings,
 * then through find_directory() and the storage classes with a temporary folder as HOME. Both
 * mapping tests change the process environment, and their ScopedEnvironment guards put the old
 * values back when they end.
 */
#include "StorageTestSupport.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <unistd.h>

namespace {

TEST(PlatformPaths, MapToTheHostDirectories)
{
	ScopedEnvironment home("HOME");
	ScopedEnvironment config("XDG_CONFIG_HOME");
	home.Set("/home/ann");

	// The settings prefix wins over the shorter home prefix: with "/xdg",
	// "/boot/home/config/settings/x" becomes "/xdg/x". "settingsX" is not that component, so only
	// "/boot/home" is replaced and the rest is kept.
	struct Case {
		const char* config; // null: unset
		const char* path;
		const char* expected;
	} cases[] = {
		{ "/xdg", "/boot/home/config/settings", "/xdg" },
		{ "/xdg", "/boot/home/config/settings/Vesk-12345/contacts", "/xdg/Vesk-12345/contacts" },
		{ nullptr, "/boot/home/config/settings", "/home/ann/.config" },
		{ nullptr, "/boot/home/config/settings/Vesk-preferences",
			"/home/ann/.config/Vesk-preferences" },
		// An empty or relative value counts as unset.
		{ "", "/boot/home/config/settings", "/home/ann/.config" },
		{ "relative/dir", "/boot/home/config/settings", "/home/ann/.config" },
		{ "/xdg/", "/boot/home/config/settings/x", "/xdg/x" },
		{ "/xdg", "/boot/home", "/home/ann" },
		{ "/xdg", "/boot/home/Desktop", "/home/ann/Desktop" },
		// Only whole path components match.
		{ "/xdg", "/boot/home/config/settingsX", "/home/ann/config/settingsX" },
		{ "/xdg", "/boot/homework", "/boot/homework" },
		{ "/xdg", "/etc/passwd", "/etc/passwd" },
		{ "/xdg", "relative", "relative" },
	};

	for (const Case& item : cases) {
		SCOPED_TRACE(std::string(item.path) + " with " + (item.config ? item.config : "unset"));
		// Clearing also removes the value left by the case before.
		if (item.config != nullptr)
			config.Set(item.config);
		else
			config.Clear();
		EXPECT_EQ(map_platform_path(item.path), item.expected);
	}
}

TEST(PlatformPaths, FindDirectoryAndTheStorageClassesApplyTheMapping)
{
	TempFolder folder("vesk-map");
	ASSERT_FALSE(folder.Path().empty());
	const std::string root = folder.Path();
	ScopedEnvironment home("HOME");
	ScopedEnvironment config("XDG_CONFIG_HOME");
	home.Set(root.c_str());
	// Without this, a value from the caller's environment would send the settings outside the
	// temporary folder.
	config.Clear();

	BPath settings;
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_OK);
	EXPECT_STREQ(settings.Path(), (root + "/.config").c_str());
	// The third argument asks for the directory to be created. The file made below needs it, since
	// B_CREATE_FILE does not make parent directories.
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true), B_OK);
	EXPECT_EQ(BDirectory(settings.Path()).InitCheck(), B_OK);
	BPath user;
	EXPECT_EQ(find_directory(B_USER_DIRECTORY, &user), B_OK);
	EXPECT_STREQ(user.Path(), root.c_str());

	BFile file("/boot/home/config/settings/Vesk-preferences", B_CREATE_FILE | B_WRITE_ONLY);
	EXPECT_EQ(file.InitCheck(), B_OK);
	// access() gets the host path directly, so this shows where the file really landed,
	// independent of the mapping.
	EXPECT_EQ(access((root + "/.config/Vesk-preferences").c_str(), F_OK), 0);
	EXPECT_TRUE(BEntry("/boot/home/config/settings/Vesk-preferences").Exists());
	EXPECT_EQ(BDirectory("/boot/home").InitCheck(), B_OK);
	EXPECT_STREQ(BPath("/boot/home", "x").Path(), (root + "/x").c_str());
}

TEST(Path, FoldsAndSplitsPaths)
{
	// A null leaf means the path stands alone. Folding works on the text: "/a/./b/../c" drops ".",
	// then ".." removes "b", leaving "/a/c". At the root ".." has nothing to remove, and the
	// root's leaf is empty, not null.
	struct Case {
		const char* path;
		const char* leaf;
		const char* expected;
		const char* expectedLeaf;
	} cases[] = {
		{ "/a/b", nullptr, "/a/b", "b" },
		{ "/a//b/", nullptr, "/a/b", "b" },
		{ "/a/./b/../c", nullptr, "/a/c", "c" },
		{ "/a", "b/c", "/a/b/c", "c" },
		{ "/..", nullptr, "/", "" },
		{ "/", nullptr, "/", "" },
	};

	for (const Case& item : cases) {
		SCOPED_TRACE(item.path);
		BPath path(item.path, item.leaf);
		ASSERT_EQ(path.InitCheck(), B_OK);
		EXPECT_STREQ(path.Path(), item.expected);
		EXPECT_STREQ(path.Leaf(), item.expectedLeaf);
	}

	BPath path("/a/b");
	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/a");
	// Append changes the path in place: "/a" becomes "/a/c/d". An absolute argument is refused,
	// just as an absolute leaf is in the constructor.
	ASSERT_EQ(parent.Append("c/d"), B_OK);
	EXPECT_STREQ(parent.Path(), "/a/c/d");
	EXPECT_EQ(parent.Append("/abs"), B_BAD_VALUE);
	EXPECT_EQ(BPath("/").GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST(Path, RelativePathsStartAtTheWorkingDirectoryAndBadOnesFail)
{
	// With a null buffer getcwd() allocates the result itself, so it is freed here.
	char* cwd = getcwd(nullptr, 0);
	ASSERT_NE(cwd, nullptr);
	EXPECT_EQ(std::string(BPath("x/y").Path()), std::string(cwd) + "/x/y");
	free(cwd);

	EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
	// The cast picks the constructor taking a string, as a bare null could also mean an entry_ref
	// pointer.
	EXPECT_EQ(BPath(static_cast<const char*>(nullptr)).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
	BPath unset;
	// A path never set reports B_NO_INIT, distinct from the B_BAD_VALUE of one given bad input.
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.Path(), nullptr);
}

} // namespace
