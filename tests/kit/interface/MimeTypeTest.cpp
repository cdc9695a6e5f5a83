// File types against a desktop of our own making: a temporary XDG tree with desktop entries, a
// mimeapps.list, a mimeinfo.cache and an icon theme. The freedesktop readers keep the XDG
// directories they first saw, so the tree is made once per process, before any lookup.

#include "DesktopTree.h"
#include "FileContents.h"

#include <Bitmap.h>
#include <MimeType.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Tests BMimeType in two ways: name validation without any files, then lookups, icons and installs
// against the files in a DesktopTree. The FreedesktopTree fixture writes those files in
// SetUpTestSuite and its tests share them through sTree, so a type installed or given a default by
// one test stays in the tree for the tests after it. Bitmaps are filled from icon_pixels and read
// back either as ARGB with pixel or as raw palette bytes with all_transparent.
const uint32 kRed = 0xffff0000;
const uint32 kBlue = 0xff0000ff;

// A square of one colour with transparent corners.
std::vector<uint32>
icon_pixels(uint32 colour)
{
	std::vector<uint32> pixels(16 * 16, colour);
	// With rows of 16 pixels the index is y * 16 + x, so 0, 15, 240 and 255 are the four corners.
	pixels[0] = pixels[15] = pixels[16 * 15] = pixels[16 * 16 - 1] = 0;
	return pixels;
}

uint32
pixel(const BBitmap& bitmap, int x, int y)
{
	// The buffer has room for 256 pixels and the index assumes rows of 16, so the bitmap must be
	// 16x16 and x and y must lie in 0 to 15. For example, (8, 8) reads index 136.
	std::vector<uint32> pixels(16 * 16);
	bitmap.GetARGB(pixels.data());
	return pixels[y * 16 + x];
}

// Compares raw bytes with the transparent index of B_CMAP8, so the answer means nothing for a
// bitmap in another colour space.
bool
all_transparent(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++) {
		if (bits[i] != B_TRANSPARENT_MAGIC_CMAP8)
			return false;
	}
	return true;
}

class FreedesktopTree : public ::testing::Test {
protected:
	static void
	SetUpTestSuite()
	{
		sTree = std::make_unique<DesktopTree>();
		// A failed ASSERT returns from this function at once, so nothing is written when the tree
		// has no root.
		ASSERT_FALSE(sTree->Root().empty());
		sTree->Write("data/applications/vesk-test-browser.desktop",
			"[Desktop Entry]\nType=Application\nName=Test Browser\nComment=Opens bookmarks\n"
			"Exec=true %u\nIcon=vesk-test-browser\n"
			"MimeType=application/x-vnd.Be-bookmark;\n");
		// The icon named here is never written to the tree, which gives the tests an application
		// that exists but has no icon to load.
		sTree->Write("data/applications/vesk-test-mail.desktop",
			"[Desktop Entry]\nType=Application\nName=Test Mail\nExec=true %f\n"
			"Icon=vesk-test-no-such-icon\nMimeType=text/x-email;\n");
		sTree->Write("data/applications/mimeinfo.cache",
			"[MIME Cache]\napplication/x-vnd.Be-bookmark=vesk-test-browser.desktop;\n"
			"text/x-email=vesk-test-mail.desktop;\n");
		// Only the bookmark type gets an explicit default. The mail type is left out so that its
		// lookup has to fall back on the cache.
		sTree->Write("config/mimeapps.list",
			"[Default Applications]\napplication/x-vnd.Be-bookmark=vesk-test-browser.desktop\n");
		// The theme index goes into the system directory and the PNG into the user's, so finding
		// the icon takes both halves of the same theme.
		sTree->Write("system/icons/hicolor/index.theme",
			"[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,16x16/mimetypes\n\n"
			"[16x16/apps]\nSize=16\nContext=Applications\nType=Threshold\n\n"
			"[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Threshold\n");
		sTree->Write(
			"data/icons/hicolor/16x16/apps/vesk-test-browser.png", DesktopTree::RedIconPng());
	}

