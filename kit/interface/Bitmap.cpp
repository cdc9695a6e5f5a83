/*
 * Holds a block of pixels in one colour space and converts to and from others. The constructors go
 * through _Allocate, which sets the row layout, blanks the memory and records a status that the
 * pixel methods check first. SetBits copies raw bytes when the layouts agree and otherwise takes
 * each pixel through a 32-bit ARGB value; ImportBits feeds it row by row. GetARGB goes the other
 * way and gives views one uniform format, with transparency expressed as alpha 0.
 */
#include "Bitmap.h"

#include <InterfaceDefs.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int32
bytes_per_pixel(color_space space)
{
	// A result of 0 marks a colour space that is not handled; _Allocate and ImportBits turn it
	// into B_BAD_VALUE.
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			return 4;
		case B_RGB24:
			return 3;
		case B_CMAP8:
		case B_GRAY8:
			return 1;
		default:
			return 0;
	}
}

uint8
index_for(uint32 argb)
{
	// Transparency is settled before the colour lookup, which would otherwise map the pixel to an
	// ordinary colour.
	if ((argb >> 24) == 0 || (argb & 0x00ffffff) == B_TRANSPARENT_MAGIC_RGBA32)
		return B_TRANSPARENT_MAGIC_CMAP8;
	uint32 red = (argb >> 16) & 0xff;
	uint32 green = (argb >> 8) & 0xff;
	uint32 blue = argb & 0xff;
	// The table is indexed by the top five bits of each channel. Red 0xff, green 0x80 and blue
	// 0x08 give (31 << 10) | (16 << 5) | 1 = 32257.
	return system_colors()->index_map[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)];
}

uint32
argb_for_index(uint8 index)
{
	if (index == B_TRANSPARENT_MAGIC_CMAP8)
		return B_TRANSPARENT_MAGIC_RGBA32;
	const rgb_color& color = system_colors()->color_list[index];
	return 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue;
}

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool, bool) :
	fBits(nullptr),
	fBitsLength(0),
	fBytesPerRow(0),
	fSpace(space),
	fFlags(0),
	fStatus(B_NO_INIT)
{
	// A row length of -1 is always too short, so _Allocate picks the padded one.
	_Allocate(bounds, space, -1);
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow) :
	fBits(nullptr),
	fBitsLength(0),
	fBytesPerRow(0),
	fSpace(space),
	fFlags(flags),
	fStatus(B_NO_INIT)
{
	_Allocate(bounds, space, bytesPerRow);
}

BBitmap::BBitmap(const BBitmap& source) :
	fBits(nullptr),
	fBitsLength(0),
	fBytesPerRow(0),
	fSpace(source.fSpace),
	fFlags(source.fFlags),
	fStatus(B_NO_INIT)
{
	// Passing on the source's row length gives both bitmaps the same layout and size, so the
	// pixels can be copied as one block, padding included.
	_Allocate(source.fBounds, source.fSpace, source.fBytesPerRow);
	if (fStatus == B_OK && source.fBits != nullptr)
		std::memcpy(fBits, source.fBits, fBitsLength);
}

BBitmap::~BBitmap()
{
	delete[] fBits;
}

