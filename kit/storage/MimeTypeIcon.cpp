// BMimeType's icons. They are bitmaps, which belong to the interface kit, and they come from the
// display's reading of the icon theme, so this part of BMimeType is built with the interface
// kit (see kit/CMakeLists.txt).

#include "MimeType.h"

#include <Bitmap.h>
#include <DisplayIcon.h>
#include <cerrno>
#include <sys/stat.h>

namespace {

// True when the bitmap is usable and exactly which pixels square. A bound's integer width is the
// distance between its edge pixels, so a 32 pixel bitmap reports 31 and needs the added one.
bool
fits(const BBitmap* icon, icon_size which)
{
	if (icon == nullptr || icon->InitCheck() != B_OK)
		return false;
	BRect bounds = icon->Bounds();
	return bounds.IntegerWidth() + 1 == which && bounds.IntegerHeight() + 1 == which;
}

// Fills the bitmap with zero pixels, four bytes each, which in B_RGBA32 is fully transparent. The
// bitmap must already have passed InitCheck.
void
blank(BBitmap* icon)
{
	std::vector<uint32> clear(
		size_t(icon->Bounds().IntegerWidth() + 1) * (icon->Bounds().IntegerHeight() + 1), 0);
	icon->SetBits(clear.data(), static_cast<int32>(clear.size() * 4), 0, B_RGBA32);
}

std::string
user_icon_directory(icon_size which)
{
	const char* data = getenv("XDG_DATA_HOME");
	std::string base;
	// The XDG rules ignore a relative data directory, so only an absolute one replaces the default
	// under HOME.
	if (data != nullptr && data[0] == '/')
		base = data;
	else {
		const char* home = getenv("HOME");
		base = std::string(home != nullptr ? home : "") + "/.local/share";
	}
	std::string size = std::to_string(static_cast<int>(which));
	return base + "/icons/hicolor/" + size + "x" + size + "/mimetypes";
}

status_t
make_directories(const std::string& path)
{
	// Creates each prefix in turn: "/a/b" gives "/a", then "/a/b". The search starts at 1 to skip
	// the root slash, and the round that finds no further slash takes the whole path and ends the
	// loop.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		std::string partial = path.substr(0, slash);
		if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
			return B_ERROR;
		if (slash == std::string::npos)
			return B_OK;
	}
}

} // namespace

status_t
BMimeType::GetIcon(BBitmap* icon, icon_size which) const
{
	if (icon == nullptr || icon->InitCheck() != B_OK)
		return B_BAD_VALUE;
	// Tested apart from the check above because blank() needs a usable bitmap, while one of the
	// wrong size can still be cleared.
	if (fInitStatus != B_OK || !fits(icon, which)) {
		blank(icon);
		return B_BAD_VALUE;
	}
	std::vector<std::string> names;
	std::string file;
	status_t status = _IconCandidates(&names, &file);
	std::vector<uint32> pixels;
	if (status == B_OK)
		status = BPrivate::display_theme_icon(names, file, which, &pixels);
	if (status != B_OK) {
		blank(icon);
		return status;
	}
	icon->SetBits(pixels.data(), static_cast<int32>(pixels.size() * 4), 0, B_RGBA32);
	return B_OK;
}

status_t
BMimeType::SetIcon(const BBitmap* icon, icon_size which)
{
	if (fInitStatus != B_OK || IsApplication() || !fits(icon, which))
		return B_BAD_VALUE;
	std::string directory = user_icon_directory(which);
	if (make_directories(directory) != B_OK)
		return B_ERROR;
	// fits() has established the size, so the pixels fill this buffer exactly.
	std::vector<uint32> pixels(size_t(which) * which);
	icon->GetARGB(pixels.data());
	return BPrivate::display_write_png(
		(directory + "/" + _IconName() + ".png").c_str(), which, which, pixels.data());
}