	static void
	TearDownTestSuite()
	{
		sTree.reset();
	}

	// Static because gtest makes a new fixture object for each test, while the tree has to outlast
	// them all.
	static std::unique_ptr<DesktopTree> sTree;
};

std::unique_ptr<DesktopTree> FreedesktopTree::sTree;

} // namespace

TEST(MimeType, ValidTypesAndApplications)
{
	struct Case {
		const char* type;
		bool valid;
		const char* why;
	} cases[] = {
		{ "application/x-vnd.Be-bookmark", true, "a platform type" },
		{ "text/x-email", true, "a plain type" },
		{ "firefox-esr.desktop", true, "a desktop entry id" },
		{ "", false, "empty" },
		{ "text", false, "no subtype" },
		{ "text/", false, "empty subtype" },
		{ "/plain", false, "empty supertype" },
		{ "text/plain/extra", false, "two slashes" },
		{ "text/pl ain", false, "a space" },
		{ "../x.desktop", false, "a path, not an id" },
		{ ".desktop", false, "only the suffix" },
		{ "text/..", false, "a dot name" },
	};

	for (const Case& test : cases)
		EXPECT_EQ(BMimeType::IsValid(test.type), test.valid) << test.why;
	EXPECT_FALSE(BMimeType::IsValid(nullptr));
	// The string is "aaa/aaa..." and one character longer than B_MIME_TYPE_LENGTH. Both halves are
	// well formed, so only the length can make it invalid.
	EXPECT_FALSE(BMimeType::IsValid(std::string(B_MIME_TYPE_LENGTH, 'a').insert(3, "/").c_str()));
	EXPECT_EQ(BMimeType("text").InitCheck(), B_BAD_VALUE);
	EXPECT_TRUE(BMimeType("a.desktop").IsApplication());
}