void
BBitmap::_Allocate(BRect bounds, color_space space, int32 bytesPerRow)
{
	// Whole coordinates keep the pixel counts exact. Both edges belong to the bitmap, so 0 to 9 is
	// 10 pixels wide.
	fBounds = BRect(std::round(bounds.left), std::round(bounds.top), std::round(bounds.right),
		std::round(bounds.bottom));
	fSpace = space;
	int32 pixelBytes = bytes_per_pixel(space);
	if (!fBounds.IsValid() || pixelBytes == 0 || fBounds.Width() > 32767
		|| fBounds.Height() > 32767) {
		fStatus = B_BAD_VALUE;
		return;
	}
	int32 width = fBounds.IntegerWidth() + 1;
	int32 height = fBounds.IntegerHeight() + 1;
	// Rows are padded to four bytes, as the platform's bitmaps are.
	int32 minimum = (width * pixelBytes + 3) & ~3;
	// A requested row length is kept if a row fits in it, even unpadded. Five B_RGB24 pixels need
	// 15 bytes: 15 is accepted, while 14 or -1 gives the padded 16.
	fBytesPerRow = bytesPerRow >= width * pixelBytes ? bytesPerRow : minimum;
	fBitsLength = fBytesPerRow * height;
	fBits = new (std::nothrow) uint8[fBitsLength];
	if (fBits == nullptr) {
		fBitsLength = 0;
		fStatus = B_NO_MEMORY;
		return;
	}
	// A new bitmap is blank: transparent where the colour space can say so.
	if (space == B_CMAP8)
		std::memset(fBits, B_TRANSPARENT_MAGIC_CMAP8, fBitsLength);
	else if ((fFlags & B_BITMAP_CLEAR_TO_WHITE) != 0)
		std::memset(fBits, 0xff, fBitsLength);
	else
		std::memset(fBits, 0, fBitsLength);
	// Set last, so B_OK means that the memory exists and has been filled.
	fStatus = B_OK;
}

status_t
BBitmap::InitCheck() const
{
	return fStatus;
}

bool
BBitmap::IsValid() const
{
	return fStatus == B_OK;
}

void
BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (fStatus != B_OK || data == nullptr || length <= 0 || offset < 0)
		return;
	const uint8* in = static_cast<const uint8*>(data);
	// Two 4-byte spaces share a layout, so the bytes go over unchanged, alpha included. Here the
	// offset is a plain byte position, and the length is cut at the end of the buffer.
	if (space == fSpace || (bytes_per_pixel(space) == 4 && bytes_per_pixel(fSpace) == 4)) {
		if (offset >= fBitsLength)
			return;
		std::memcpy(fBits + offset, in, std::min(length, fBitsLength - offset));
		return;
	}
	// Different layouts: the data is pixels packed row after row from `offset` on, in the
	// bitmap's row layout.
	int32 inPixel = bytes_per_pixel(space);
	int32 outPixel = bytes_per_pixel(fSpace);
	if (inPixel == 0)
		return;
	int32 width = fBounds.IntegerWidth() + 1;
	int32 startPixel = offset / outPixel;
	// A trailing piece of a pixel is dropped: 10 bytes of B_RGB24 make 3 pixels.
	int32 count = length / inPixel;
	int32 totalPixels = width * (fBounds.IntegerHeight() + 1);
	for (int32 i = 0; i < count && startPixel + i < totalPixels; i++) {
		int32 pixel = startPixel + i;
		uint8* out = fBits + (pixel / width) * fBytesPerRow + (pixel % width) * outPixel;
		const uint8* source = in + size_t(i) * inPixel;
		uint32 argb;
		if (space == B_CMAP8)
			argb = argb_for_index(source[0]);
		else if (space == B_GRAY8)
			argb = 0xff000000u | (uint32(source[0]) * 0x010101u);
		else if (space == B_RGB24)
			argb = 0xff000000u | (uint32(source[2]) << 16) | (uint32(source[1]) << 8) | source[0];
		else
			std::memcpy(&argb, source, 4);
		// B_RGB32 alpha carries no meaning, so it is forced to opaque; a zero there would make
		// index_for return the transparent index. For grey, the weights 3, 4 and 1 add up to 8, so
		// white stays 255 and pure red becomes 765 / 8 = 95.
		if (fSpace == B_CMAP8)
			out[0] = index_for(space == B_RGB32 ? (argb | 0xff000000u) : argb);
		else if (fSpace == B_GRAY8)
			out[0] = static_cast<uint8>(
				(((argb >> 16) & 0xff) * 3 + ((argb >> 8) & 0xff) * 4 + (argb & 0xff)) / 8);
		else if (fSpace == B_RGB24) {
			// B_RGB24 is stored as blue, green, red, the order in which it is read above.
			out[0] = argb & 0xff;
			out[1] = (argb >> 8) & 0xff;
			out[2] = (argb >> 16) & 0xff;
		} else
			std::memcpy(out, &argb, 4);
	}
}

