// The file-type icons against a desktop of our own making: a temporary XDG tree where a
// bookmark opens in a browser with a red icon, mail in a program without one, and the theme has
// icons for mail files and address cards; the rest fall back on the program's own. The desktop's
// readers keep the XDG directories they first see, and the table is filled once per process, so
// both happen here before any test runs; what the fill printed is kept for the tests.

#include "VeskMimeTypes.h"

#include "VeskListItem.h"

#include <Bitmap.h>
#include <DesktopTree.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string sFillTrace;

class DesktopOfOurOwn : public ::testing::Environment {
public:
	void
	SetUp() override
	{
		fTree = std::make_unique<DesktopTree>();
		ASSERT_FALSE(fTree->Root().empty());
		fTree->Write("data/applications/vesk-test-browser.desktop",
			"[Desktop Entry]\nType=Application\nName=Test Browser\nExec=true %u\n"
			"Icon=vesk-test-browser\nMimeType=application/x-vnd.Be-bookmark;\n");
		fTree->Write("data/applications/vesk-test-mail.desktop",
			"[Desktop Entry]\nType=Application\nName=Test Mail\nExec=true %f\n"
			"Icon=vesk-test-no-such-icon\nMimeType=text/x-email;\n");
		fTree->Write("data/applications/mimeinfo.cache",
			"[MIME Cache]\napplication/x-vnd.Be-bookmark=vesk-test-browser.desktop;\n"
			"text/x-email=vesk-test-mail.desktop;\n");
		fTree->Write(
			"data/icons/hicolor/16x16/apps/vesk-test-browser.png", DesktopTree::RedIconPng());
		// The mail program has no icon, but mail files have their own; a contact file has
		// none of its own, but address cards (the type it falls back on) have.
		for (const char* name : { "text-x-email", "text-vcard" }) {
			fTree->Write(std::string("data/icons/hicolor/16x16/mimetypes/") + name + ".png",
				DesktopTree::RedIconPng());
		}
		fTree->Write("system/icons/hicolor/index.theme",
			"[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,16x16/mimetypes\n\n"
			"[16x16/apps]\nSize=16\nType=Fixed\n\n[16x16/mimetypes]\nSize=16\nType=Fixed\n");

		testing::internal::CaptureStdout();
		VeskMimeTypes();
		sFillTrace = testing::internal::GetCapturedStdout();
	}

	void
	TearDown() override
	{
		fTree.reset();
	}

private:
	std::unique_ptr<DesktopTree> fTree;
};

const testing::Environment* const kDesktop = testing::AddGlobalTestEnvironment(new DesktopOfOurOwn);

int
count(const std::string& text, const std::string& what)
{
	int found = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		found++;
	return found;
}

} // namespace

TEST(VeskMimeTypes, TheTableIsFilledOnceWithTheApplicationsOrTheTypesIcons)
{
	EXPECT_EQ(count(sFillTrace, "Mime:\tpreferred app = "), 5) << sFillTrace;
	EXPECT_EQ(count(sFillTrace, "Mime:\tpreferred app = vesk-test-browser.desktop\n"), 1);
	EXPECT_EQ(count(sFillTrace, "Mime:\tpreferred app = vesk-test-mail.desktop\n"), 1);

	BBitmap* icons[MIME_ICON_COUNT];
	for (int32 i = 0; i < MIME_ICON_COUNT; i++) {
		icons[i] = VeskMimeTypes::GetBitmap(mime_icon_t(i));
		ASSERT_NE(icons[i], nullptr) << i;
		EXPECT_EQ(icons[i]->Bounds(), BRect(0, 0, 15, 15));
		EXPECT_EQ(icons[i]->ColorSpace(), B_CMAP8);
	}
	EXPECT_EQ(VeskMimeTypes::GetBitmap(MIME_ICON_COUNT), nullptr);

	// The browser's red icon, with its transparent corner; the mail file's own, and the address
	// card's for the contact file.
	for (mime_icon_t red : { MIME_ICON_BOOKMARK, MIME_ICON_EMAIL, MIME_ICON_PERSON }) {
		std::vector<uint32> pixels(256);
		icons[red]->GetARGB(pixels.data());
		EXPECT_EQ(pixels[5 * 16 + 5], 0xffff0000u) << red;
		EXPECT_EQ(pixels[0] >> 24, 0u) << red;
	}
	// Nothing opens the rest, and the theme has no icon for them or their kind: the program's
	// own, drawn in the kit's colours with a transparent corner, one for each.
	for (mime_icon_t own : { MIME_ICON_APP, MIME_ICON_CD_TRACKS }) {
		const uint8* bits = static_cast<const uint8*>(icons[own]->Bits());
		EXPECT_EQ(bits[0], B_TRANSPARENT_MAGIC_CMAP8) << own;
		int32 drawn = 0;
		for (int32 i = 0; i < 256; i++)
			drawn += bits[i] != B_TRANSPARENT_MAGIC_CMAP8;
		EXPECT_GT(drawn, 100) << own;
	}
	EXPECT_NE(
		std::memcmp(icons[MIME_ICON_APP]->Bits(), icons[MIME_ICON_CD_TRACKS]->Bits(), 256), 0);

	// Many contact rows later: no second fill, the same bitmaps.
	testing::internal::CaptureStdout();
	for (int i = 0; i < 50; i++) {
		std::unique_ptr<VeskListItem> row(new VeskListItem(0, "name", "nick", true));
		VeskMimeTypes();
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout().find("Mime:"), std::string::npos);
	for (int32 i = 0; i < MIME_ICON_COUNT; i++)
		EXPECT_EQ(VeskMimeTypes::GetBitmap(mime_icon_t(i)), icons[i]);
}