TEST_F(FreedesktopTree, PreferredAppDescriptionAndIconComeFromTheDefaultEntry)
{
	char signature[B_MIME_TYPE_LENGTH];
	BMimeType bookmark("application/x-vnd.Be-bookmark");
	ASSERT_EQ(bookmark.GetPreferredApp(signature), B_OK);
	EXPECT_STREQ(signature, "vesk-test-browser.desktop");

	// A desktop entry id is itself accepted as a type, so the signature just returned leads on to
	// the application's name and icon. The description expected is the entry's Name, not its
	// Comment.
	BMimeType application(signature);
	char description[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(application.GetShortDescription(description), B_OK);
	EXPECT_STREQ(description, "Test Browser");

	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	ASSERT_EQ(application.GetIcon(&icon, B_MINI_ICON), B_OK);
	EXPECT_EQ(pixel(icon, 8, 8), kRed);
	// The shift leaves only the alpha byte, so the colour stored under a transparent corner does
	// not matter.
	EXPECT_EQ(pixel(icon, 0, 0) >> 24, 0u) << "transparent corners stay transparent";

	// Only mimeinfo.cache and the entry's own MimeType line name this one.
	BMimeType("text/x-email").GetPreferredApp(signature);
	// The status is not checked, but the buffer still holds the browser's id from before, so a
	// lookup that left it untouched would fail here.
	EXPECT_STREQ(signature, "vesk-test-mail.desktop");
}

TEST_F(FreedesktopTree, WithoutAnApplicationTheIconIsBlankAndTheErrorReported)
{
	// Filled beforehand so that the empty string below proves the failed lookup cleared the
	// buffer.
	char signature[B_MIME_TYPE_LENGTH] = "left over";
	EXPECT_EQ(BMimeType("text/x-cd_tracks").GetPreferredApp(signature), B_ENTRY_NOT_FOUND);
	EXPECT_STREQ(signature, "");

	// What a caller does next with the empty answer.
	BMimeType none(signature);
	char description[B_MIME_TYPE_LENGTH] = "left over";
	EXPECT_EQ(none.GetShortDescription(description), B_BAD_VALUE);
	EXPECT_STREQ(description, "");
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	std::vector<uint32> blue = icon_pixels(kBlue);
	// The bitmap starts out blue, so it can only end up transparent if the failing GetIcon clears
	// it.
	icon.SetBits(blue.data(), 16 * 16 * 4, 0, B_RGBA32);
	EXPECT_EQ(none.GetIcon(&icon, B_MINI_ICON), B_BAD_VALUE);
	EXPECT_TRUE(all_transparent(icon));

	// An application whose icon the theme does not have.
	BBitmap mailIcon(BRect(0, 0, 15, 15), B_CMAP8);
	EXPECT_EQ(
		BMimeType("vesk-test-mail.desktop").GetIcon(&mailIcon, B_MINI_ICON), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(all_transparent(mailIcon));

	// A bitmap of the wrong size for the icon asked for.
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	// BRect edges are inclusive, so this bitmap is 32x32 while B_MINI_ICON asks for 16x16.
	EXPECT_EQ(BMimeType("vesk-test-browser.desktop").GetIcon(&large, B_MINI_ICON), B_BAD_VALUE);
}

TEST_F(FreedesktopTree, InstallingATypeWritesItsPackageAndIcon)
{
	BMimeType type("application/x-vesk-test");
	// The text contains markup characters on purpose: each has to be escaped in the package file
	// read below.
	ASSERT_EQ(type.SetShortDescription("Vesk <test> & \"events\""), B_OK);
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	std::vector<uint32> blue = icon_pixels(kBlue);
	icon.SetBits(blue.data(), 16 * 16 * 4, 0, B_RGBA32);
	ASSERT_EQ(type.SetIcon(&icon, B_MINI_ICON), B_OK);
	ASSERT_EQ(type.Install(), B_OK);
	EXPECT_TRUE(type.IsInstalled());

	std::string data = sTree->Data();
	// The slash of the type becomes a dash, both in the package's file name and in the icon name.
	std::string package = file_contents(data + "/mime/packages/application-x-vesk-test.xml");
	EXPECT_NE(package.find("<mime-type type=\"application/x-vesk-test\">"), std::string::npos);
	EXPECT_NE(package.find("<comment>Vesk &lt;test&gt; &amp; &quot;events&quot;</comment>"),
		std::string::npos);
	EXPECT_NE(package.find("<icon name=\"application-x-vesk-test\"/>"), std::string::npos);
	// update-mime-database ran over the user's database.
	EXPECT_EQ(access((data + "/mime/application/x-vesk-test.xml").c_str(), F_OK), 0);

	BBitmap shown(BRect(0, 0, 15, 15), B_CMAP8);
	// A new object is asked, so the icon cannot come from anything held in the one that was
	// installed.
	ASSERT_EQ(BMimeType("application/x-vesk-test").GetIcon(&shown, B_MINI_ICON), B_OK);
	EXPECT_EQ(pixel(shown, 5, 5), kBlue);

	EXPECT_EQ(type.Delete(), B_OK);
	EXPECT_NE(access((data + "/mime/application/x-vesk-test.xml").c_str(), F_OK), 0);
	EXPECT_EQ(BMimeType("vesk-test-browser.desktop").Install(), B_BAD_VALUE);
}

TEST_F(FreedesktopTree, SetPreferredAppMakesTheEntryTheDefault)
{
	BMimeType person("application/x-person");
	char signature[B_MIME_TYPE_LENGTH];
	// Shows that the type has no default yet. The lookup after SetPreferredApp must then see the
	// change, not repeat this failure.
	EXPECT_EQ(person.GetPreferredApp(signature), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(person.SetPreferredApp("vesk-test-mail.desktop"), B_OK);
	ASSERT_EQ(person.GetPreferredApp(signature), B_OK);
	EXPECT_STREQ(signature, "vesk-test-mail.desktop");
	// A well-formed id without an entry is reported as not found, while a name that is no valid id
	// at all is a bad value.
	EXPECT_EQ(person.SetPreferredApp("no-such-entry.desktop"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(person.SetPreferredApp("../evil.desktop"), B_BAD_VALUE);
}