status_t
BBitmap::ImportBits(
	const void* data, int32 length, int32 bytesPerRow, int32 offset, color_space space)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (data == nullptr || length < 0 || offset < 0 || bytesPerRow <= 0)
		return B_BAD_VALUE;
	int32 inPixel = bytes_per_pixel(space);
	if (inPixel == 0)
		return B_BAD_VALUE;
	const uint8* in = static_cast<const uint8*>(data) + offset;
	// An offset beyond the length makes this negative; the loop then never runs and the result is
	// still B_OK.
	int32 available = length - offset;
	int32 width = fBounds.IntegerWidth() + 1;
	int32 height = fBounds.IntegerHeight() + 1;
	// Takes the narrower of the two widths, so source padding and surplus columns are skipped.
	int32 rowPixels = std::min(width, bytesPerRow / inPixel);
	// The condition also lets in a last, incomplete row. With 100 bytes at 40 per row, rows 0 and
	// 1 are full and row 2 has 20 bytes left; with exactly 80, row 2 has none and the check below
	// stops the loop.
	for (int32 y = 0; y < height && (y + 1) * bytesPerRow <= available + bytesPerRow; y++) {
		int32 rowBytes = std::min(rowPixels * inPixel, available - y * bytesPerRow);
		if (rowBytes <= 0)
			break;
		SetBits(in + size_t(y) * bytesPerRow, rowBytes, y * fBytesPerRow, space);
	}
	return B_OK;
}

status_t
BBitmap::ImportBits(const BBitmap* bitmap)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK)
		return B_BAD_VALUE;
	return ImportBits(
		bitmap->Bits(), bitmap->BitsLength(), bitmap->BytesPerRow(), 0, bitmap->ColorSpace());
}

void*
BBitmap::Bits() const
{
	return fBits;
}

int32
BBitmap::BitsLength() const
{
	return fBitsLength;
}

int32
BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}

BRect
BBitmap::Bounds() const
{
	// Callers see the bounds moved to the origin: 10, 20, 19, 29 becomes 0, 0, 9, 9. Copying a
	// bitmap uses the unmoved ones.
	return fBounds.OffsetToCopy(0, 0);
}

color_space
BBitmap::ColorSpace() const
{
	return fSpace;
}

uint32
BBitmap::Flags() const
{
	return fFlags;
}

void
BBitmap::GetARGB(uint32* pixels) const
{
	// The caller provides room for width * height values. On a failed bitmap they are left
	// untouched.
	if (fStatus != B_OK || pixels == nullptr)
		return;
	int32 width = fBounds.IntegerWidth() + 1;
	int32 height = fBounds.IntegerHeight() + 1;
	for (int32 y = 0; y < height; y++) {
		const uint8* row = fBits + size_t(y) * fBytesPerRow;
		// Output rows are packed without padding, so they advance by width, not by fBytesPerRow.
		uint32* out = pixels + size_t(y) * width;
		for (int32 x = 0; x < width; x++) {
			uint32 argb;
			switch (fSpace) {
				case B_CMAP8:
					argb = argb_for_index(row[x]);
					break;
				case B_GRAY8:
					argb = 0xff000000u | (uint32(row[x]) * 0x010101u);
					break;
				case B_RGB24:
					argb = 0xff000000u | (uint32(row[x * 3 + 2]) << 16)
						| (uint32(row[x * 3 + 1]) << 8) | row[x * 3];
					break;
				case B_RGB32:
					std::memcpy(&argb, row + x * 4, 4);
					// Alpha means nothing here, except for the magic transparent colour.
					if ((argb & 0x00ffffff) == B_TRANSPARENT_MAGIC_RGBA32)
						argb = B_TRANSPARENT_MAGIC_RGBA32;
					else
						argb |= 0xff000000u;
					break;
				default:
					std::memcpy(&argb, row + x * 4, 4);
					break;
			}
			out[x] = argb;
		}
	}
}
